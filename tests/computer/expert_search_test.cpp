#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "computer/expert_search.h"

namespace {

using namespace vortelle;

constexpr int kDx[4] = {1, 0, -1, 0};
constexpr int kDy[4] = {0, 1, 0, -1};

struct TAnswer {
  int Dir = -1;
  long Score = LONG_MIN;
};

// On a grid with no solid block a block's distance is its Manhattan distance, so the territory
// after each way and each reply can be counted without a search.
TAnswer OpenGridAnswer(int w, int h, int me, int heading, int other, bool replies) {
  auto dist = [w](int a, int b) {
    return std::abs(a % w - b % w) + std::abs(a / w - b / w);
  };
  auto step = [w, h](int c, int d) {
    const int x = c % w + kDx[d], y = c / w + kDy[d];
    return x < 0 || y < 0 || x >= w || y >= h ? -1 : y * w + x;
  };
  std::vector<int> reply_blocks;
  for (int d = 0; d < 4 && replies; ++d)
    if (step(other, d) >= 0) reply_blocks.push_back(step(other, d));
  if (!replies) reply_blocks.push_back(other);
  TAnswer best;
  for (int k = 0; k < 4; ++k) {
    const int d = heading >= 0 ? (heading + k) % 4 : k;
    if (heading >= 0 && d == (heading + 2) % 4) continue;
    const int src = step(me, d);
    if (src < 0) continue;
    long worst = LONG_MAX;
    for (int r : reply_blocks) {
      long mine = 0, theirs = 0, tie = 0;
      for (int b = 0; b < w * h; ++b) {
        // Standing still, the others have not paid for a step.
        const int m = dist(src, b) + (replies ? 0 : 1), t = dist(r, b);
        mine += m < t;
        theirs += t < m;
        tie += m == t;
      }
      // One-ply, the blocks no side holds first count against the rider.
      const long score = replies ? mine - theirs : mine - (w * h - mine - tie);
      worst = std::min(worst, score);
    }
    if (worst > best.Score) best = {d, worst};
  }
  return best;
}

struct OpenCase {
  const char* name;
  int w, h;
  int mx, my, heading;
  int ox, oy;
};

// Open grids: the way and its worth are those counted by hand from the distances, with the
// nearest rider's reply and without.
TEST(ExpertSearch, OpenGridMatchesTheCountedTerritory) {
  const std::vector<OpenCase> cases{
      {"face to face", 9, 7, 2, 3, 0, 6, 3},
      {"diagonal", 9, 7, 1, 1, -1, 7, 5},
      {"side by side", 10, 6, 4, 1, 1, 5, 4},
      // The best way would be back, which a rider cannot take.
      {"heading into the edge", 8, 7, 6, 3, 0, 7, 0},
      {"other in a corner", 6, 6, 2, 2, 3, 0, 0},
      {"one row", 9, 1, 3, 0, -1, 7, 0},
      {"wide", 16, 5, 3, 2, 0, 12, 2},
  };
  for (const OpenCase& c : cases) {
    for (const bool replies : {false, true}) {
      std::vector<std::uint16_t> solid(std::size_t(c.w * c.h), 0);
      const TCoarseGrid g{solid.data(), c.w, c.h};
      TCoarseSearch s;
      s.Reserve(c.w * c.h);
      const int me = c.my * c.w + c.mx, other = c.oy * c.w + c.ox;
      const TCoarseChoice got = s.Search(g, me, c.heading, &other, 1, -1, replies);
      const TAnswer want = OpenGridAnswer(c.w, c.h, me, c.heading, other, replies);
      const std::string what = std::string(c.name) + (replies ? ", replies" : ", one-ply");
      EXPECT_EQ(got.Dir, want.Dir) << what;
      EXPECT_EQ(got.Score, want.Score) << what;
      EXPECT_TRUE(got.Contact) << what;
      EXPECT_GT(s.Work(), 0) << what;
    }
  }
}

// Grids drawn in text: '#' a block with solid pixels, '.' free, 'A' the rider's block, 'B'
// the other's.
struct DrawnCase {
  const char* name;
  std::vector<std::string> rows;
  int heading;
  int want_dir;  // -1: no way out
  bool contact;
};

TEST(ExpertSearch, WallsBetweenAndAroundTheRiders) {
  const std::vector<DrawnCase> cases{
      // Walled apart: no block is reached by both.
      {"apart", {"...#...", ".A.#.B.", "...#..."}, -1, 0, false},
      // Only up is free; right, the way it was heading, is solid.
      {"free over solid", {"#.#....", "#A#..B.", "###...."}, 0, 3, true},
      // Every way is solid: it still names one, the way it was heading first.
      {"walled in", {"####...", "#A##.B.", "####..."}, 1, 1, false},
      // In the grid's corner heading into the edge: the one way inside that is not back.
      {"corner", {"A..", "...", "..B"}, 2, 1, true},
  };
  for (const DrawnCase& c : cases) {
    const int w = int(c.rows[0].size()), h = int(c.rows.size());
    std::vector<std::uint16_t> solid(std::size_t(w * h), 0);
    int me = -1, other = -1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const char ch = c.rows[std::size_t(y)][std::size_t(x)];
        solid[std::size_t(y * w + x)] = ch == '#' ? 5 : 0;
        if (ch == 'A') me = y * w + x;
        if (ch == 'B') other = y * w + x;
      }
    TCoarseSearch s;
    s.Reserve(w * h);
    const TCoarseChoice got = s.Search({solid.data(), w, h}, me, c.heading, &other, 1, -1, true);
    EXPECT_EQ(got.Dir, c.want_dir) << c.name;
    EXPECT_EQ(got.Contact, c.contact) << c.name;
  }
}

// The way it was going is weighed and reported, so the caller can keep it against a way only
// a little better.
TEST(ExpertSearch, ReportsTheWayItWasGoing) {
  std::vector<std::uint16_t> solid(9 * 7, 0);
  TCoarseSearch s;
  s.Reserve(9 * 7);
  const int me = 3 * 9 + 2, other = 3 * 9 + 6;
  const TCoarseChoice c = s.Search({solid.data(), 9, 7}, me, 0, &other, 1, 1, true);
  ASSERT_TRUE(c.KeptWeighed);
  EXPECT_LE(c.KeptScore, c.Score);
  const TCoarseChoice none = s.Search({solid.data(), 9, 7}, me, 0, &other, 1, 2, true);
  EXPECT_FALSE(none.KeptWeighed);  // back is never weighed
}

}  // namespace
