#pragma once
#include <climits>
#include <cstdint>
#include <vector>

namespace vortelle {

// A block's distance where no front has reached it.
inline constexpr std::int16_t kCoarseFar = INT16_MAX;

// The coarse grid of blocks the Expert searches: a block is free when it holds no solid pixel.
struct TCoarseGrid {
  const std::uint16_t* Solid = nullptr;  // solid pixels per block, row by row
  int Width = 0, Height = 0;             // in blocks

  // The neighbouring block of c in direction d (0 right, 1 down, 2 left, 3 up), -1 off the grid.
  int Step(int c, int d) const {
    const int x = c % Width + (d == 0 ? 1 : d == 2 ? -1 : 0);
    const int y = c / Width + (d == 1 ? 1 : d == 3 ? -1 : 0);
    if (x < 0 || y < 0 || x >= Width || y >= Height) return -1;
    return y * Width + x;
  }
  // Blocks between a and b, along the rows and columns.
  int Apart(int a, int b) const {
    const int dx = a % Width - b % Width, dy = a / Width - b / Width;
    return (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy);
  }
  // The ways out of block me, never back against heading (-1 none), the way it is heading first
  // so that a tie keeps it: their directions and blocks. Returns how many.
  int Ways(int me, int heading, int* dirs, int* blocks) const {
    int n = 0;
    for (int k = 0; k < 4; ++k) {
      const int d = heading >= 0 ? (heading + k) & 3 : k;
      if (heading >= 0 && d == ((heading + 2) & 3)) continue;
      const int b = Step(me, d);
      if (b < 0 || b == me) continue;
      dirs[n] = d;
      blocks[n++] = b;
    }
    return n;
  }
  // The index in others[0..n) of the block nearest me (the first of equals).
  int Nearest(int me, const int* others, int n) const {
    int nearest = 0, near_d = 1 << 30;
    for (int o = 0; o < n; ++o) {
      const int d = Apart(others[o], me);
      if (d < near_d) {
        near_d = d;
        nearest = o;
      }
    }
    return nearest;
  }
};

// What the search found: the way (0 right, 1 down, 2 left, 3 up) and its worth.
struct TCoarseChoice {
  int Dir = -1;          // -1: no way out of the block
  long Score = 0;        // blocks it holds less blocks others hold, after the reply
  long KeptScore = 0;    // the same for the way it was going, when that way was weighed
  bool KeptWeighed = false;
  double Share = 0.0;    // of the blocks either side holds, its share
  bool Contact = false;  // some block is reached by it and by another rider
};

// A best-reply search over the riders' next block steps with the territory (the blocks each
// rider reaches first) at the leaves: for each way out of the rider's block, the nearest other
// rider answers with the step that is worst for it. Bounded by the grid's size: at most four
// breadth-first passes for its ways and four for the replies.
class TCoarseSearch {
 public:
  void Reserve(int blocks);

  // me: the rider's block; heading: its last way (-1 none), never reversed; others: the other
  // riders' blocks; want: the way it was going (-1 none). replies: false weighs each way against
  // the others standing still, as a one-ply search.
  TCoarseChoice Search(const TCoarseGrid& g, int me, int heading, const int* others, int nothers,
                       int want, bool replies);

  // Blocks visited by the last search, for measurements.
  int Work() const { return work_; }

 private:
  int Bfs(const TCoarseGrid& g, std::vector<std::int16_t>& dist, std::vector<int>& queue,
          const int* sources, int n);

  std::vector<std::int16_t> mine_[4];    // distances from each of its ways
  std::vector<std::int16_t> theirs_[4];  // from the others, after each reply
  std::vector<int> queue_;
  std::vector<int> order_[4];  // blocks each of its passes reached, in the order met
  int work_ = 0;
};

}  // namespace vortelle
