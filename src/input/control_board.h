#pragma once
#include <array>

namespace vortelle {

// The one-letter fields between the key handler, the match loop and the bullets. Index 0 of
// each array is rider 1 (DirectP1Lbl, Bullet1Lbl, Alive1Lbl), and so on.
struct TControlBoard {
  std::array<char, 4> DirectPLbl{'k', 'e', 'a', 'd'};       // requested heading letter
  std::array<char, 4> BulletLbl{'b', 'b', 'b', 'b'};        // 'b', or the rider's fire letter
  char PauseLbl = 'z';                                      // 'p': paused or pause pending
  char QuitLbl = 'e';                                       // 'q': quit pending
  std::array<bool, 4> AliveLbl{true, false, false, false};  // bullet on the board
};

}  // namespace vortelle
