#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "engine/arena.h"
#include "engine/players.h"

namespace vortelle {

// A best-reply search at the pixels for two heads close together: for each of the rider's ways,
// the rival answers with each of its ways, and the territory (the free pixels each head reaches
// first) in a square around the two heads is counted at the leaves; the worst reply counts.
// Bounded by counts: one two-source breadth-first pass a leaf over at most a budget of pixels
// of the square, at most sixteen leaves.
class TPixelDuel {
 public:
  // radius: half the square's side, in pixels; budget: pixels one leaf's pass may reach.
  void Reserve(int radius, int budget);

  // me, rival: the heads (solid); ways: the rider's candidate pixels, n of them. Leaves in
  // score[i] the worth of ways[i] after the rival's worst reply. Returns false when the heads are
  // too far apart for the square to hold them both.
  bool Score(const TArena& arena, TPoint me, TPoint rival, const TPoint* ways, int n,
             std::array<long, 4>& score);

  int Work() const { return work_; }

 private:
  long Leaf(int mine, int theirs);  // the new heads, as indices into the square

  int radius_ = 0, side_ = 0, budget_ = 0;
  int ox_ = 0, oy_ = 0;              // the square's top left pixel
  std::vector<std::uint8_t> solid_;  // the square's pixels as they are now, in a solid frame
  std::vector<std::int8_t> owner_;   // per pass: 0 unseen, 1 mine, 2 theirs, 3 both
  std::vector<std::int16_t> dist_;
  std::vector<int> queue_;
  int work_ = 0;
};

}  // namespace vortelle
