#include <gtest/gtest.h>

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

// In a three-rider match a crashed rider's trail is eaten back while the round goes on.
TEST(RiderStep, ACrashedRiderEatsItsTrailAndLeavesOtherColours) {
  Rig rig(200, 160);
  rig.settings.Players = 3;
  rig.settings.Rounds = 1;
  // Rider 3 starts at (183, 93) heading left and reverses in tick 5: its trail is x 179..183.
  rig.host.script = [](const MessagePoint& p, ScriptedHost& h) {
    if (p.kind == Point::TickEnd && p.tick == 4) h.Press(vk::Right);
  };
  int checks = 0;
  rig.host.on_tick_end = [&](const TMatch& m) {
    auto row = [&](int x) { return rig.arena.Read(x, 93); };
    if (m.Tick() == 5) {
      EXPECT_EQ(m.Rider(2).Crashed, 1);
      EXPECT_EQ(m.Rider(2).X, 179);
      for (int x = 179; x <= 183; ++x) EXPECT_EQ(row(x), clFuchsia);
      ++checks;
    }
    if (m.Tick() == 7) {  // two eaten, from the crash point back
      EXPECT_EQ(row(179), clBlack);
      EXPECT_EQ(row(180), clBlack);
      EXPECT_EQ(row(181), clFuchsia);
      EXPECT_EQ(m.Rider(2).X, 181);
      ++checks;
    }
    if (m.Tick() == 12) {  // all eaten; the head rests on the start pixel
      for (int x = 179; x <= 183; ++x) EXPECT_EQ(row(x), clBlack);
      EXPECT_EQ(m.Rider(2).X, 183);
      EXPECT_FALSE(m.RoundOver());
      ++checks;
    }
  };
  rig.Run();
  EXPECT_EQ(checks, 3);
}

}  // namespace
}  // namespace vortelle
