#pragma once

#include "engine/arena.h"
#include "engine/players.h"

namespace vortelle {

// How many steps along step a Strong bullet at from flies before it strikes, as the bullet's
// flight does it: it moves on while the pixel two ahead is not the frame and strikes the first
// pixel it enters that is not free (or its own, when the frame stops it). -1 when it flies
// limit steps without striking.
int StrongFlightReach(const TArena& arena, TPoint from, TPoint step, int limit);

// The farthest pixel, in steps from the head, that a Strong shot fired from head along step
// clears: its dash and its tail clear the 2nd to the 7th pixel whatever lies there, and the
// flight the pixel it strikes. 0 when the shot reaches past limit.
int StrongShotReach(const TArena& arena, TPoint head, TPoint step, int limit);

}  // namespace vortelle
