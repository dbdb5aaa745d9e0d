#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scripted_host.h"

namespace vortelle {
namespace {

using testing::MessagePoint;
using testing::Point;
using testing::Rig;
using testing::ScriptedHost;

// A blank map with one solid pixel at client (x, y).
std::function<void(TArena&, const TMatchSettings&)> SolidAt(int x, int y, TColor c) {
  return [=](TArena& arena, const TMatchSettings&) {
    TPicture p(arena.MapRectWidth(), arena.MapRectHeight());
    p.Set(x - TArena::kMapLeft, y - TArena::kMapTop, c);
    arena.SetMapPicture(p);
  };
}

TEST(RiderStep, AnythingButBlackIsACrashAndTheHeadStaysOnItsLastPixel) {
  struct Case {
    const char* name;
    TColor solid;
    int solid_y;
    int crash_tick;
  };
  // Rider 1 drives down column 99 from y 36.
  const Case cases[] = {
      {"near-black map pixel", 0x010000, 50, 14},
      {"a rider's colour in the map", clAqua, 40, 4},
      {"the frame colour inside the map", clBlue, 37, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.settings.Rounds = 1;
    rig.host.place_map = SolidAt(99, c.solid_y, c.solid);
    int crash_tick = 0, x = 0, y = 0;
    rig.host.on_tick_end = [&](const TMatch& m) {
      if (crash_tick == 0 && m.Rider(0).Crashed) {
        crash_tick = m.Tick();
        x = m.Rider(0).X;
        y = m.Rider(0).Y;
      }
    };
    rig.Run();
    EXPECT_EQ(crash_tick, c.crash_tick);
    EXPECT_EQ(x, 99);
    EXPECT_EQ(y, c.solid_y - 1);
  }
}

TEST(RiderStep, ASolidStartPixelIsPaintedNotCrashedInto) {
  Rig rig;
  rig.settings.Rounds = 1;
  rig.host.place_map = SolidAt(99, 36, 0x808080);
  bool alive_after_tick1 = false;
  rig.host.on_tick_end = [&](const TMatch& m) {
    if (m.Tick() != 1) return;
    alive_after_tick1 = m.Rider(0).Crashed == 0;
    EXPECT_EQ(rig.arena.Read(99, 36), clYellow);
  };
  rig.Run();
  EXPECT_TRUE(alive_after_tick1);
}

TEST(RiderStep, ReversingOntoItsOwnTrailCrashes) {
  Rig rig;
  rig.settings.Rounds = 1;
  rig.host.script = [](const MessagePoint& p, ScriptedHost& h) {
    if (p.kind == Point::TickEnd && p.tick == 9) h.Press('I');
  };
  int crash_tick = 0, y = 0;
  float score = 0;
  rig.host.on_round_over = [&](const TMatch& m) {
    crash_tick = m.Tick();
    y = m.Rider(0).Y;
    score = m.Rider(0).Score;
  };
  rig.Run();
  EXPECT_EQ(crash_tick, 10);
  EXPECT_EQ(y, 36 + 9);    // back on the pixel painted in tick 10
  EXPECT_LT(score, 1.0f);  // it earned its 0.02 for the crash tick, no bonus
  EXPECT_GT(score, 0.19f);
}

// A crashed rider's trail is eaten back while the round goes on; the head then rests on its
// start pixel, and another rider may drive across it.
TEST(RiderStep, ACrashedRiderEatsItsTrailAndLeavesOtherColours) {
  Rig rig(80, 300);
  rig.settings.Players = 4;
  rig.settings.Rounds = 1;
  // Rider 3 starts at (63, 163) heading left and reverses in tick 5: its trail is x 59..63.
  // Rider 4 starts at (15, 163) heading right along the same row: it crosses (63, 163) in tick
  // 49, long after that pixel was eaten, and crashes into the frame in tick 58. Riders 1 and 2
  // meet rider 4's trail from above and below only after tick 120.
  rig.host.script = [](const MessagePoint& p, ScriptedHost& h) {
    if (p.kind == Point::TickEnd && p.tick == 4) h.Press(vk::Right);
  };
  std::vector<int> checked;
  rig.host.on_tick_end = [&](const TMatch& m) {
    auto row = [&](int x) { return rig.arena.Read(x, 163); };
    SCOPED_TRACE("tick " + std::to_string(m.Tick()));
    switch (m.Tick()) {
      case 5:
        EXPECT_EQ(m.Rider(2).Crashed, 1);
        EXPECT_EQ(m.Rider(2).X, 59);
        for (int x = 59; x <= 63; ++x) EXPECT_EQ(row(x), clFuchsia);
        break;
      case 7:  // two eaten, from the crash point back
        EXPECT_EQ(row(59), clBlack);
        EXPECT_EQ(row(60), clBlack);
        EXPECT_EQ(row(61), clFuchsia);
        EXPECT_EQ(m.Rider(2).X, 61);
        break;
      case 12:  // all eaten; the head rests on the start pixel
        for (int x = 59; x <= 63; ++x) EXPECT_EQ(row(x), clBlack);
        EXPECT_EQ(m.Rider(2).X, 63);
        EXPECT_FALSE(m.RoundOver());
        break;
      case 49:  // rider 4 has just painted the pixel under the resting head
      case 50:  // and the crashed rider's next turns leave it there
      case 60:
        EXPECT_EQ(m.Rider(2).X, 63);
        EXPECT_EQ(m.Rider(2).Y, 163);
        EXPECT_EQ(m.Rider(3).Crashed, m.Tick() >= 58 ? 1 : 0);
        for (int x = 15; x <= 63; ++x) EXPECT_EQ(row(x), clAqua) << x;
        break;
      default:
        return;
    }
    checked.push_back(m.Tick());
  };
  rig.Run();
  EXPECT_EQ(checked, (std::vector<int>{5, 7, 12, 49, 50, 60}));
}

}  // namespace
}  // namespace vortelle
