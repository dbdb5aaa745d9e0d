#pragma once
#include <array>

#include "engine/arena.h"
#include "engine/random.h"

namespace vortelle {

// The heading a computer rider takes this tick. rider is 0 to 3; level is the difficulty box's
// item index (-1 "Select" and 0 Easy, 1 Medium, 2 Hard). Takes exactly one draw; at Hard it
// reads and replaces preferred[rider], at the other levels it leaves the array alone.
char ComputerSteer(const TArena& arena, TRandom& random, int rider, int x, int y, int level,
                   std::array<char, 4>& preferred);

}  // namespace vortelle
