#pragma once
#include "sim/net_options.h"

namespace vortelle::sim {

// Plays one machine's part of a network match headless and returns the program's exit status:
// 0 done, 1 a fault (out of step, refused, no host), 3 the host left the match.
int RunNetSim(const TNetSimOptions& options);

}  // namespace vortelle::sim
