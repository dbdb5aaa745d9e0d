#pragma once
#include <array>

#include "engine/colors.h"

namespace vortelle {

inline constexpr int kMaxPlayers = 4;

// What differs between the four riders. Index 0 is rider 1.
struct TPlayerConst {
  TColor Color;
  char Left, Right, Up, Down;           // heading letters: x - 1, x + 1, y - 1, y + 1
  char Fire;                            // the letter its fire field holds while a shot is wanted
  char StartHeading;                    // written to the control board at every round start
  char InitialPreferred;                // the computer's preferred heading before the first tick
  std::array<char, 4> PreferredByDraw;  // round's first tick: r in 0-40, 41-70, 71-100, 101-139
};

inline constexpr std::array<TPlayerConst, kMaxPlayers> kPlayers{{
    {clYellow, 'j', 'l', 'i', 'k', 'n', 'k', 'l', {'l', 'k', 'i', 'j'}},
    {clLime, '4', '6', '8', '5', '1', '8', '4', {'4', '8', '5', '6'}},
    {clFuchsia, 'f', 'h', 't', 'g', 'c', 'f', 't', {'t', 'f', 'g', 'h'}},
    {clAqua, 'a', 'd', 'w', 's', 'c', 'd', 's', {'s', 'd', 'w', 'a'}},
}};

struct TPoint {
  int X = 0;
  int Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

// Start positions lie 10 pixels inside the blank map's frame; "/" truncates.
inline TPoint StartPosition(int rider, int cw, int ch) {
  switch (rider) {
    case 0:
      return {cw / 2 - 1, 36};
    case 1:
      return {cw / 2 - 1, ch - 15};
    case 2:
      return {cw - 17, ch / 2 + 13};
    default:
      return {15, ch / 2 + 13};
  }
}

// Rider n (0-based) takes part when the player count is at least n + 1.
inline bool TakesPart(int rider, int players) {
  return players > rider;
}

// One step along a heading letter of the given rider; any other letter stays put.
inline TPoint StepOf(const TPlayerConst& p, char heading) {
  if (heading == p.Left) return {-1, 0};
  if (heading == p.Right) return {1, 0};
  if (heading == p.Up) return {0, -1};
  if (heading == p.Down) return {0, 1};
  return {0, 0};
}

}  // namespace vortelle
