#pragma once
// The match the cost figures are taken on: four riders, Strong bullets, rounds enough for any
// run; the first `humans` riders human, the others computers at `level`.
#include <cstddef>

#include "engine/settings.h"

namespace vortelle::bench {

inline TMatchSettings HeavyMatch(int level, int humans) {
  TMatchSettings s;
  s.Players = 4;
  s.Rounds = 1000;
  s.BulletsIndex = 1;
  s.StrengthText = "Strong";
  for (std::size_t r = 0; r < 4; ++r) {
    s.KindText[r] = int(r) < humans ? "Human" : "Computer";
    s.DifficultyText[r] = "Hard";
    s.DifficultyIndex[r] = level;
  }
  return s;
}

}  // namespace vortelle::bench
