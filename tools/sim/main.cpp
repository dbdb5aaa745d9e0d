// vortelle-sim: plays whole matches headless at full speed on a virtual clock.
#include <QGuiApplication>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/fonts.h"
#include "platform/text_raster.h"
#include "record/codec.h"
#include "sim/net_options.h"
#include "sim/net_sim.h"
#include "sim/sim_options.h"
#include "sim/sim_run.h"
#include "version/version.h"

namespace {

using namespace vortelle;

// The labels drawn as the game draws them, with the fonts the program carries, on Qt's
// offscreen platform whatever the environment asks for. Made on first use; main owns it, so Qt
// ends before the program does.
class TLabelDrawing {
 public:
  explicit TLabelDrawing(const char* program) : program_(program) {}
  ~TLabelDrawing() {
    raster_.reset();
    app_.reset();
  }
  ITextRaster* Raster() {
    if (raster_) return raster_.get();
    // Qt's own notes about the session (no runtime folder, ...) are not this program's output.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
      if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "vortelle-sim: %s\n", qPrintable(text));
    });
    argv_[0] = const_cast<char*>(program_);
    app_ = std::make_unique<QGuiApplication>(argc_, argv_);
    for (const QString& problem : LoadFonts()) std::fprintf(stderr, "vortelle-sim: %s\n", qPrintable(problem));
    raster_ = std::make_unique<TQtTextRaster>(PlayLabelFont());
    return raster_.get();
  }

 private:
  const char* program_;
  int argc_ = 1;
  char* argv_[2] = {nullptr, nullptr};
  std::unique_ptr<QGuiApplication> app_;
  std::unique_ptr<TQtTextRaster> raster_;
};

// Plays a replay; the labels of a replay recorded in the game are drawn as the game draws
// them, with the fonts the program carries, on Qt's offscreen platform.
int Replay(const sim::TSimOptions& options, TLabelDrawing& drawing) {
  const auto start = std::chrono::steady_clock::now();
  const record::TDecodeResult read = record::ReadReplayFile(options.ReplayFile);
  if (!read.Replay) {
    std::fprintf(stderr, "vortelle-sim: %s\n", read.Error.c_str());
    return 1;
  }
  const record::TReplay& replay = *read.Replay;
  std::string why = record::CheckPlayable(replay);
  if (why.empty() && !replay.Start.LabelFont.empty() && replay.Start.LabelFont != kPlayLabelFontName)
    why = "its labels are drawn in a font this program does not have (" + replay.Start.LabelFont + ")";
  if (!why.empty()) {
    std::fprintf(stderr, "vortelle-sim: %s\n", record::NotValidMessage(why).c_str());
    return 1;
  }

  ITextRaster* raster = replay.Start.LabelFont.empty() ? nullptr : drawing.Raster();

  sim::TReplayRun run;
  try {
    run = sim::RunReplay(replay, options.Trace ? stdout : nullptr, raster);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vortelle-sim: %s\n", e.what());
    return 1;
  }
  if (!run.Divergence.empty()) {
    std::fprintf(stderr, "vortelle-sim: %s\n", run.Divergence.c_str());
    return 1;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  sim::PrintSummary(stdout, run.Totals, seconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vortelle::sim;
  const auto start = std::chrono::steady_clock::now();

  const std::vector<std::string> args(argv + 1, argv + argc);
  TLabelDrawing drawing(argv[0]);
  const TNetParseResult net = ParseNetSimArgs(args, std::uint32_t(std::time(nullptr)));
  if (net.Network) {
    if (!net.Options) {
      std::fprintf(stderr, "vortelle-sim: %s; %s\n", net.Error.c_str(), NetUsage());
      return 2;
    }
    // A host whose labels put pixels on the arena has its joiners draw them the same way.
    return RunNetSim(*net.Options, [&](const std::string& font, std::string& why) -> ITextRaster* {
      if (font.empty()) return nullptr;
      if (font != kPlayLabelFontName) {
        why = "the host draws its labels in a font this program does not have (" + font + ")";
        return nullptr;
      }
      return drawing.Raster();
    });
  }
  const TParseResult parsed = ParseSimArgs(args, std::uint32_t(std::time(nullptr)));
  if (parsed.Help) {
    std::fputs(HelpText(), stdout);
    std::printf("\nNetwork play:\n  %s\n", NetUsage());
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
  if (!options.ReplayFile.empty()) return Replay(options, drawing);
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
