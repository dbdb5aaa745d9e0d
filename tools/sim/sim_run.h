#pragma once
#include <cstdio>

#include "sim/sim_host.h"
#include "sim/sim_options.h"

namespace vortelle::sim {

// Plays the whole match headless; writes the trace lines to trace when the options ask for
// them. Throws std::runtime_error when the map cannot be placed.
TSimTotals RunSim(const TSimOptions& options, std::FILE* trace);

// The closing lines: rounds, ticks, wins, no_winner, seconds, ticks_per_second.
void PrintSummary(std::FILE* out, const TSimTotals& totals, double seconds);

}  // namespace vortelle::sim
