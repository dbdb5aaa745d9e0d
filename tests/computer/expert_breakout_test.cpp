#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "bullets/bullet.h"
#include "computer/drawn_arena.h"
#include "computer/expert.h"
#include "computer/expert_breakout.h"
#include "support/scripted_host.h"

namespace {

using namespace vortelle;
using vortelle::testing::DrawArena;

// The row a shot flies along: '.' free, 'x' a trail, '#' the frame; the shot is fired from
// column 0 to the right.
struct ShotCase {
  const char* name;
  std::string row;
};

// What a Strong shot clears, told before it is fired, must be what the bullet really clears
// once it has flown, struck and cooled down.
TEST(StrongShot, ReachIsWhatTheBulletClears) {
  const std::vector<ShotCase> cases{
      {"one pixel of trail inside the dash", "...x......................#"},
      {"a thick trail over the dash", "....xxx...................#"},
      {"a trail where the launch leaves the bullet", ".......x...................#"},
      {"the first pixel the flight enters", "........x..................#"},
      {"a far trail: only its first pixel", "............xxxx...........#"},
      {"a trail touching the far frame", "........................x#."},
      {"the frame inside the dash", ".....#......................"},
      {"the frame just past the launch", ".........#..................."},
      {"the frame far ahead", "..........................#.."},
  };
  for (const ShotCase& c : cases) {
    const int w = int(c.row.size()) + 4, y = 3;
    TArena a(w, 7);
    auto colour = [](char ch) { return ch == 'x' ? clLime : ch == '#' ? clBlue : clBlack; };
    for (int k = 0; k < int(c.row.size()); ++k) a.Write(k, y, colour(c.row[std::size_t(k)]));
    const TPoint head{0, y};
    const int reach = StrongShotReach(a, head, {1, 0}, w);
    ASSERT_GT(reach, 0) << c.name;

    // Fired as the match fires it: launched from the head, then stepped until it is gone.
    TControlBoard board;
    board.AliveLbl.fill(false);
    TBulletState b;
    b.Heading = kPlayers[0].Right;
    b.X = head.X;
    b.Y = head.Y;
    BulletStep(0, b, a, board, TStrength::Strong);
    ++b.StepCount;
    for (int steps = 0; board.AliveLbl[0] && steps < 200; ++steps)
      BulletStep(0, b, a, board, TStrength::Strong);
    ASSERT_FALSE(board.AliveLbl[0]) << c.name;

    for (int k = 1; k < w; ++k) {
      const TColor before = k < int(c.row.size()) ? colour(c.row[std::size_t(k)]) : clBlack;
      const TColor want = k >= 2 && k <= reach ? clBlack : before;
      EXPECT_EQ(a.Read(k, y), want) << c.name << ", pixel " << k << ", reach " << reach;
    }
  }
}

TEST(StrongShot, NothingWithinTheLimit) {
  TArena a(300, 7);
  a.Write(250, 3, clLime);
  EXPECT_EQ(StrongShotReach(a, {0, 3}, {1, 0}, 100), 0);
  EXPECT_EQ(StrongShotReach(a, {0, 3}, {1, 0}, 300), 250);
  EXPECT_EQ(StrongFlightReach(a, {240, 3}, {1, 0}, 100), 10);
  EXPECT_EQ(StrongFlightReach(a, {240, 3}, {-1, 0}, 100), -1);
}

struct BreakoutCase {
  const char* name;
  std::vector<std::string> rows;
  bool strong = true;
  bool bullet_out = false;  // its own bullet is still on the board
  int room = 4000;          // BreakoutRoom
  int want_fire;
  char want_heading;  // 0: any
};

// Walled into a small box: a shot through the trail that walls it in, when more room lies
// beyond, and not when it would open nothing, with its bullet away, or without Strong bullets.
TEST(ExpertBreakout, FiresThroughAWallOnlyIntoMoreRoom) {
  const std::vector<std::string> box_by_field{
      "################################################################",  //
      "#A....x........................................................#",  //
      "#.....x........................................................#",  //
      "#.....x........................................................#",  //
      "################################################################",
  };
  const std::vector<std::string> box_by_pocket{
      "#########",  //
      "#A....x.#",  //
      "#.....x.#",  //
      "#.....x.#",  //
      "#########",
  };
  // The room lies below, through the trail under the head; the way on is to the right.
  const std::vector<std::string> room_below{
      "##########",  //
      "#A.......#",  //
      "#........#",  //
      "#xxxxxxxx#",  //
      "#........#",  //
      "#........#",  //
      "#........#",  //
      "#........#",  //
      "#........#",  //
      "#........#",  //
      "#........#",  //
      "#........#",  //
      "#........#",  //
      "#........#",  //
      "#........#",  //
      "#........#",  //
      "#........#",  //
      "#........#",  //
      "##########",
  };
  const std::vector<BreakoutCase> cases{
      {"more room beyond", box_by_field, true, false, 4000, 1, 'l'},
      {"a pocket beyond", box_by_pocket, true, false, 4000, 0, 0},
      {"its bullet still out", box_by_field, true, true, 4000, 0, 0},
      {"bullets not Strong", box_by_field, false, false, 4000, 0, 0},
      {"breaking out off", box_by_field, true, false, 0, 0, 0},
      {"the room beyond another way", room_below, true, false, 4000, 1, 'k'},
  };
  for (const BreakoutCase& c : cases) {
    TArena a;
    const TPoint head = DrawArena(a, c.rows);
    TExpertView v;
    v.Tick = 52;
    v.Players = 1;
    v.Heads = {head, TPoint{}, TPoint{}, TPoint{}};
    v.Riding = {true, false, false, false};
    v.BulletsOn = true;
    v.StrongBullets = c.strong;
    if (c.bullet_out) {
      v.Bullets[0].OnBoard = true;
      v.Bullets[0].Heading = kPlayers[0].Up;
      v.Bullets[0].Head = {head.X, 0};
    }
    TExpertTuning t = kExpertTuning;
    t.BreakoutRoom = c.room;
    t.BreakoutEvery = 1;
    TExpert e(t);
    TRandom random;
    random.Seed(1234);
    std::array<char, 4> preferred{'l', '4', 't', 's'};
    const char heading = e.Steer(a, random, 0, v, preferred);
    EXPECT_EQ(e.Fire(a, 0, v, heading), c.want_fire) << c.name;
    if (c.want_heading != 0) {
      EXPECT_EQ(heading, c.want_heading) << c.name;
    }
  }
}

// A lone Expert with Strong bullets, its labels drawn into the arena as the game draws them, still
// crashes, after shooting through the walls that split its arena into rooms. Outside the frame the
// labels' boxes show black over any trail, so a rider that shot its way out and into one rode on
// for ever; and inside, each tick takes a free pixel while a shot clears at most 7, so with its
// breakouts more than 7 ticks apart the free pixels run out within 8 ticks a pixel.
TEST(ExpertBreakout, ALoneRiderWithStrongBulletsStillCrashes) {
  struct Row {
    int cw, ch;
    std::uint32_t seconds;  // the calendar, which seeds every tick's draws
    bool cross;             // walls both ways (four rooms), else one from top to bottom
  };
  const Row rows[] = {{120, 90, 1000, false},
                      {120, 90, 1002, true},
                      {160, 120, 1002, true},
                      {200, 150, 1000, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.cw) + " x " + std::to_string(row.ch) + ", seconds " +
                 std::to_string(row.seconds) + (row.cross ? ", four rooms" : ", two rooms"));
    vortelle::testing::Rig rig(row.cw, row.ch);
    rig.settings.Players = 1;
    rig.settings.Rounds = 1;
    rig.settings.BulletsIndex = 1;
    rig.settings.StrengthText = "Strong";
    rig.settings.KindText[0] = "Computer";
    rig.settings.DifficultyText[0] = "Hard";
    rig.settings.DifficultyIndex[0] = kExpertLevel;
    rig.host.seconds = row.seconds;
    rig.host.place_map = [cross = row.cross](TArena& a, const TMatchSettings&) {
      const int w = a.MapPictureWidth(), h = a.MapPictureHeight();
      for (int y = 0; y < h; ++y) a.WriteMapPixel(w / 3, y, clRed);
      if (cross)
        for (int x = 0; x < w; ++x) a.WriteMapPixel(x, h / 2, clRed);
    };
    const int bound = 8 * row.cw * row.ch;
    int last_tick = 0;
    rig.host.script = [&](const vortelle::testing::MessagePoint& p,
                          vortelle::testing::ScriptedHost& h) {
      if (p.kind != vortelle::testing::Point::TickEnd) return;
      last_tick = p.tick;
      if (p.tick >= bound) h.play_visible = false;  // still riding: stop here
    };
    rig.Run();
    const auto count = [&](TMatchEvent e) {
      return std::count_if(rig.host.events.begin(), rig.host.events.end(),
                           [e](const vortelle::testing::ReportedEvent& r) { return r.event == e; });
    };
    EXPECT_EQ(count(TMatchEvent::Crash), 1) << "still riding at tick " << last_tick;
    EXPECT_LT(last_tick, bound);
    // Alone, every shot it fires is a breakout: a row without one would test nothing.
    EXPECT_GT(count(TMatchEvent::BulletLaunch), 0);
  }
}

}  // namespace
