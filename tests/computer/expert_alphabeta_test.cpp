#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "computer/expert_alphabeta.h"

namespace {

using namespace vortelle;

constexpr int kDx[4] = {1, 0, -1, 0};
constexpr int kDy[4] = {0, 1, 0, -1};

// A plain minimax over the same game, without pruning, deepening or ordering, and with the
// territory counted from two separate breadth-first passes.
struct TReference {
  int w, h;
  const std::vector<std::uint16_t>& solid;
  std::vector<int> statics;
  std::vector<char> taken;

  int Step(int c, int d) const {
    const int x = c % w + kDx[d], y = c / w + kDy[d];
    return x < 0 || y < 0 || x >= w || y >= h ? -1 : y * w + x;
  }
  bool Open(int b) const { return b >= 0 && solid[std::size_t(b)] == 0 && !taken[std::size_t(b)]; }
  std::vector<int> Distances(const std::vector<int>& from) const {
    std::vector<int> d(std::size_t(w * h), INT_MAX), queue;
    for (int s : from)
      if (d[std::size_t(s)] != 0) {
        d[std::size_t(s)] = 0;
        queue.push_back(s);
      }
    for (std::size_t i = 0; i < queue.size(); ++i)
      for (int k = 0; k < 4; ++k) {
        const int m = Step(queue[i], k);
        if (!Open(m) || d[std::size_t(m)] != INT_MAX) continue;
        d[std::size_t(m)] = d[std::size_t(queue[i])] + 1;
        queue.push_back(m);
      }
    return d;
  }
  long Leaf(int me, int rival) const {
    std::vector<int> them = statics;
    them.push_back(rival);
    const std::vector<int> a = Distances({me}), b = Distances(them);
    long score = 0;
    for (int c = 0; c < w * h; ++c) score += (a[std::size_t(c)] < b[std::size_t(c)]) - (b[std::size_t(c)] < a[std::size_t(c)]);
    return score;
  }
  std::vector<int> Steps(int from) const {
    std::vector<int> out;
    for (int d = 0; d < 4; ++d)
      if (Open(Step(from, d))) out.push_back(Step(from, d));
    return out;
  }
  long Theirs(int me, int rival, int left) {
    const std::vector<int> steps = Steps(rival);
    if (steps.empty()) return left > 1 ? Mine(me, rival, left - 1) : Leaf(me, rival);
    long worst = LONG_MAX;
    for (int s : steps) {
      taken[std::size_t(s)] = 1;
      worst = std::min(worst, left > 1 ? Mine(me, s, left - 1) : Leaf(me, s));
      taken[std::size_t(s)] = 0;
    }
    return worst;
  }
  long Mine(int me, int rival, int left) {
    const std::vector<int> steps = Steps(me);
    if (steps.empty()) return Theirs(me, rival, left);
    long best = LONG_MIN;
    for (int s : steps) {
      taken[std::size_t(s)] = 1;
      best = std::max(best, Theirs(s, rival, left));
      taken[std::size_t(s)] = 0;
    }
    return best;
  }
  // The worth of the rider's first step in direction d from me (LONG_MIN: not a way).
  long Root(int me, int heading, int rival, int d, int moves) {
    if (heading >= 0 && d == ((heading + 2) & 3)) return LONG_MIN;
    const int s = Step(me, d);
    if (s < 0) return LONG_MIN;
    taken.assign(std::size_t(w * h), 0);
    taken[std::size_t(me)] = taken[std::size_t(rival)] = taken[std::size_t(s)] = 1;
    const long penalty = solid[std::size_t(s)] != 0 ? long(w) * h : 0;
    return Theirs(s, rival, moves) - penalty;
  }
};

struct TGrid {
  int w = 0, h = 0, me = -1, rival = -1;
  std::vector<std::uint16_t> solid;
  std::vector<int> statics;
};

// '#' a block with solid pixels, '.' free, 'A' the rider, 'B' the nearest other, 'C' another.
TGrid Drawn(const std::vector<std::string>& rows) {
  TGrid g;
  g.w = int(rows[0].size());
  g.h = int(rows.size());
  g.solid.assign(std::size_t(g.w * g.h), 0);
  for (int y = 0; y < g.h; ++y)
    for (int x = 0; x < g.w; ++x) {
      const int b = y * g.w + x;
      const char c = rows[std::size_t(y)][std::size_t(x)];
      g.solid[std::size_t(b)] = c == '.' ? 0 : 1;  // a head's block holds its trail
      if (c == 'A') g.me = b;
      if (c == 'B') g.rival = b;
      if (c == 'C') g.statics.push_back(b);
    }
  return g;
}

TCoarseChoice Search(TCoarseAlphaBeta& s, const TGrid& g, int heading, int want, int moves,
                     int work) {
  std::vector<int> others{g.rival};
  others.insert(others.end(), g.statics.begin(), g.statics.end());
  s.Reserve(g.w * g.h);
  return s.Search({g.solid.data(), g.w, g.h}, g.me, heading, others.data(), int(others.size()),
                  want, moves, work);
}

// On random small grids, with work enough, the pruned and deepened search finds the worth that
// the plain minimax finds, for its chosen way and for the way it was going.
TEST(ExpertAlphaBeta, AgreesWithPlainMinimax) {
  std::mt19937 rng(20270101);
  TCoarseAlphaBeta s;
  int compared = 0;
  for (int trial = 0; trial < 120; ++trial) {
    TGrid g;
    g.w = 4 + int(rng() % 4);
    g.h = 3 + int(rng() % 4);
    const int n = g.w * g.h;
    g.solid.assign(std::size_t(n), 0);
    for (auto& b : g.solid) b = rng() % 100 < 22 ? 4 : 0;
    g.me = int(rng() % unsigned(n));
    g.rival = int(rng() % unsigned(n));
    if (g.me == g.rival) continue;
    if (trial % 3 == 0) {
      const int c = int(rng() % unsigned(n));
      if (c != g.me && c != g.rival) g.statics.push_back(c);
      // The nearer of the two others is the one that moves.
      auto apart = [&](int b) { return std::abs(b % g.w - g.me % g.w) + std::abs(b / g.w - g.me / g.w); };
      if (!g.statics.empty() && apart(g.statics[0]) < apart(g.rival)) std::swap(g.statics[0], g.rival);
      if (!g.statics.empty() && apart(g.statics[0]) == apart(g.rival)) g.statics.clear();
    }
    g.solid[std::size_t(g.me)] = g.solid[std::size_t(g.rival)] = 1;
    const int heading = int(rng() % 5) - 1, want = int(rng() % 5) - 1;
    for (int moves = 1; moves <= 3; ++moves) {
      const TCoarseChoice got = Search(s, g, heading, want, moves, 1 << 30);
      // Riders already apart are not searched deeper than one step each.
      const int depth = s.Depth() > 0 ? s.Depth() : moves;
      EXPECT_EQ(depth, got.Contact ? moves : 1);
      TReference ref{g.w, g.h, g.solid, g.statics, {}};
      long best = LONG_MIN;
      for (int d = 0; d < 4; ++d) best = std::max(best, ref.Root(g.me, heading, g.rival, d, depth));
      const std::string what = "trial " + std::to_string(trial) + ", moves " + std::to_string(moves);
      if (best == LONG_MIN) {
        EXPECT_EQ(got.Dir, -1) << what;
        continue;
      }
      ASSERT_GE(got.Dir, 0) << what;
      EXPECT_EQ(got.Score, best) << what;
      EXPECT_EQ(ref.Root(g.me, heading, g.rival, got.Dir, depth), best) << what;
      const long kept = want >= 0 ? ref.Root(g.me, heading, g.rival, want, depth) : LONG_MIN;
      EXPECT_EQ(got.KeptWeighed, kept != LONG_MIN) << what;
      if (kept != LONG_MIN) {
        EXPECT_EQ(got.KeptScore, kept) << what;
      }
      ++compared;
    }
  }
  EXPECT_GT(compared, 200);
}

// Looking two steps each, the rider sees what one step each misses; the plain minimax two steps
// deep confirms that the way chosen on one step each is the worse one.
TEST(ExpertAlphaBeta, TwoStepsSeeWhatOneMisses) {
  const std::vector<std::vector<std::string>> cases{
      {"....A###", "#..#...#", "....B...", "......#."},
      {".....", "...##", "#..##", ".A...", "B#...", "...##"},
      {"....#.", "A.....", "..#.#.", "....B.", "..#..#", "...#.#"},
  };
  TCoarseAlphaBeta s;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const TGrid g = Drawn(cases[i]);
    const TCoarseChoice one = Search(s, g, -1, -1, 1, 0);
    const TCoarseChoice two = Search(s, g, -1, -1, 2, 1 << 30);
    ASSERT_TRUE(two.Contact) << i;
    EXPECT_NE(one.Dir, two.Dir) << i;
    TReference ref{g.w, g.h, g.solid, g.statics, {}};
    EXPECT_GT(ref.Root(g.me, -1, g.rival, two.Dir, 2), ref.Root(g.me, -1, g.rival, one.Dir, 2)) << i;
  }
}

// The deeper passes stop at the work they were given and the last complete pass answers; the
// first pass always completes.
TEST(ExpertAlphaBeta, WorkBoundKeepsTheLastCompletePass) {
  const TGrid g = Drawn({"..........", "..........", "...A......", "..........", "......B...",
                         "..........", ".........."});
  TCoarseAlphaBeta s;
  const TCoarseChoice one = Search(s, g, 0, -1, 1, 0);
  const int one_work = s.Work();
  const TCoarseChoice starved = Search(s, g, 0, -1, 3, one_work);
  EXPECT_EQ(s.Depth(), 1);
  EXPECT_EQ(starved.Dir, one.Dir);
  EXPECT_EQ(starved.Score, one.Score);
  EXPECT_LE(s.Work(), one_work + g.w * g.h);
  Search(s, g, 0, -1, 3, 1 << 30);
  EXPECT_EQ(s.Depth(), 3);
  const int full = s.Work();
  Search(s, g, 0, -1, 3, full / 2);
  EXPECT_LT(s.Depth(), 3);
  EXPECT_LE(s.Work(), full / 2 + g.w * g.h);
}

}  // namespace
