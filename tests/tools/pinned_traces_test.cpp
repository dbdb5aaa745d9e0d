// Seeded matches over every level, bullet strength and map, played in process and compared
// line by line with traces recorded in tests/tools/traces (record.sh there makes them with the
// simulator program). Any change of what the engine does shows up here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "sim/sim_options.h"
#include "sim/sim_run.h"

namespace {

using namespace vortelle::sim;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  return Lines(all.str());
}

// The recorded file: "## <arguments>" and the lines that case gave.
std::map<std::string, std::vector<std::string>> Recorded() {
  std::map<std::string, std::vector<std::string>> cases;
  std::vector<std::string>* current = nullptr;
  for (const std::string& line : ReadLines(VORTELLE_TRACES_DIR "/traces.txt")) {
    if (line.rfind("## ", 0) == 0)
      current = &cases[line.substr(3)];
    else if (current != nullptr)
      current->push_back(line);
  }
  return cases;
}

// What the simulator prints for the case with --trace, without the two timing lines.
std::vector<std::string> Play(const std::string& arguments) {
  std::vector<std::string> args;
  std::istringstream words(arguments);
  for (std::string w; words >> w;) args.push_back(w);
  args.push_back("--trace");
  args.push_back("--check");  // a broken invariant throws, and fails the case
  const TParseResult parsed = ParseSimArgs(args, 0);
  if (!parsed.Options) {
    ADD_FAILURE() << parsed.Error;
    return {};
  }
  char* buf = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&buf, &size);
  const TSimTotals totals = RunSim(*parsed.Options, out);
  PrintSummary(out, totals, 0.0);
  std::fclose(out);
  std::vector<std::string> lines = Lines(std::string(buf, size));
  std::free(buf);
  std::erase_if(lines, [](const std::string& l) {
    return l.rfind("seconds: ", 0) == 0 || l.rfind("ticks_per_second: ", 0) == 0;
  });
  return lines;
}

TEST(PinnedTraces, SeededMatchesPlayAsRecorded) {
  const std::vector<std::string> cases = ReadLines(VORTELLE_TRACES_DIR "/cases.txt");
  const auto recorded = Recorded();
  ASSERT_FALSE(cases.empty());
  for (const std::string& c : cases) {
    SCOPED_TRACE(c);
    const auto it = recorded.find(c);
    ASSERT_NE(it, recorded.end()) << "no trace recorded for this case: run record.sh";
    const std::vector<std::string> now = Play(c);
    ASSERT_FALSE(it->second.empty());
    // The first difference says most; the rest usually follows from it.
    const std::size_t n = std::min(now.size(), it->second.size());
    std::size_t i = 0;
    while (i < n && now[i] == it->second[i]) ++i;
    if (i < n)
      ADD_FAILURE() << "line " << i + 1 << "\n  recorded: " << it->second[i]
                    << "\n  now:      " << now[i];
    EXPECT_EQ(now.size(), it->second.size());
  }
}

}  // namespace
