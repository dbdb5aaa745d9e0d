#include <gtest/gtest.h>

#include "engine/scoring.h"
#include "support/scripted_host.h"

namespace vortelle {
namespace {

using testing::MessagePoint;
using testing::Point;
using testing::Rig;

TEST(Scoring, SingleFloatSumsFallBehindTheTickCount) {
  struct Row {
    int ticks;
    float score;
    int shown;
    float with_bonus;
    int shown_with_bonus;
  };
  const Row rows[] = {
      {50, 0.99999964f, 0, 11.0f, 11},       {51, 1.0199996f, 1, 11.0199995f, 11},
      {100, 1.9999987f, 1, 11.999999f, 11},  {101, 2.0199988f, 2, 12.0199986f, 12},
      {150, 2.9999979f, 2, 12.999998f, 12},  {250, 4.9999962f, 4, 14.999996f, 14},
      {500, 10.000039f, 10, 20.000038f, 20}, {1000, 20.000267f, 20, 30.000267f, 30},
  };
  float score = 0.0f;
  int ticks = 0;
  for (const Row& row : rows) {
    while (ticks < row.ticks) {
      score = AddPoints(score, kSurvivalPoints);
      ++ticks;
    }
    SCOPED_TRACE(row.ticks);
    EXPECT_FLOAT_EQ(score, row.score);
    EXPECT_EQ(ShownScore(score), row.shown);
    const float bonus = AddPoints(score, kWinnerBonus);
    EXPECT_FLOAT_EQ(bonus, row.with_bonus);
    EXPECT_EQ(ShownScore(bonus), row.shown_with_bonus);
  }
}

// Rider 1 (heading down) and rider 2 (heading up) start in one column of a 200-wide arena;
// the arena's height decides whether their heads meet on neighbouring pixels or on one pixel.
TEST(Scoring, HeadOnMeetingDecidesTheRoundByStepOrder) {
  struct Case {
    int ch;
    int end_tick;
    int winner;
    const char* win_caption;
    TColor color;
  };
  const Case cases[] = {
      // Neighbouring heads: rider 1 steps onto rider 2's unpainted head and survives; rider 2
      // then steps onto rider 1's fresh trail pixel.
      {160, 55, 1, "Player 1 Wins", clYellow},
      // The same pixel: both survive that tick and crash into each other's trail the next.
      {161, 56, 0, "You All Lost!", clWhite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ch);
    Rig rig(200, c.ch);
    rig.settings.Rounds = 1;
    int winner = -1, ticks = 0;
    bool win_shown = false;
    rig.host.on_round_over = [&](const TMatch& m) {
      winner = m.Winner();
      ticks = m.Tick();
      win_shown =
          rig.labels.Visible(TPlayLabel::WinLbl) && rig.labels.Visible(TPlayLabel::BonusLbl);
    };
    rig.Run([&](const TMatch& m) {
      float expected = 0.0f;
      for (int t = 0; t < c.end_tick; ++t) expected = AddPoints(expected, kSurvivalPoints);
      EXPECT_FLOAT_EQ(m.Rider(1).Score, expected);
      EXPECT_FLOAT_EQ(m.Rider(0).Score, c.winner == 1 ? AddPoints(expected, 10.0) : expected);
    });
    EXPECT_EQ(ticks, c.end_tick);
    EXPECT_EQ(winner, c.winner);
    EXPECT_TRUE(win_shown);
    EXPECT_EQ(rig.labels.Caption(TPlayLabel::WinLbl), c.win_caption);
    EXPECT_EQ(rig.labels.Get(TPlayLabel::WinLbl).Color, c.color);
    EXPECT_EQ(rig.labels.Get(TPlayLabel::BonusLbl).Color, c.color);
    EXPECT_EQ(rig.labels.Caption(TPlayLabel::BonusLbl),
              c.winner ? "Bonus: 10 Points!" : "No Bonus Points!");
    EXPECT_EQ(rig.labels.Get(TPlayLabel::WinLbl).Left, rig.host.play_width / 2 - 57);
    EXPECT_EQ(rig.labels.Get(TPlayLabel::BonusLbl).Left, rig.host.play_width / 2 - 72);
    // The outcome labels go after the closing wait; the match ends with "Game Over!".
    EXPECT_FALSE(rig.labels.Visible(TPlayLabel::WinLbl));
    EXPECT_TRUE(rig.labels.Visible(TPlayLabel::GameOverLbl));
    EXPECT_TRUE(rig.host.settings_visible);
  }
  // On the shared pixel the higher-numbered rider paints last.
  Rig rig(200, 161);
  rig.settings.Rounds = 1;
  rig.host.on_round_over = [&](const TMatch&) { EXPECT_EQ(rig.arena.Read(99, 91), clLime); };
  rig.Run();
}

// Crashes are scripted by reversing a rider: the reversed rider steps onto its own trail.
struct Reversal {
  int tick;  // the tick in which the rider crashes (>= 2)
  int key;
};

void ScriptReversals(Rig& rig, std::vector<Reversal> reversals) {
  rig.host.script = [reversals](const MessagePoint& p, testing::ScriptedHost& h) {
    if (p.kind != Point::TickEnd) return;
    for (const Reversal& r : reversals)
      if (p.tick == r.tick - 1) h.Press(r.key);
  };
}

TEST(Scoring, OutcomeRules) {
  struct Case {
    const char* name;
    int players;
    std::vector<Reversal> reversals;
    int end_tick;
    int winner;
    const char* caption;
    TColor color;
  };
  const Case cases[] = {
      {"two riders, rider 2 crashes", 2, {{7, vk::Numpad5}}, 7, 1, "Player 1 Wins", clYellow},
      {"two riders, same tick", 2, {{7, 'I'}, {7, vk::Numpad5}}, 7, 0, "You All Lost!", clWhite},
      {"three riders, second and third in one tick",
       3,
       {{5, 'I'}, {10, vk::Numpad5}, {10, vk::Right}},
       10,
       0,
       "You All Lost!",
       clWhite},
      {"three riders, rider 1 left",
       3,
       {{5, vk::Right}, {9, vk::Numpad5}},
       9,
       1,
       "Player 1 Wins",
       clYellow},
      {"four riders, rider 4 left",
       4,
       {{3, 'I'}, {4, vk::Numpad5}, {6, vk::Right}},
       6,
       4,
       "Player 4 Wins",
       clAqua},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.settings.Players = c.players;
    rig.settings.Rounds = 1;
    ScriptReversals(rig, c.reversals);
    int winner = -1, ticks = 0;
    std::array<float, 4> scores{};
    rig.host.on_round_over = [&](const TMatch& m) {
      winner = m.Winner();
      ticks = m.Tick();
      for (int r = 0; r < 4; ++r) scores[std::size_t(r)] = m.Rider(r).Score;
    };
    rig.Run();
    EXPECT_EQ(ticks, c.end_tick);
    EXPECT_EQ(winner, c.winner);
    EXPECT_EQ(rig.labels.Caption(TPlayLabel::WinLbl), c.caption);
    EXPECT_EQ(rig.labels.Get(TPlayLabel::WinLbl).Color, c.color);
    // Only the winner has more than a point a tick; riders not in the match have nothing.
    for (int r = 0; r < 4; ++r) {
      if (r >= c.players)
        EXPECT_EQ(scores[std::size_t(r)], 0.0f);
      else if (r + 1 == c.winner)
        EXPECT_GT(scores[std::size_t(r)], 10.0f);
      else
        EXPECT_LT(scores[std::size_t(r)], 1.0f);
    }
  }
}

TEST(Scoring, ScoresAddUpOverRoundsAndLabelsFollowEveryTick) {
  Rig rig;
  rig.settings.Rounds = 3;
  ScriptReversals(rig, {{40, vk::Numpad5}});  // rider 2 crashes at tick 40 of every round
  std::vector<std::string> shown_at_tick_end;
  rig.host.on_tick_end = [&](const TMatch& m) {
    if (m.Tick() == 30) shown_at_tick_end.push_back(rig.labels.Caption(TPlayLabel::ScoreP1Lbl));
  };
  rig.Run([&](const TMatch& m) {
    float expected1 = 0.0f, expected2 = 0.0f;
    for (int round = 0; round < 3; ++round) {
      for (int t = 0; t < 40; ++t) {
        expected1 = AddPoints(expected1, kSurvivalPoints);
        expected2 = AddPoints(expected2, kSurvivalPoints);
      }
      expected1 = AddPoints(expected1, 10.0);
    }
    EXPECT_FLOAT_EQ(m.Rider(0).Score, expected1);
    EXPECT_FLOAT_EQ(m.Rider(1).Score, expected2);
    EXPECT_EQ(rig.labels.Caption(TPlayLabel::ScoreP1Lbl), std::to_string(ShownScore(expected1)));
  });
  // 30 ticks alive show 0; then 10.8 + 0.6 shows 11; then 21.6 + 0.6 shows 22.
  EXPECT_EQ(shown_at_tick_end, (std::vector<std::string>{"0", "11", "22"}));
}

}  // namespace
}  // namespace vortelle
