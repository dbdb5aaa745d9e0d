#pragma once
#include <array>
#include <cstdint>

#include "engine/players.h"

namespace vortelle::testing {

// Orders written out from the game's rules, relative to the rider: R, D, L, U are its own
// right, down, left and up letters. Hard: by preferred heading R, D, L, U (U also serves any
// other value). Random: by the draw's remainder 0-2, 3, 4, 5.
inline constexpr std::array<std::array<const char*, 4>, 4> kHard{{
    {"RDLU", "DLUR", "LRDU", "URDL"},
    {"RULD", "DLUR", "LRUD", "URDL"},
    {"RDLU", "DLUR", "LRDU", "ULRD"},
    {"RDLU", "DRLU", "LRDU", "URDL"},
}};
inline constexpr std::array<std::array<const char*, 4>, 4> kRandom{{
    {"DULR", "UDRL", "RLUD", "LRDU"},
    {"UDRL", "DULR", "RLUD", "LRDU"},
    {"LRDU", "UDRL", "RLUD", "DULR"},
    {"RLUD", "UDRL", "DULR", "LRDU"},
}};

inline int RandomColumn(int r) {
  return r <= 2 ? 0 : r - 2;
}

// The first heading of a rider's random order for a draw.
inline char FirstOfRandomOrder(int rider, int draw) {
  return kRandom[std::size_t(rider)][std::size_t(RandomColumn(draw % 6))][0];
}

inline char LetterOf(int rider, char rel) {
  const TPlayerConst& p = kPlayers[std::size_t(rider)];
  switch (rel) {
    case 'R':
      return p.Right;
    case 'D':
      return p.Down;
    case 'L':
      return p.Left;
    default:
      return p.Up;
  }
}

inline TPoint Delta(char rel) {
  switch (rel) {
    case 'R':
      return {1, 0};
    case 'D':
      return {0, 1};
    case 'L':
      return {-1, 0};
    default:
      return {0, -1};
  }
}

// The generator's recurrence, kept apart from TRandom so the two check each other.
struct RefLcg {
  std::uint32_t s;
  int Draw() {
    s = s * 22695477u + 1u;
    return int((s >> 16) & 0x7FFFu);
  }
};

// A seed whose first draw leaves remainder r by 6.
inline std::uint32_t SeedFor(int r) {
  for (std::uint32_t s = 1;; ++s) {
    RefLcg g{s};
    if (g.Draw() % 6 == r) return s;
  }
}

}  // namespace vortelle::testing
