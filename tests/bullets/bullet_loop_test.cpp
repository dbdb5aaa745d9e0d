#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "input/key_table.h"
#include "support/scripted_host.h"

namespace {

using namespace vortelle;
using namespace vortelle::testing;

// In a 200x160 arena rider 1 starts at (99, 36) and rider 2 at (99, 145); the blank map's
// right frame column is x = 193. Rider 1 fires to the right in the first tick, then turns
// down, so its bullet flies alone along row 36: launched from (99, 36) its dash covers x 102
// to 105 and its head stands at 106; each flight step then moves the head one pixel on.
// While the fire key's letter stays in the fire field there are three flight steps a tick:
// one at the start of the tick, one after the rider's turn and one at the end.
constexpr int kRow = 36;
constexpr int kFrameX = 193;

struct Pixel {
  int x, y;
  TColor c;
};

void Prepare(Rig& rig, int players, const char* strength, std::vector<Pixel> walls) {
  rig.settings.Players = players;
  rig.settings.Rounds = 1;
  rig.settings.BulletsIndex = 1;
  rig.settings.StrengthText = strength;
  rig.host.place_map = [walls](TArena& a, const TMatchSettings&) {
    for (const Pixel& p : walls)
      a.WriteMapPixel(p.x - TArena::kMapLeft, p.y - TArena::kMapTop, p.c);
  };
}

// A one-pixel-thick wall across row 36.
std::vector<Pixel> WallAt(int x) {
  std::vector<Pixel> w;
  for (int y = kRow - 6; y <= kRow + 6; ++y) w.push_back({x, y, clRed});
  return w;
}

// Fires right in the first tick, then turns down; more is left to the test.
using Script = std::function<void(const MessagePoint&, ScriptedHost&)>;
Script FireRightThenTurnDown(Script more = {}) {
  return [more](const MessagePoint& p, ScriptedHost& h) {
    if (p.kind == Point::Reset) {
      h.Press('L');
      h.Press('N');
    }
    if (p.kind == Point::TickEnd && p.tick == 1) h.Press('K');
    if (more) more(p, h);
  };
}

Script QuitAt(int tick, Script more = {}) {
  return [tick, more](const MessagePoint& p, ScriptedHost& h) {
    if (more) more(p, h);
    if (p.kind == Point::TickEnd && p.tick == tick) h.Press(vk::Esc);
  };
}

// Row 36 from behind the launch to the frame, as colours.
std::vector<TColor> Row(const TArena& a) {
  std::vector<TColor> row;
  for (int x = 101; x <= kFrameX; ++x) row.push_back(a.Read(x, kRow));
  return row;
}
std::vector<TColor> ExpectRow(std::vector<Pixel> solid) {
  std::vector<TColor> row(std::size_t(kFrameX - 101 + 1), clBlack);
  row.back() = clBlue;
  for (const Pixel& p : solid) row[std::size_t(p.x - 101)] = p.c;
  return row;
}

struct StrikeCase {
  const char* name;
  const char* strength;
  int wall_x;
  TColor wall_after;
  int struck_x;    // where the last strike of the bullet was found
  int leftover_x;  // a dash pixel the clearing leaves, or 0
};

// Which call finds the strike decides what happens to a one-pixel wall. Found at the start or
// at the end of a tick: Med leaves the wall whole, Strong cuts a gap. Found in the call after
// the rider's turn, the loop's count sends the bullet on through the wall, cutting it, to the
// frame. Weak stops short and leaves the wall alone.
TEST(BulletLoop, StrikeByCallAndStrength) {
  const std::vector<StrikeCase> cases{
      {"med, end of tick 3", "Med", 113, clRed, 113, 0},
      {"strong, end of tick 3", "Strong", 113, clBlack, 113, 0},
      {"med, start of tick 3", "Med", 111, clRed, 111, 0},
      {"strong, start of tick 3", "Strong", 111, clBlack, 111, 0},
      // Med stopping short of the frame keeps its own front pixel.
      {"med, after the turn in tick 3", "Med", 112, clBlack, kFrameX - 2, kFrameX - 2},
      {"strong, after the turn in tick 3", "Strong", 112, clBlack, kFrameX - 2, 0},
      {"weak, after the turn in tick 3, strikes again at once", "Weak", 113, clRed, 111, 0},
      {"weak, start of tick 3", "Weak", 112, clRed, 110, 0},
  };
  for (const StrikeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    Prepare(rig, 2, c.strength, WallAt(c.wall_x));
    int struck_x = -1;
    bool checked = false;
    rig.host.on_tick_end = [&](const TMatch& m) {
      const TBulletState& b = m.Rider(0).Bullet;
      if (b.StepCount == 0 && b.Cooldown > 0) struck_x = b.X;
      if (m.Tick() != 50) return;
      checked = true;
      EXPECT_FALSE(rig.board.AliveLbl[0]);
      EXPECT_EQ(struck_x, c.struck_x);
      std::vector<Pixel> solid{{c.wall_x, kRow, c.wall_after}};
      if (c.leftover_x) solid.push_back({c.leftover_x, kRow, clYellow});
      EXPECT_EQ(Row(m.Arena()), ExpectRow(solid));
      // The rest of the wall is whole.
      EXPECT_EQ(m.Arena().Read(c.wall_x, kRow - 1), clRed);
      EXPECT_EQ(m.Arena().Read(c.wall_x, kRow + 1), clRed);
    };
    rig.host.script = QuitAt(50, FireRightThenTurnDown());
    rig.Run();
    EXPECT_TRUE(checked);
  }
}

// After a strike the next launch comes in the rider's first turn after the third cooldown
// step; a fire key pressed during the cooldown waits in the fire field until then.
TEST(BulletLoop, NextLaunchAfterTheCooldown) {
  struct Case {
    const char* name;
    int wall_x;
    int relaunch_tick;
  };
  const std::vector<Case> cases{{"struck at the end of tick 2", 110, 4},
                                {"struck at the end of tick 3", 113, 5},
                                {"struck at the start of tick 3", 111, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    Prepare(rig, 2, "Med", WallAt(c.wall_x));
    int relaunch = 0;
    rig.host.on_tick_end = [&](const TMatch& m) {
      const TBulletState& b = m.Rider(0).Bullet;
      if (relaunch == 0 && b.Heading == 'k') {
        relaunch = m.Tick();
        // Aimed from where the rider stood this tick, launched, and flown once.
        EXPECT_TRUE(rig.board.AliveLbl[0]);
        EXPECT_EQ(b.X, 100);
        EXPECT_EQ(b.Y, kRow + (relaunch - 2) + 8);
      }
      if (relaunch == 0 && m.Tick() == c.relaunch_tick - 1) {
        EXPECT_EQ(rig.board.BulletLbl[0], 'n') << "the press waits in the fire field";
      }
    };
    // Press fire again as soon as the strike has written "b".
    rig.host.script =
        QuitAt(8, FireRightThenTurnDown([&](const MessagePoint& p, ScriptedHost& h) {
                 const TBulletState& b = h.match->Rider(0).Bullet;
                 if (p.kind == Point::TickEnd && b.Cooldown > 0 && h.board->BulletLbl[0] == 'b')
                   h.Press('N');
               }));
    rig.Run();
    EXPECT_EQ(relaunch, c.relaunch_tick);
  }
}

struct RestCase {
  const char* name;
  const char* strength;
  std::vector<Pixel> walls;
  int head_x;
  TColor wall_after;
};

// A rider that crashes with its fire request on keeps it: its bullet flies, strikes and
// resumes within three calls, over and over, until it rests drawn in front of something it
// cannot enter: the frame, or under Weak anything.
TEST(BulletLoop, CrashedRidersBulletRestsInFrontOfWhatItCannotEnter) {
  const std::vector<RestCase> cases{
      {"med at the frame", "Med", {}, kFrameX - 2, clBlue},
      {"weak at a wall", "Weak", WallAt(150), 148, clRed},
      {"strong cuts the wall and rests at the frame", "Strong", WallAt(150), kFrameX - 2, clBlack},
  };
  for (const RestCase& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    Prepare(rig, 3, c.strength, c.walls);
    bool checked = false;
    rig.host.on_tick_end = [&](const TMatch& m) {
      if (m.Tick() < 60) return;
      checked = true;
      const TRiderState& s = m.Rider(0);
      EXPECT_EQ(s.Crashed, 1);
      EXPECT_EQ(s.FireRequest, 1);
      EXPECT_TRUE(rig.board.AliveLbl[0]);
      EXPECT_EQ(s.Bullet.X, c.head_x) << "tick " << m.Tick();
      std::vector<Pixel> solid;
      for (int x = c.head_x - 4; x <= c.head_x; ++x) solid.push_back({x, kRow, clYellow});
      if (!c.walls.empty()) solid.push_back({150, kRow, c.wall_after});
      EXPECT_EQ(Row(m.Arena()), ExpectRow(solid)) << "tick " << m.Tick();
    };
    // Fire right, then reverse onto its own trail in tick 2.
    rig.host.script = QuitAt(62, [](const MessagePoint& p, ScriptedHost& h) {
      if (p.kind == Point::Reset) {
        h.Press('L');
        h.Press('N');
      }
      if (p.kind == Point::TickEnd && p.tick == 1) h.Press('J');
    });
    rig.Run();
    EXPECT_TRUE(checked);
  }
}

// A refused Weak launch leaves the bullet ready: off the board, count 0, no cooldown, "b" in
// the fire field. The next press aims and launches anew.
TEST(BulletLoop, RefusedWeakLaunchLeavesTheRiderFreeToFireAgain) {
  Rig rig;
  Prepare(rig, 2, "Weak", {{99, kRow + 6, clRed}});
  int checks = 0;
  rig.host.on_tick_end = [&](const TMatch& m) {
    const TBulletState& b = m.Rider(0).Bullet;
    if (m.Tick() == 1 || m.Tick() == 2) {
      // Refused twice: straight down at the wall, the second time from one pixel nearer.
      ++checks;
      EXPECT_FALSE(rig.board.AliveLbl[0]);
      EXPECT_EQ(rig.board.BulletLbl[0], 'b');
      EXPECT_EQ(b.StepCount, 0);
      EXPECT_EQ(b.Cooldown, 0);
      EXPECT_EQ(b.X, 99);
      EXPECT_EQ(b.Y, kRow + m.Tick() - 1);
      for (int y = kRow + m.Tick(); y < kRow + 6; ++y) EXPECT_EQ(m.Arena().Read(99, y), clBlack);
    } else if (m.Tick() == 3) {
      ++checks;
      EXPECT_TRUE(rig.board.AliveLbl[0]);
      EXPECT_EQ(b.Heading, 'l');
      EXPECT_EQ(b.StepCount, 1);
      EXPECT_EQ(b.X, 99 + 8);
      EXPECT_EQ(b.Y, kRow + 2);
    }
  };
  rig.host.script = QuitAt(3, [](const MessagePoint& p, ScriptedHost& h) {
    if (p.kind == Point::Reset) h.Press('N');
    if (p.kind == Point::TickEnd && p.tick == 1) h.Press('N');
    if (p.kind == Point::TickEnd && p.tick == 2) {
      h.Press('L');
      h.Press('N');
    }
  });
  rig.Run();
  EXPECT_EQ(checks, 3);
}

// The end-of-tick bullet step comes after the pause and the quit check: a quit taken there
// ends the match before it.
TEST(BulletLoop, BulletsStepThreeTimesATickAndTheLastAfterThePause) {
  Rig rig;
  Prepare(rig, 2, "Med", {});
  std::vector<int> head_x;
  int paused_x = 0;
  rig.host.on_tick_end = [&](const TMatch& m) { head_x.push_back(m.Rider(0).Bullet.X); };
  rig.host.script = FireRightThenTurnDown([&](const MessagePoint& p, ScriptedHost& h) {
    if (p.kind == Point::TickEnd && p.tick == 2) h.Press('P');
    if (p.kind == Point::Paused) {
      paused_x = h.match->Rider(0).Bullet.X;
      h.Press(vk::Esc);  // ends the pause and quits
    }
  });
  int final_x = 0;
  rig.Run([&](const TMatch& m) { final_x = m.Rider(0).Bullet.X; });
  EXPECT_EQ(head_x, (std::vector<int>{107, 110}));
  EXPECT_EQ(paused_x, 112);
  EXPECT_EQ(final_x, 112);
}

// With bullets off a fire request changes nothing on the board.
TEST(BulletLoop, BulletsOffNeverStepABullet) {
  Rig rig;
  Prepare(rig, 2, "Med", {});
  rig.settings.BulletsIndex = 0;
  int ticks = 0;
  rig.host.on_tick_end = [&](const TMatch& m) {
    ++ticks;
    EXPECT_EQ(m.Rider(0).FireRequest, 1);
    EXPECT_FALSE(rig.board.AliveLbl[0]);
    EXPECT_EQ(m.Rider(0).Bullet.StepCount, 0);
    // Rider 1's trail is all there is of its colour.
    int yellow = 0;
    for (int y = TArena::kMapTop; y < m.Arena().ClientHeight(); ++y)
      for (int x = 0; x < m.Arena().ClientWidth(); ++x) yellow += m.Arena().Read(x, y) == clYellow;
    EXPECT_EQ(yellow, m.Tick());
  };
  rig.host.script = QuitAt(5, [](const MessagePoint& p, ScriptedHost& h) {
    if (p.kind == Point::Reset) h.board->BulletLbl[0] = 'n';  // left there, as if by a key
  });
  rig.Run();
  EXPECT_EQ(ticks, 5);
}

}  // namespace
