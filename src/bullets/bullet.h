#pragma once

#include "engine/arena.h"
#include "engine/rider_state.h"
#include "engine/settings.h"
#include "input/control_board.h"

namespace vortelle {

enum class TBulletResult {
  Stepped,
  Refused,  // a Weak launch found something ahead: the bullet stays ready to fire again
};

// One step of rider's bullet: launch, flight or cooldown, chosen by its state.
TBulletResult BulletStep(int rider, TBulletState& bullet, TArena& arena, TControlBoard& board,
                         TStrength strength);

}  // namespace vortelle
