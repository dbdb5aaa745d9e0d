#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "computer/drawn_arena.h"
#include "computer/expert.h"
#include "computer/expert_chambers.h"

namespace {

using namespace vortelle;
using vortelle::testing::DrawArena;

// Two rooms of 3 x 3 joined by one pixel (the gap below the head): all three ways lie in one
// region, but from the gap a path keeps only one room, from either room both.
const std::vector<std::string> kTwoRooms{
    "#########",  //
    "#...#...#",  //
    "#...A...#",  //
    "#.......#",  //
    "#########",
};

struct EstimateCase {
  const char* name;
  std::vector<std::string> rows;
  std::vector<TPoint> ways;  // relative to the head
  int budget;
  std::vector<long> want;  // kOutside added where the path gets beyond the budget
};

TEST(ChamberEstimate, CountsWhatOnePathCanVisit) {
  constexpr long kOut = TChamberEstimate::kOutside;
  const std::string corridor = "#...A" + std::string(100, '.') + "#";
  const std::vector<EstimateCase> cases{
      // From a room: the 8 pixels left of it (parity: 7 of them on one path), the gap, the
      // other room (9). From the gap: itself and one room.
      {"two rooms", kTwoRooms, {{-1, 0}, {0, 1}, {1, 0}}, 100, {18, 10, 18}},
      // A pocket of 3 filled to its end, against a corridor longer than the budget: the
      // unexplored rest counts as big, not as the dead end the budget left.
      {"pocket and long corridor",
       {std::string(106, '#'), corridor, std::string(106, '#')},
       {{-1, 0}, {1, 0}},
       20,
       {3, kOut + 17}},
      // A 2 x 3 room entered at a corner: 6 pixels, 3 of each colour, one path visits them all.
      {"small room", {"#####", "#...#", "#...#", "##A##"}, {{0, -1}}, 100, {6}},
  };
  for (const EstimateCase& c : cases) {
    TArena a;
    const TPoint head = DrawArena(a, c.rows);
    std::vector<TPoint> ways;
    for (const TPoint d : c.ways) ways.push_back({head.X + d.X, head.Y + d.Y});
    TChamberEstimate e;
    e.Reserve(a.ClientWidth(), a.ClientHeight(), c.budget);
    std::array<long, 4> value{};
    e.Measure(a, ways.data(), int(ways.size()), head, nullptr, 0, c.budget, value);
    for (std::size_t i = 0; i < c.want.size(); ++i) EXPECT_EQ(value[i], c.want[i]) << c.name << i;
    // A second measure over the same pixels finds the same: nothing is left marked.
    std::array<long, 4> again{};
    e.Measure(a, ways.data(), int(ways.size()), head, nullptr, 0, c.budget, again);
    EXPECT_EQ(again, value) << c.name;
  }
}

TEST(ChamberEstimate, LeavesOutClearlyShorterWays) {
  constexpr long kOut = TChamberEstimate::kOutside;
  struct Case {
    std::array<long, 4> value;
    int n;
    std::array<bool, 4> want;
  };
  const std::vector<Case> cases{
      {{18, 10, 18, 0}, 3, {false, true, false, false}},
      {{100, 98, 0, 0}, 2, {false, false, false, false}},        // within 3 %
      {{kOut + 5, 4000, 0, 0}, 2, {false, true, false, false}},  // stays inside
      {{kOut + 1000, kOut + 990, kOut + 500, 0}, 3, {false, false, true, false}},
  };
  for (const Case& c : cases) {
    std::array<bool, 4> out{};
    ShortWays(c.value, c.n, 3, out);
    EXPECT_EQ(out, c.want) << c.value[0] << " " << c.value[1];
  }
}

// Whether taking the pixel p may split its region: its free neighbours (the head solid) fall
// into more than one group.
TEST(ChamberEstimate, TellsWhereAStepMayCut) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;  // 'p' the pixel, beside the head 'A'
    bool want;
  };
  const std::vector<Case> cases{
      {"open ground", {".....", ".Ap..", "....."}, false},
      {"along a lane", {"#####", "#Ap..", "#####"}, false},
      {"along a wall", {"#####", "#Ap..", "#...."}, false},
      {"across a lane", {"##.##", "#Ap##", "##.##"}, true},
      {"into the gap between two rooms",
       {"#...#...#", "#...A...#", "#...p...#", "#########"},
       true},
      {"two sides the corner between them solid", {"##.##", "#Ap.#", "#####"}, true},
      {"two sides joined round the corner", {"##..#", "#Ap.#", "#####"}, false},
  };
  for (const Case& c : cases) {
    TArena a;
    const TPoint head = DrawArena(a, c.rows);
    TPoint p{-1, -1};
    for (int y = 0; y < int(c.rows.size()); ++y)
      for (int x = 0; x < int(c.rows[std::size_t(y)].size()); ++x)
        if (c.rows[std::size_t(y)][std::size_t(x)] == 'p') p = {x, y};
    EXPECT_EQ(MayCut(a, p, head), c.want) << c.name;
  }
}

// Walled off alone at the gap between two rooms: the way down into the gap hugs the most wall,
// but keeps only one room. With the chambers weighed it goes into a room.
TEST(ChamberEstimate, AloneTheExpertKeepsBothRooms) {
  TArena a;
  const TPoint head = DrawArena(a, kTwoRooms);
  TExpertView v;
  v.Tick = 50;
  v.Players = 2;
  v.Heads = {head, TPoint{0, 0}, TPoint{0, 0}, TPoint{0, 0}};
  v.Riding = {true, false, false, false};
  TExpertTuning t = kExpertTuning;
  t.ChamberAloneBudget = 3000;
  TExpert e(t);
  TRandom random;
  random.Seed(1234);
  std::array<char, 4> preferred{'l', '4', 't', 's'};
  const char got = e.Steer(a, random, 0, v, preferred);
  EXPECT_TRUE(got == 'l' || got == 'j') << got;
}

}  // namespace
