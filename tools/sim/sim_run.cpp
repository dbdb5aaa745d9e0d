/*
 * Plays a match to its end without a window, either a new one from options or a recorded one, and
 * prints what it added up to. Both paths build one arena, label set and control board, which the
 * host and the match share, then let the match run. To record or replay, another host is put
 * around the TSimHost, and the totals are still read from the inner one.
 */
#include "sim/sim_run.h"

#include <stdexcept>

#include "engine/labels.h"
#include "input/control_board.h"
#include "maps/map_access.h"
#include "record/codec.h"
#include "record/hosts.h"

namespace vortelle::sim {

TSimTotals RunSim(const TSimOptions& options, std::FILE* trace) {
  TArena arena(options.Width, options.Height);
  TPlayLabels labels(arena, nullptr);  // labels keep their state but put nothing on the arena
  TControlBoard board;
  TSimHost host(options.Seed, options.Width, options.Trace ? trace : nullptr);
  if (options.Check) host.CheckInvariants(board);
  if (options.RecordFile.empty()) {
    TMatch match(host, arena, labels, board, options.Settings);
    match.Run();
    return host.Totals();
  }

  record::TRecordingHost recorder(host, arena, labels, board, MapAccess());
  // The seed is the virtual clock's start: the match's own start time.
  recorder.Begin(options.Settings, std::int64_t(options.Seed), "");
  auto save = [&] {
    const record::TReplay& replay = recorder.Finish();
    // Checked before writing, so a replay that can't be kept leaves the named file untouched.
    if (!recorder.Unkeepable().empty())
      throw std::runtime_error("no replay written: " + recorder.Unkeepable());
    const std::string why = record::WriteReplayFile(options.RecordFile, replay);
    if (!why.empty())
      throw std::runtime_error("cannot write the replay " + options.RecordFile + ": " + why);
  };
  TMatch match(recorder, arena, labels, board, options.Settings);
  try {
    match.Run();
  } catch (const std::exception&) {
    // If save throws here, its error replaces the match's own.
    save();  // a match that ended on its map is a replay too
    throw;
  }
  save();
  return host.Totals();
}

TReplayRun RunReplay(const record::TReplay& replay, std::FILE* trace, ITextRaster* raster) {
  TArena arena;
  TPlayLabels labels(arena, raster);
  TControlBoard board;
  // A null trace turns tracing off; no option is consulted here.
  TSimHost inner(0, replay.Start.Client.Width, trace);
  record::TReplaySteps steps(replay);
  record::TStepHost host(steps, inner, arena, labels, board, MapAccess());
  host.Begin(replay.Start);
  TMatch match(host, arena, labels, board, replay.Start.Settings);
  TReplayRun run;
  try {
    match.Run();
  } catch (const std::exception&) {
    // After a divergence the exception is dropped, and the caller gets the totals so far with the
    // divergence text.
    if (host.Divergence().empty()) throw;
  }
  host.Finish();
  run.Totals = inner.Totals();
  run.Divergence = host.Divergence();
  return run;
}

void PrintSummary(std::FILE* out, const TSimTotals& t, double seconds) {
  std::fprintf(out, "rounds: %lld\n", t.Rounds);
  std::fprintf(out, "ticks: %lld\n", t.Ticks);
  std::fprintf(out, "wins: %lld %lld %lld %lld\n", t.Wins[0], t.Wins[1], t.Wins[2], t.Wins[3]);
  std::fprintf(out, "no_winner: %lld\n", t.NoWinner);
  std::fprintf(out, "seconds: %.6f\n", seconds);
  // Zero seconds prints 0 instead of dividing; 9000 ticks in 1.5 seconds print 6000.
  std::fprintf(out, "ticks_per_second: %.0f\n", seconds > 0.0 ? double(t.Ticks) / seconds : 0.0);
}

}  // namespace vortelle::sim
