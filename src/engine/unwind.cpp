#include "engine/unwind.h"

namespace vortelle {

char UnwindStep(const TArena& arena, int x, int y, const TPlayerConst& rider) {
  const TColor c = rider.Color;
  auto s = [&](int dx, int dy) { return arena.Read(x + dx, y + dy) == c; };
  const bool left = s(-1, 0), right = s(1, 0), up = s(0, -1), down = s(0, 1);
  const bool up_left = s(-1, -1), up_right = s(1, -1), down_left = s(-1, 1), down_right = s(1, 1);

  // A horizontal run with a vertical neighbour: look two to the right to pick the side.
  if (left && right && (down || up)) return s(2, 0) ? rider.Right : rider.Left;
  // A stretch of trail running past on one side: take the vertical neighbour.
  if (down && up_right && down_right) return rider.Down;
  if (down && up_left && down_left) return rider.Down;
  if (up && up_right && down_right) return rider.Up;
  if (up && up_left && down_left) return rider.Up;
  // Plain neighbours, right, left, up, down; a stretch passing on the right or above is skipped.
  if (right) return (up_right && down_right) ? rider.Left : rider.Right;
  if (left) return rider.Left;
  if (up) return (up_left && up_right) ? rider.Down : rider.Up;
  if (down) return rider.Down;
  return 0;
}

}  // namespace vortelle
