#include "computer/steer.h"

#include "engine/players.h"

namespace vortelle {

namespace {

// Headings relative to the rider: its own right, down, left and up letters.
enum Dir : unsigned char { R, D, L, U };
using Order = std::array<Dir, 4>;

// Hard orders, by preferred heading R, D, L, and U (or anything else).
constexpr std::array<std::array<Order, 4>, 4> kHardOrders{{
    {{{R, D, L, U}, {D, L, U, R}, {L, R, D, U}, {U, R, D, L}}},
    {{{R, U, L, D}, {D, L, U, R}, {L, R, U, D}, {U, R, D, L}}},
    {{{R, D, L, U}, {D, L, U, R}, {L, R, D, U}, {U, L, R, D}}},
    {{{R, D, L, U}, {D, R, L, U}, {L, R, D, U}, {U, R, D, L}}},
}};

// Random orders, by the draw r: 0 to 2, 3, 4, 5.
constexpr std::array<std::array<Order, 4>, 4> kRandomOrders{{
    {{{D, U, L, R}, {U, D, R, L}, {R, L, U, D}, {L, R, D, U}}},
    {{{U, D, R, L}, {D, U, L, R}, {R, L, U, D}, {L, R, D, U}}},
    {{{L, R, D, U}, {U, D, R, L}, {R, L, U, D}, {D, U, L, R}}},
    {{{R, L, U, D}, {U, D, R, L}, {D, U, L, R}, {L, R, D, U}}},
}};

constexpr std::array<int, 4> kDx{1, 0, -1, 0};
constexpr std::array<int, 4> kDy{0, 1, 0, -1};

char Letter(const TPlayerConst& p, Dir d) {
  switch (d) {
    case R:
      return p.Right;
    case D:
      return p.Down;
    case L:
      return p.Left;
    default:
      return p.Up;
  }
}

// First heading with two free pixels ahead; then, if allowed, one; else the order's first.
Dir Pick(const TArena& a, int x, int y, const Order& order, bool one_pixel_pass) {
  for (Dir d : order) {
    const int dx = kDx[d], dy = kDy[d];
    if (a.Read(x + dx, y + dy) == clBlack && a.Read(x + 2 * dx, y + 2 * dy) == clBlack) return d;
  }
  if (one_pixel_pass)
    for (Dir d : order)
      if (a.Read(x + kDx[d], y + kDy[d]) == clBlack) return d;
  return order[0];
}

}  // namespace

char ComputerSteer(const TArena& arena, TRandom& random, int rider, int x, int y, int level,
                   std::array<char, 4>& preferred) {
  const std::size_t r = std::size_t(rider);
  const TPlayerConst& p = kPlayers[r];
  char hard = 0;
  if (level == 2) {
    const char pref = preferred[r];
    const std::size_t column = pref == p.Right ? 0 : pref == p.Down ? 1 : pref == p.Left ? 2 : 3;
    hard = Letter(p, Pick(arena, x, y, kHardOrders[r][column], true));
    preferred[r] = hard;
  }
  const int draw = random.Draw() % 6;  // taken at every level
  if (level == 2) return hard;
  const std::size_t column = draw <= 2 ? 0 : std::size_t(draw - 2);
  return Letter(p, Pick(arena, x, y, kRandomOrders[r][column], level == 1));
}

}  // namespace vortelle
