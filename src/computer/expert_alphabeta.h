#pragma once
#include <cstdint>
#include <vector>

#include "computer/expert_search.h"

namespace vortelle {

// An alpha-beta search over alternating block steps of the rider and the nearest other rider on
// the coarse grid, with the territory (the free blocks each side reaches first) at the leaves.
// The rider steps first and the rival answers having seen the step, which is the careful way to
// treat moves that are really made at once. A block either one has stepped into is solid for
// the rest of that line; a side with no free block to step into stands still. The other riders
// stand still on the rival's side.
//
// Deepened one step each at a time: a deeper pass that runs out of work is dropped and the last
// complete one answers. Bounded by a count of blocks the leaves' breadth-first passes visit,
// never by time; the first pass (one step each) always completes.
class TCoarseAlphaBeta {
 public:
  void Reserve(int blocks);

  // As TCoarseSearch::Search with replies; moves: steps each side takes at most; work: blocks the
  // deeper passes may visit in all.
  TCoarseChoice Search(const TCoarseGrid& g, int me, int heading, const int* others, int nothers,
                       int want, int moves, int work);

  // Blocks visited by the last search, and the steps each side took in its deepest complete pass.
  int Work() const { return work_; }
  int Depth() const { return depth_; }

 private:
  struct Value {
    long Score = 0;
    int Mine = 0, Theirs = 0;  // of the leaf the score came from
  };
  Value Mine(int moves_left, long alpha, long beta);
  Value Theirs(int moves_left, long alpha, long beta);
  Value Leaf();
  int Order(int from, int toward, int* out) const;  // free steps, nearest the other head first

  const TCoarseGrid* g_ = nullptr;
  std::vector<std::uint8_t> taken_;  // stepped into on the line being searched
  std::vector<std::uint8_t> owner_;  // per leaf: 1 the rider's, 2 the others', 3 reached at once
  std::vector<std::int16_t> dist_;
  std::vector<int> queue_;
  int me_ = 0, rival_ = 0;  // the heads on the line being searched
  int statics_[8]{};
  int nstatics_ = 0;
  int work_ = 0, limit_ = 0;
  bool out_ = false;      // the pass ran out of work
  bool contact_ = false;  // some leaf saw both sides' regions meet
  int depth_ = 0;
};

}  // namespace vortelle
