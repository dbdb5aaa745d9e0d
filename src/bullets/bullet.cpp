/*
 * Advances one bullet by a step per call, through launch, flight and cooldown. StepCount and the
 * rider's AliveLbl flag together choose the phase, and hits are read from the arena's pixels.
 * StepCount is only reset here, so the caller must raise it after a launch for flight to begin.
 */
#include "bullets/bullet.h"

#include "engine/players.h"

namespace vortelle {

namespace {

// The bullet flies down, up or left by its letter, and right for anything else.
TPoint Direction(const TPlayerConst& p, char heading) {
  if (heading == p.Down) return {0, 1};
  if (heading == p.Up) return {0, -1};
  if (heading == p.Left) return {-1, 0};
  return {1, 0};
}

}  // namespace

TBulletResult BulletStep(int rider, TBulletState& b, TArena& arena, TControlBoard& board,
                         TStrength strength) {
  const std::size_t r = std::size_t(rider);
  const TPlayerConst& p = kPlayers[r];
  const TPoint d = Direction(p, b.Heading);
  auto at = [&](int steps) { return TPoint{b.X + steps * d.X, b.Y + steps * d.Y}; };
  bool& alive = board.AliveLbl[r];

  if (b.StepCount == 0 && !alive) {  // launch
    // Only Weak needs a clear path, eight black pixels long, to launch.
    if (strength == TStrength::Weak) {
      for (int k = 1; k <= 8; ++k) {
        const TPoint q = at(k);
        if (arena.Read(q.X, q.Y) != clBlack) {
          board.BulletLbl[r] = 'b';
          return TBulletResult::Refused;
        }
      }
    }
    for (int k = 3; k <= 6; ++k) {
      const TPoint q = at(k);
      arena.Write(q.X, q.Y, p.Color);
    }
    // Flying right from X = 10, the launch paints 13 to 16 and leaves X at 17, which the first
    // flight step paints.
    b.X += 7 * d.X;
    b.Y += 7 * d.Y;
    alive = true;
    return TBulletResult::Stepped;
  }

  if (alive && b.StepCount != 0) {  // flight
    arena.Write(b.X, b.Y, p.Color);
    const TPoint tail = at(-5);
    arena.Write(tail.X, tail.Y, clBlack);
    const TPoint next = at(2);
    const TColor ahead = arena.Read(next.X, next.Y);
    // A bullet that can't advance stays on the pixel just painted in its rider's colour, which the
    // test below takes as a hit.
    const bool advance = strength == TStrength::Weak ? ahead == clBlack : ahead != clBlue;
    if (advance) {
      b.X += d.X;
      b.Y += d.Y;
    }
    if (arena.Read(b.X, b.Y) != clBlack) {
      board.BulletLbl[r] = 'b';
      // Zero while still alive selects the cooldown, which then counts from 1 to 4.
      b.StepCount = 0;
      b.Cooldown = 1;
    }
    return TBulletResult::Stepped;
  }

  // Cooldown; the third step clears the dash (Med leaves the struck pixel as it was).
  if (++b.Cooldown == 4) {
    alive = false;
    b.Cooldown = 0;
    for (int k = strength == TStrength::Med ? 1 : 0; k <= 5; ++k) {
      const TPoint q = at(-k);
      arena.Write(q.X, q.Y, clBlack);
    }
  }
  return TBulletResult::Stepped;
}

}  // namespace vortelle
