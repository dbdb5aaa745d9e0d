#include "computer/fire.h"

namespace vortelle {

int ComputerFire(const TArena& arena, int rider, int x, int y, const std::array<TPoint, 3>& others,
                 int fire_level, char heading) {
  const TPlayerConst& p = kPlayers[std::size_t(rider)];
  // Another head straight ahead, at any distance, whatever lies between.
  for (const TPoint& o : others) {
    const bool lined_up = heading == p.Down    ? (o.X == x && o.Y > y)
                          : heading == p.Up    ? (o.X == x && o.Y < y)
                          : heading == p.Left  ? (o.Y == y && o.X < x)
                          : heading == p.Right ? (o.Y == y && o.X > x)
                                               : false;
    if (lined_up) return 1;
  }
  if (fire_level != 1 && fire_level != 2) return 0;

  // Medium and Hard also shoot at anything but the frame within three pixels ahead.
  const TPoint step = StepOf(p, heading);
  for (int d = 3; d >= 1; --d) {
    const TColor c = arena.Read(x + d * step.X, y + d * step.Y);
    if (c != clBlack && c != clBlue) return 1;
  }
  return 0;
}

}  // namespace vortelle
