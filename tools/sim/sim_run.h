#pragma once
#include <cstdio>
#include <string>

#include "engine/text_mask.h"
#include "record/stream.h"
#include "sim/sim_host.h"
#include "sim/sim_options.h"

namespace vortelle::sim {

// Plays the whole match headless; writes the trace lines to trace when the options ask for
// them, and the replay to options.RecordFile when one is named. Throws std::runtime_error when
// the map cannot be placed or the replay cannot be written.
TSimTotals RunSim(const TSimOptions& options, std::FILE* trace);

struct TReplayRun {
  TSimTotals Totals;
  std::string Divergence;  // empty, or "Replay diverged in round <n>"
};

// Plays a replay at full speed. raster draws the labels (null when the replay has none).
// Throws std::runtime_error with the recorded message when the recorded match ended on a map
// that could not be used.
TReplayRun RunReplay(const record::TReplay& replay, std::FILE* trace, ITextRaster* raster);

// The closing lines: rounds, ticks, wins, no_winner, seconds, ticks_per_second.
void PrintSummary(std::FILE* out, const TSimTotals& totals, double seconds);

}  // namespace vortelle::sim
