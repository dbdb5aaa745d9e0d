#pragma once

namespace vortelle {

inline constexpr double kSurvivalPoints = 0.02;
inline constexpr double kWinnerBonus = 10.0;

// Scores are single floats: the sum is worked out in double and rounded back, so they fall
// slightly behind the exact count of ticks.
inline float AddPoints(float score, double points) {
  return float(double(score) + points);
}

// What a score label shows: the score truncated toward zero.
inline int ShownScore(float score) {
  return int(score);
}

}  // namespace vortelle
