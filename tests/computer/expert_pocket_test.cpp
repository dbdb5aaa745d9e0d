#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "computer/drawn_arena.h"
#include "computer/expert.h"
#include "computer/expert_pocket.h"

namespace {

using namespace vortelle;
using vortelle::testing::DrawArena;

constexpr long kOpen = TPocketRace::kOpen;

// A lane of six pixels below an open row, entered at its left end; the head at its right end,
// the rival's in the row above the lane's mouth.
const std::vector<std::string> kLane{
    "##########",  //
    "#B.......#",  //
    "#x.xxxxxx#",  //
    "#x......A#",  //
    "##########",
};

struct RaceCase {
  const char* name;
  std::vector<std::string> rows;
  TPoint way;  // relative to the head
  int budget, work, margin;
  long want;
};

TEST(PocketRace, KeepsWhatTheRiderReachesBeforeTheOthers) {
  const std::vector<RaceCase> cases{
      // The rival is at the lane's mouth two pixels after its first step, the rider five: of
      // the lane it keeps the four pixels it reaches before the rival's front.
      {"lane shut", kLane, {-1, 0}, 100, 100, 0, 4},
      // Two ticks' head start for the rival take one more.
      {"lane shut sooner", kLane, {-1, 0}, 100, 100, 2, 3},
      // The others' fronts may take no more than their work: not known, so not a pocket.
      {"others out of work", kLane, {-1, 0}, 100, 2, 0, kOpen},
      // No rival reaches a room of six: the whole room.
      {"walled-off room",
       {"#######", "#....##", "#..A###", "#######", "#B....#", "#######"},
       {-1, 0},
       100,
       100,
       0,
       6},
      // Open ground beyond the budget, the rival far: it leads on.
      {"open ground",
       {"############", "#A.........#", "#..........#", "#..........#", "#.........B#",
        "############"},
       {1, 0},
       10,
       1000,
       0,
       kOpen},
  };
  for (const RaceCase& c : cases) {
    TArena a;
    TPoint rival{-1, -1};
    const TPoint head = DrawArena(a, c.rows, &rival);
    // Heads are solid, as trails.
    a.Write(head.X, head.Y, clLime);
    a.Write(rival.X, rival.Y, clLime);
    std::vector<std::uint32_t> stamp(std::size_t(a.ClientWidth() * a.ClientHeight()), 0);
    TPocketRace race;
    race.Reserve(c.budget, c.work);
    const TPoint way{head.X + c.way.X, head.Y + c.way.Y};
    EXPECT_EQ(race.Measure(a, stamp.data(), 1, way, head, &rival, 1, c.margin), c.want) << c.name;
    // A later race with fresh stamps over the same stamp array finds the same.
    EXPECT_EQ(race.Measure(a, stamp.data(), 3, way, head, &rival, 1, c.margin), c.want) << c.name;
  }
}

TEST(PocketRace, LeavesOutPocketsOnlyBesideAWayThatLeadsOn) {
  struct Case {
    std::array<long, 4> value;
    int n;
    std::array<bool, 4> want;
  };
  const std::vector<Case> cases{
      {{kOpen, 40, 3000, 0}, 3, {false, true, true, false}},
      {{306, 1550, 1529, 0}, 3, {false, false, false, false}},  // in one already
      {{kOpen, kOpen, 0, 0}, 2, {false, false, false, false}},
      {{0, kOpen, 0, 0}, 2, {true, false, false, false}},  // a way the rival takes first
  };
  for (const Case& c : cases) {
    std::array<bool, 4> out{};
    ShutPockets(c.value, c.n, out);
    EXPECT_EQ(out, c.want);
  }
}

// The head beside a strip three pixels high along the frame, whose mouth on the left the rival
// above it will reach first: every way but up keeps the rider in the strip.
TEST(PocketRace, TheExpertLeavesAStripWhoseMouthTheRivalShuts) {
  const std::vector<std::string> rows{
      "############################################",  //
      "#..........................................#",  //
      "#..........................................#",  //
      "#..B.......................................#",  //
      "#..........................................#",  //
      "#..........................................#",  //
      "#..........................................#",  //
      "#.....xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx#",  //
      "#....A.....................................#",  //
      "#..........................................#",  //
      "#..........................................#",  //
      "############################################",
  };
  auto steer = [&](const TExpertTuning& t) {
    TArena a;
    TPoint rival{-1, -1};
    const TPoint head = DrawArena(a, rows, &rival);
    a.Write(head.X, head.Y, clYellow);
    a.Write(rival.X, rival.Y, clLime);
    TExpertView v;
    v.Tick = 50;
    v.Players = 2;
    v.Heads = {head, rival, TPoint{0, 0}, TPoint{0, 0}};
    v.Riding = {true, true, false, false};
    TExpert e(t);
    TRandom random;
    random.Seed(1234);
    std::array<char, 4> preferred{'l', '4', 't', 's'};
    return e.Steer(a, random, 0, v, preferred);
  };
  // Without the pull of the territory and the duel, the wall hugging alone picks the strip.
  TExpertTuning on = kExpertTuning;
  on.FightWeight = 0;
  on.DuelWeight = 0;
  on.PocketBudget = 150;
  on.PocketWork = 2000;
  on.PocketRange = 100;
  on.PocketArea = 1000;
  TExpertTuning off = on;
  off.PocketBudget = 0;
  EXPECT_EQ(steer(on), 'i');
  EXPECT_EQ(steer(off), 'l');
  TExpertTuning far = on;  // the rival beyond the range: not weighed
  far.PocketRange = 3;
  EXPECT_EQ(steer(far), 'l');
}

}  // namespace
