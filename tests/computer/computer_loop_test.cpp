#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "computer/reference_orders.h"
#include "input/key_table.h"
#include "support/scripted_host.h"

namespace {

using namespace vortelle;
using namespace vortelle::testing;

struct Kind {
  const char* name;
  const char* kind;
  const char* difficulty;
  int index;
};

TPoint Plus(TPoint a, TPoint b, int times = 1) {
  return {a.X + times * b.X, a.Y + times * b.Y};
}

// Where an Easy rider 2 in open space goes in ticks 1 to 5, given the index of its draw in
// the round's first tick and in the ticks after it. In the first tick nothing is painted, so
// it takes its order's first heading. Afterwards the order's first heading is taken unless
// it lies on the rider's axis of travel: backwards is its own trail, and the order's second
// heading is then straight on.
std::vector<TPoint> EasyRider2Path(std::uint32_t seconds, int first_index, int later_index) {
  RefLcg g{seconds};
  int draw = 0;
  for (int i = 0; i <= first_index; ++i) draw = g.Draw();
  const TPoint d1 = Delta(FirstOfRandomOrder(1, draw));
  g = RefLcg{seconds};
  for (int i = 0; i <= later_index; ++i) draw = g.Draw();
  const TPoint o = Delta(FirstOfRandomOrder(1, draw));
  const bool same_axis = (o.X != 0) == (d1.X != 0);
  const TPoint d2 = same_axis ? d1 : o;
  std::vector<TPoint> path{Plus({99, 145}, d1)};
  for (int t = 2; t <= 5; ++t) path.push_back(Plus(path.back(), d2));
  return path;
}

// Every computer rider's call takes one draw, whatever its difficulty, and a human rider's
// turn takes none: rider 2's draw is the 6th or 5th of the round's first tick and the 2nd
// or 1st of the ticks after it.
TEST(ComputerLoop, EachComputerRiderTakesOneDrawPerTick) {
  const std::vector<Kind> rider1_kinds{{"human", "Human", "Select", -1},
                                       {"easy", "Computer", "Easy", 0},
                                       {"medium", "Computer", "Medium", 1},
                                       {"hard", "Computer", "Hard", 2},
                                       {"expert", "Computer", "Expert", 3},
                                       {"select", "Computer", "Select", -1}};
  for (const Kind& k : rider1_kinds) {
    const int draws_before = std::string(k.kind) == "Human" ? 0 : 1;
    int telling = 0;  // clocks at which the other draw count would show
    for (std::uint32_t seconds = 1000; seconds < 1012; ++seconds) {
      const std::vector<TPoint> want = EasyRider2Path(seconds, 4 + draws_before, draws_before);
      if (want != EasyRider2Path(seconds, 5 - draws_before, 1 - draws_before)) ++telling;

      Rig rig;
      rig.settings.Players = 2;
      rig.settings.Rounds = 1;
      rig.settings.KindText = {k.kind, "Computer", "Human", "Human"};
      rig.settings.DifficultyText = {k.difficulty, "Easy", "Select", "Select"};
      rig.settings.DifficultyIndex = {k.index, 0, -1, -1};
      rig.host.seconds = seconds;
      std::vector<TPoint> got;
      rig.host.on_tick_end = [&](const TMatch& m) {
        if (m.Tick() <= 5) got.push_back({m.Rider(1).X, m.Rider(1).Y});
      };
      rig.host.script = [](const MessagePoint& p, ScriptedHost& h) {
        if (p.kind == Point::TickEnd && p.tick == 5) h.Press(vk::Esc);
      };
      rig.Run();
      EXPECT_EQ(got, want) << "rider 1 " << k.name << ", seconds " << seconds;
    }
    EXPECT_GT(telling, 0) << "no clock in the table tells the draw counts apart for " << k.name;
  }
}

// Rider 1 stands with a wall three pixels away in every heading and two free pixels before
// it, so any heading it steers into has a target ahead. The fire level comes from the box's
// text: "Select" fires like Hard although it steers like Easy.
TEST(ComputerLoop, FireLevelComesFromTheDifficultyText) {
  const std::vector<std::pair<Kind, bool>> cases{
      {{"select", "Computer", "Select", -1}, true},
      {{"easy", "Computer", "Easy", 0}, false},
      {{"easy in capitals", "Computer", "EASY", 0}, false},
      {{"medium", "Computer", "Medium", 1}, true},
      {{"hard", "Computer", "Hard", 2}, true}};
  for (const auto& [k, fires] : cases) {
    Rig rig;
    rig.settings.Players = 1;
    rig.settings.Rounds = 1;
    rig.settings.BulletsIndex = 1;
    rig.settings.StrengthText = "Med";
    rig.settings.KindText[0] = k.kind;
    rig.settings.DifficultyText[0] = k.difficulty;
    rig.settings.DifficultyIndex[0] = k.index;
    const TPoint start{99, 36};
    rig.host.place_map = [&](TArena& a, const TMatchSettings&) {
      for (char rel : std::string("RDLU")) {
        const TPoint w = Plus(start, Delta(rel), 3);
        a.WriteMapPixel(w.X - TArena::kMapLeft, w.Y - TArena::kMapTop, clRed);
      }
    };
    bool checked = false;
    rig.host.on_tick_end = [&](const TMatch& m) {
      if (m.Tick() != 1) return;
      checked = true;
      const TRiderState& s = m.Rider(0);
      EXPECT_EQ(s.FireRequest, fires ? 1 : 0) << k.name;
      EXPECT_EQ(rig.board.AliveLbl[0], fires) << k.name;
      // The heading it took is where it now stands; a launch painted over the wall there.
      const TPoint d{s.X - start.X, s.Y - start.Y};
      ASSERT_EQ(std::abs(d.X) + std::abs(d.Y), 1) << k.name;
      EXPECT_EQ(m.Arena().Read(start.X + 3 * d.X, start.Y + 3 * d.Y), fires ? clYellow : clRed)
          << k.name;
    };
    rig.host.script = [](const MessagePoint& p, ScriptedHost& h) {
      if (p.kind == Point::TickEnd && p.tick == 1) h.Press(vk::Esc);
    };
    rig.Run();
    EXPECT_TRUE(checked) << k.name;
  }
}

// Rider 2 starts in rider 1's column. An Easy rider 2 fires in the first tick exactly when
// it heads up towards rider 1's head; the loop hands it the other riders' heads.
TEST(ComputerLoop, ComputerRiderFiresAtAHeadLinedUpAhead) {
  std::map<bool, int> seen;
  for (std::uint32_t seconds = 1000; seconds < 1012; ++seconds) {
    RefLcg g{seconds};
    int draw = 0;
    for (int i = 0; i < 5; ++i) draw = g.Draw();  // four preferred headings, then rider 2
    const bool heads_up = FirstOfRandomOrder(1, draw) == 'U';
    ++seen[heads_up];

    Rig rig;
    rig.settings.Players = 2;
    rig.settings.Rounds = 1;
    rig.settings.BulletsIndex = 1;
    rig.settings.StrengthText = "Med";
    rig.settings.KindText = {"Human", "Computer", "Human", "Human"};
    rig.settings.DifficultyText = {"Select", "Easy", "Select", "Select"};
    rig.settings.DifficultyIndex = {-1, 0, -1, -1};
    rig.host.seconds = seconds;
    rig.host.on_tick_end = [&](const TMatch& m) {
      if (m.Tick() != 1) return;
      EXPECT_EQ(m.Rider(1).FireRequest, heads_up ? 1 : 0) << "seconds " << seconds;
      EXPECT_EQ(rig.board.AliveLbl[1], heads_up) << "seconds " << seconds;
    };
    rig.host.script = [](const MessagePoint& p, ScriptedHost& h) {
      if (p.kind == Point::TickEnd && p.tick == 1) h.Press(vk::Esc);
    };
    rig.Run();
  }
  EXPECT_GT(seen[true], 0);
  EXPECT_GT(seen[false], 0);
}

}  // namespace
