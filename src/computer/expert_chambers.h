#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "engine/arena.h"
#include "engine/players.h"

namespace vortelle {

// Longest path a region of a pixels of its entry's colour and b of the other can hold: a path
// alternates the two colours of a checkerboard, so the scarcer one bounds it.
inline long ParityBound(long a, long b) { return a > b ? 2 * b + 1 : 2 * a; }

// How many pixels one path from each of a rider's ways can still visit, counted by the region's
// chambers: a part of the region entered through a cut pixel (one whose removal splits the
// region) can be left only through another cut pixel further in, so of the parts hanging off a
// chamber a path visits one. A chamber counts the pixels its colours allow (a path alternates the
// two colours of a checkerboard), plus the best of the parts hanging off it.
//
// Bounded by a budget of pixels: one breadth-first pass from all the ways at once gathers at most
// that many, then one depth-first pass a way finds the cut pixels among them. What lies beyond
// the budget is one node joined to every pixel with an unexplored free neighbour, worth
// kOutside: a fill cut short by the budget is never taken for a dead end.
class TChamberEstimate {
 public:
  // The worth of the pixels beyond the budget; a path that reaches them is worth this much more
  // than the pixels it visits on the way.
  static constexpr long kOutside = 1L << 40;

  void Reserve(int cw, int ch, int budget);

  // ways: the free pixels beside the head, n (1 to 4) of them; the head and blocked (nblocked
  // pixels about to be taken) count as solid. Leaves in value[i] what one path from ways[i] may
  // visit.
  void Measure(const TArena& arena, const TPoint* ways, int n, TPoint head, const TPoint* blocked,
               int nblocked, int budget, std::array<long, 4>& value);

  // Pixels gathered and passes over them by the last Measure, for measurements.
  int Work() const { return work_; }

 private:
  int Next(int v);  // v's next neighbour in the depth-first pass, -1 when none is left
  long Walk(int root);
  void Mark(TPoint p, std::int32_t id);
  long Chamber(int v) const;

  struct Node {
    std::int32_t next[5];  // its neighbours among the nodes, -1 none; the 5th the one beyond
    std::uint32_t seen;    // the pass that reached it
    std::int32_t disc, low, parent;
    std::int32_t own[2];  // pixels of each colour in its chamber so far
    long best;            // the best part hanging off its chamber
    std::uint8_t it;      // the next of next[] to try
    std::uint8_t colour;
    std::uint8_t big;  // its chamber holds the node beyond
  };

  int cw_ = 0, ch_ = 0, cap_ = 0;
  std::vector<std::int32_t> id_;    // per pixel: its node, -1 not gathered, -2 taken as solid
  std::vector<Node> node_;          // the pixels gathered, then the one beyond them
  std::vector<std::uint32_t> pix_;  // each gathered pixel, y << 16 | x
  std::vector<std::int32_t> stack_;
  std::vector<std::int32_t> rim_;  // nodes joined to the one beyond
  int nodes_ = 0, out_ = -1, nrim_ = 0, rim_next_ = 0;
  int cuts_ = 0;  // subtrees the last pass found hanging off a cut pixel or its root
  std::uint32_t pass_ = 0;
  int work_ = 0;
};

// Whether taking pixel p (beside head) may cut its region: its free neighbours, the head
// taken as solid, fall into more than one group, two neighbours on adjacent sides joining
// through the free pixel between them. Where no way may cut, the chambers cannot tell the ways
// apart, and need not be counted.
bool MayCut(const TArena& arena, TPoint p, TPoint head);

// Which ways the chambers leave out: those whose value is clearly below the best one's, by more
// than slack_pct percent of the pixels it visits, or that stay inside what was explored when the
// best one gets beyond.
void ShortWays(const std::array<long, 4>& value, int n, int slack_pct, std::array<bool, 4>& out);

}  // namespace vortelle
