/*
 * Checks the rules that the facts of a match must obey at the end of a tick, first on facts made
 * by hand and then on a scripted match. For the table, Sound builds a state that breaks no rule, a
 * row's change alters a fresh copy, and Broken turns the checker's answer into text to compare.
 * The scripted match takes its facts in the tick-end callback and compares them with the match and
 * the board, so the plain facts are tied to their real source.
 */
#include "engine/invariants.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/scripted_host.h"

namespace vortelle {
namespace {

// Three riders in a 100 x 80 arena, nothing wrong: rider 1's bullet flies, rider 4 sits out.
TTickFacts Sound() {
  TTickFacts f;
  f.Players = 3;
  f.Width = 100;
  f.Height = 80;
  f.BulletsOn = true;
  f.Riders[0].X = 49, f.Riders[0].Y = 40;
  // These two heads sit in opposite corners, on the last row, 79, and the last column, 99, so a
  // change of one step in the table is enough to leave the arena.
  f.Riders[1].X = 0, f.Riders[1].Y = 79;
  f.Riders[2].X = 99, f.Riders[2].Y = 0;
  for (int r = 0; r < 3; ++r) f.Riders[std::size_t(r)].Score = 0.5f;
  f.BulletOnBoard[0] = true;
  f.Riders[0].Bullet.StepCount = 2;
  return f;
}

std::string Broken(const TTickFacts& f) {
  const char* what = BrokenTickInvariant(f);
  // A null answer means that no rule is broken; it becomes an empty string here, since a
  // std::string must not be built from null.
  return what ? what : "";
}

TEST(TickInvariants, EachBrokenFactIsNamed) {
  struct Case {
    const char* name;
    std::function<void(TTickFacts&)> change;
    std::string broken;  // empty: all hold
  };
  const std::string outside = "live head outside the arena";
  const std::string wandered = "crashed head wandered off";
  const std::string idle = "a rider not in the match moved, scored, crashed or fired";
  const std::string count = "crash count differs from the crashed riders";
  const Case cases[] = {
      {"nothing changed", [](TTickFacts&) {}, ""},
      {"live head one past the right edge", [](TTickFacts& f) { f.Riders[2].X = 100; }, outside},
      {"live head one past the bottom", [](TTickFacts& f) { f.Riders[1].Y = 80; }, outside},
      {"live head left of the arena", [](TTickFacts& f) { f.Riders[1].X = -1; }, outside},
      {"live head above the arena", [](TTickFacts& f) { f.Riders[2].Y = -1; }, outside},
      {"crashed head two outside, counted",
       [](TTickFacts& f) {
         // The last row is 79, so 81 is two beyond it, as -2 is two beyond column 0: still allowed
         // for a crashed head. The crash is counted too, so that the count rule has nothing to
         // report.
         f.Riders[0].Crashed = 1, f.Riders[0].X = -2, f.Riders[0].Y = 81;
         f.CrashCount = 1;
       },
       ""},
      {"crashed head three outside",
       [](TTickFacts& f) {
         f.Riders[0].Crashed = 1, f.Riders[0].X = -3;
         f.CrashCount = 1;
       },
       wandered},
      {"crashed head two past the right edge",
       [](TTickFacts& f) {
         // 102 is three beyond the last column, 99, and so mirrors the -3 above.
         f.Riders[0].Crashed = 1, f.Riders[0].X = 102;
         f.CrashCount = 1;
       },
       wandered},
      {"crashed flag 2",
       [](TTickFacts& f) {
         f.Riders[1].Crashed = 2;
         // A count of 2 agrees with the sum of the flags, which leaves the flag's own value as the
         // complaint.
         f.CrashCount = 2;
       },
       "crashed flag neither 0 nor 1"},
      {"a crash not counted", [](TTickFacts& f) { f.Riders[1].Crashed = 1; }, count},
      {"a crash counted twice",
       [](TTickFacts& f) {
         f.Riders[1].Crashed = 1;
         f.CrashCount = 2;
       },
       count},
      {"a count without a crash", [](TTickFacts& f) { f.CrashCount = 1; }, count},
      {"rider 4 moved", [](TTickFacts& f) { f.Riders[3].Y = 1; }, idle},
      {"rider 4 scored", [](TTickFacts& f) { f.Riders[3].Score = 0.02f; }, idle},
      {"rider 4 crashed",
       [](TTickFacts& f) {
         f.Riders[3].Crashed = 1;
         f.CrashCount = 1;
       },
       idle},
      {"rider 4 fired", [](TTickFacts& f) { f.BulletOnBoard[3] = true; }, idle},
      {"a lone rider's match: rider 2 moved",
       [](TTickFacts& f) {
         f.Players = 1;
         // Clears the third rider, who is now out of the match as well; that leaves the second,
         // with its position and score, as the offender.
         f.Riders[2] = {};
       },
       idle},
      {"a bullet with bullets off", [](TTickFacts& f) { f.BulletsOn = false; },
       "a bullet on the board with bullets off"},
      {"cooling down past 3",
       [](TTickFacts& f) {
         f.Riders[0].Bullet.StepCount = 0;
         f.Riders[0].Bullet.Cooldown = 4;
       },
       "bullet cooldown out of range"},
      {"on the board, neither flying nor cooling",
       [](TTickFacts& f) { f.Riders[0].Bullet.StepCount = 0; },
       "bullet on the board neither flying nor cooling"},
      {"off the board with steps left", [](TTickFacts& f) { f.Riders[1].Bullet.StepCount = 3; },
       "bullet off the board but not ready to fire"},
      {"off the board still cooling", [](TTickFacts& f) { f.Riders[2].Bullet.Cooldown = 1; },
       "bullet off the board but not ready to fire"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTickFacts f = Sound();
    c.change(f);
    EXPECT_EQ(Broken(f), c.broken);
  }
}

// The facts are read off the match as it stands at a tick's end.
TEST(TickInvariants, FactsAreTheMatchsOwn) {
  testing::Rig rig(120, 100);
  rig.settings.Players = 3;
  rig.settings.Rounds = 1;
  rig.settings.BulletsIndex = 1;
  rig.host.script = [](const testing::MessagePoint& p, testing::ScriptedHost& h) {
    if (p.kind == testing::Point::TickEnd && p.tick == 3) h.Press('N');        // rider 1 fires
    if (p.kind == testing::Point::TickEnd && p.tick == 5) h.Press(vk::Right);  // rider 3 reverses
  };
  int checked = 0;
  rig.host.on_tick_end = [&](const TMatch& m) {
    const TTickFacts f = FactsOf(m, rig.board);
    EXPECT_EQ(Broken(f), "") << "tick " << m.Tick();
    EXPECT_EQ(f.Players, 3);
    EXPECT_EQ(f.Width, 120);
    EXPECT_EQ(f.Height, 100);
    EXPECT_TRUE(f.BulletsOn);
    EXPECT_EQ(f.CrashCount, m.CrashCount());
    EXPECT_EQ(f.BulletOnBoard, rig.board.AliveLbl);
    for (int r = 0; r < 4; ++r) {
      EXPECT_EQ(f.Riders[std::size_t(r)].X, m.Rider(r).X);
      EXPECT_EQ(f.Riders[std::size_t(r)].Y, m.Rider(r).Y);
      EXPECT_EQ(f.Riders[std::size_t(r)].Bullet.StepCount, m.Rider(r).Bullet.StepCount);
    }
    // The arrow pressed at the end of tick 5 takes effect in tick 6, where the crash must show;
    // the shot from the end of tick 3 is still on the board.
    if (m.Tick() == 6) {
      EXPECT_TRUE(f.BulletOnBoard[0]);
      EXPECT_EQ(f.CrashCount, 1);
      EXPECT_EQ(f.Riders[2].Crashed, 1);
      ++checked;
    }
  };
  rig.Run();
  // Without this the test would pass even if the match ended before tick 6 and the checks for that
  // tick never ran.
  EXPECT_EQ(checked, 1);
}

}  // namespace
}  // namespace vortelle
