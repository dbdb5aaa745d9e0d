#include <gtest/gtest.h>

#include "engine/labels.h"
#include "input/control_board.h"
#include "sim/sim_host.h"
#include "sim/sim_options.h"

namespace vortelle::sim {
namespace {

TEST(SimClock, WaitsAdvanceItAndTheReseedTakesWholeSeconds) {
  TSimHost host(5, 100, nullptr);
  EXPECT_EQ(host.CalendarSeconds(), 5u);
  host.PaceWait(999.9);
  EXPECT_EQ(host.CalendarSeconds(), 5u);
  host.PaceWait(0.2);
  EXPECT_EQ(host.CalendarSeconds(), 6u);
  host.PaceWait(-4000.0);  // a negative speed ratio waits not at all
  host.PaceWait(0.0);
  EXPECT_DOUBLE_EQ(host.ClockMs(), 5000.0 + 999.9 + 0.2);
  host.Sleep(2000);
  EXPECT_EQ(host.CalendarSeconds(), 8u);

  TSimHost late(4294967295u, 100, nullptr);  // the last second a 32-bit clock holds
  EXPECT_EQ(late.CalendarSeconds(), 4294967295u);
  late.Sleep(2000);
  EXPECT_EQ(late.CalendarSeconds(), 1u);
}

// A whole match advances the clock by the two round waits and every tick's pace, nothing else.
TEST(SimClock, AMatchAdvancesItByItsWaitsOnly) {
  for (int ratio : {500, 0, -300}) {
    TSimOptions o = DefaultSimOptions();
    o.Settings.Rounds = 3;
    o.Settings.SpeedRatio = ratio;
    o.Settings.BulletsIndex = 1;
    TArena arena(160, 120);
    TPlayLabels labels(arena, nullptr);
    TControlBoard board;
    TSimHost host(1000, 160, nullptr);
    TMatch match(host, arena, labels, board, o.Settings);
    match.Run();
    const TSimTotals& t = host.Totals();
    ASSERT_EQ(t.Rounds, 3);
    ASSERT_GT(t.Ticks, 0);
    const double pace = ratio > 0 ? 500.0 / 60.0 : 0.0;
    EXPECT_NEAR(host.ClockMs(), 1000.0 * 1000.0 + 3 * 4000.0 + double(t.Ticks) * pace, 1e-3)
        << ratio;
  }
}

TEST(SimTrace, HashIsFnv1aOverPixelsRowByRowLittleEndian) {
  EXPECT_EQ(ArenaHash(TArena(0, 0)), 0xcbf29ce484222325ull);  // nothing hashed: the basis
  TArena arena(2, 2);
  arena.Write(0, 0, 0x01020304);
  arena.Write(1, 0, 0x00FFFF00);
  arena.Write(0, 1, 0xFF0000);
  // Reference values from an independent FNV-1a 64 over the bytes 04 03 02 01 00 ff ff 00 ...
  EXPECT_EQ(ArenaHash(arena), 0x058263d29d331ce0ull);
  arena.Write(1, 0, 0xFF0000);
  arena.Write(0, 1, 0x00FFFF00);  // the same pixels, rows swapped
  EXPECT_EQ(ArenaHash(arena), 0xe86b4b3160058d34ull);
}

TEST(SimTrace, RoundLineFormat) {
  const float tick = float(0.0 + 0.02);
  const float winner = float(double(tick) + 10.0);
  EXPECT_EQ(FormatRoundLine(3, 1, 2, {tick, winner, 0.0f, 1234567.0f}, 0xabcdull),
            "round 3 ticks 1 winner 2 scores 0.0199999996 10.0200005 0 1234567 arena "
            "000000000000abcd");
  EXPECT_EQ(
      FormatRoundLine(999999, 123456789, 0, {-0.5f, 1e-10f, 3e9f, 0.1f}, 0xffffffffffffffffull),
      "round 999999 ticks 123456789 winner 0 scores -0.5 1.00000001e-10 3e+09 "
      "0.100000001 arena ffffffffffffffff");
}

}  // namespace
}  // namespace vortelle::sim
