// vortelle-sim: plays whole matches headless at full speed on a virtual clock.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/sim_options.h"
#include "sim/sim_run.h"
#include "version/version.h"

int main(int argc, char** argv) {
  using namespace vortelle::sim;
  const auto start = std::chrono::steady_clock::now();

  const std::vector<std::string> args(argv + 1, argv + argc);
  const TParseResult parsed = ParseSimArgs(args, std::uint32_t(std::time(nullptr)));
  if (parsed.Help) {
    std::fputs(HelpText(), stdout);
    return 0;
  }
  if (parsed.Version) {
    std::printf("vortelle-sim %s\n", VORTELLE_VERSION);
    return 0;
  }
  if (!parsed.Options) {
    std::fprintf(stderr, "vortelle-sim: %s; %s\n", parsed.Error.c_str(), Usage());
    return 2;
  }
  const TSimOptions& options = *parsed.Options;
  // The seed fixes the match; say which one was taken so the run can be repeated.
  if (!options.SeedGiven) std::fprintf(stderr, "vortelle-sim: --seed %u\n", options.Seed);

  TSimTotals totals;
  try {
    totals = RunSim(options, stdout);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vortelle-sim: %s\n", e.what());
    return 1;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  PrintSummary(stdout, totals, seconds);
  return 0;
}
