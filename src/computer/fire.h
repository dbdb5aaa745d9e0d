#pragma once
#include <array>

#include "engine/arena.h"
#include "engine/players.h"

namespace vortelle {

// 1 when the computer rider wants to fire along heading, else 0. others are the three other
// riders' heads in rider order; fire_level is 0 easy, 1 medium, 2 hard.
int ComputerFire(const TArena& arena, int rider, int x, int y, const std::array<TPoint, 3>& others,
                 int fire_level, char heading);

}  // namespace vortelle
