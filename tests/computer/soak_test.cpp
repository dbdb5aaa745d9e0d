#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "engine/invariants.h"
#include "input/key_table.h"
#include "support/scripted_host.h"

namespace {

using namespace vortelle;
using namespace vortelle::testing;

struct Difficulty {
  const char* name;
  std::array<std::string, 4> text;
  std::array<int, 4> index;
};

struct Strength {
  const char* name;
  int bullets_index;
  const char* text;
};

const std::array<Strength, 4> kStrengths{
    {{"off", 0, "Strong"}, {"weak", 1, "Weak"}, {"med", 1, "Med"}, {"strong", 1, "Strong"}}};

constexpr int kRoundsPerMatch = 16;

// What one match saw, for the checks that need the whole match.
struct Seen {
  int rounds_over = 0;
  int max_ticks = 0;
  bool fire_request = false;
  bool bullet_on_board = false;
};

// The state at a tick's end must make sense: the engine's invariants, and what holds for
// computer riders.
void CheckTick(const TMatch& m, const TControlBoard& board, TInvariantWatch& watch, Seen& seen) {
  const int cw = m.Arena().ClientWidth(), ch = m.Arena().ClientHeight();
  const int tick = m.Tick();
  const char* broken = watch.AfterTick(m, board);
  ASSERT_TRUE(broken == nullptr) << broken << ", round " << m.RoundIndex() + 1 << ", tick " << tick;
  for (int r = 0; r < 4; ++r) {
    // Computer riders never write their fire field; only a strike writes "b" there.
    ASSERT_EQ(board.BulletLbl[std::size_t(r)], 'b') << "rider " << r + 1;
    seen.fire_request = seen.fire_request || m.Rider(r).FireRequest == 1;
    seen.bullet_on_board = seen.bullet_on_board || board.AliveLbl[std::size_t(r)];
  }
  ASSERT_LE(m.CrashCount(), 4);
  // A round that has not ended after this many ticks never will: every tick an uncrashed
  // rider paints a pixel, and only bullets take any away.
  ASSERT_LE(tick, 4 * cw * ch) << "round " << m.RoundIndex() + 1 << " does not end";
}

// Four computer riders play a whole match on the blank arena; every round must end with at
// most one rider left. The first failure ends the match.
void PlayMatch(const Difficulty& d, const Strength& s, int cw, int ch, std::uint32_t clock,
               Seen& seen) {
  SCOPED_TRACE(std::string(d.name) + ", bullets " + s.name + ", " + std::to_string(cw) + "x" +
               std::to_string(ch));
  Rig rig(cw, ch);
  rig.settings.Players = 4;
  rig.settings.Rounds = kRoundsPerMatch;
  rig.settings.BulletsIndex = s.bullets_index;
  rig.settings.StrengthText = s.text;
  rig.settings.KindText = {"Computer", "Computer", "Computer", "Computer"};
  rig.settings.DifficultyText = d.text;
  rig.settings.DifficultyIndex = d.index;
  rig.host.seconds = clock;

  TInvariantWatch watch;
  bool failed = false;
  rig.host.on_tick_end = [&](const TMatch& m) {
    if (failed) return;
    seen.max_ticks = std::max(seen.max_ticks, m.Tick());
    // The clock moves on now and then, as it would at play speed.
    if (m.Tick() % 47 == 0) ++rig.host.seconds;
    CheckTick(m, rig.board, watch, seen);
    if (::testing::Test::HasFatalFailure()) {
      failed = true;
      rig.host.Press(vk::Esc);
    }
  };
  rig.host.on_round_over = [&](const TMatch& m) {
    ++seen.rounds_over;
    watch.AfterRound(m);
    EXPECT_GE(m.CrashCount(), 3);
    rig.host.seconds += 13;  // so that no two rounds start alike
  };
  rig.Run([&](const TMatch& m) {
    if (!failed) {
      EXPECT_EQ(m.RoundIndex(), kRoundsPerMatch);
    }
  });
}

void PrintTo(const Difficulty& d, std::ostream* os) {
  *os << d.name;
}

class Soak : public ::testing::TestWithParam<Difficulty> {};

TEST_P(Soak, FourComputerRidersPlayWholeMatchesAtEveryStrength) {
  std::uint32_t clock = 5000;
  for (const Strength& s : kStrengths) {
    Seen seen;
    for (auto [cw, ch] : {std::pair{200, 160}, std::pair{120, 100}}) {
      PlayMatch(GetParam(), s, cw, ch, clock, seen);
      if (HasFatalFailure()) return;
      clock += 1000;
    }
    EXPECT_EQ(seen.rounds_over, 2 * kRoundsPerMatch) << s.name;
    // The matches did exercise what they are here for.
    EXPECT_TRUE(seen.fire_request) << s.name;
    EXPECT_EQ(seen.bullet_on_board, s.bullets_index == 1) << s.name;
    RecordProperty(std::string("max_ticks_") + s.name, seen.max_ticks);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Difficulties, Soak,
    ::testing::Values(Difficulty{"easy", {"Easy", "Easy", "Easy", "Easy"}, {0, 0, 0, 0}},
                      Difficulty{"medium", {"Medium", "Medium", "Medium", "Medium"}, {1, 1, 1, 1}},
                      Difficulty{"hard", {"Hard", "Hard", "Hard", "Hard"}, {2, 2, 2, 2}},
                      Difficulty{
                          "select", {"Select", "Select", "Select", "Select"}, {-1, -1, -1, -1}},
                      Difficulty{"mixed", {"Easy", "Medium", "Hard", "Select"}, {0, 1, 2, -1}}),
    [](const ::testing::TestParamInfo<Difficulty>& p) { return std::string(p.param.name); });

}  // namespace
