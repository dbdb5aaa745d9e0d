#pragma once

#include "engine/arena.h"
#include "engine/players.h"

namespace vortelle {

// The letter that walks a crashed rider's head one pixel back along its own trail, steered only
// by the colours around the head; 0 (none of the rider's letters) when nothing of its colour is
// left next to it.
char UnwindStep(const TArena& arena, int x, int y, const TPlayerConst& rider);

}  // namespace vortelle
