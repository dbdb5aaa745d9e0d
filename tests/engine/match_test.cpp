#include <gtest/gtest.h>

#include <stdexcept>

#include "computer/reference_orders.h"
#include "support/scripted_host.h"

namespace vortelle {
namespace {

using testing::MessagePoint;
using testing::Point;
using testing::Rig;
using testing::ScriptedHost;

TEST(Match, RoundSetUpBannerWaitsAndPace) {
  Rig rig(200, 160);
  rig.settings.Rounds = 2;
  rig.settings.Speed = 60;
  rig.settings.SpeedRatio = 500;
  std::vector<std::string> banner_captions;
  std::vector<int> banner_lefts;
  rig.host.script = [&](const MessagePoint& p, ScriptedHost&) {
    if (p.kind != Point::Banner) return;
    EXPECT_TRUE(rig.labels.Visible(TPlayLabel::Label5));
    banner_captions.push_back(rig.labels.Caption(TPlayLabel::RoundLbl));
    banner_lefts.push_back(rig.labels.Get(TPlayLabel::RoundLbl).Left);
    EXPECT_EQ(rig.labels.Get(TPlayLabel::Label5).Left, 200 / 2 - 31);
    // Settings hidden for the match; only rider 1 and 2 labels shown in a two-rider match.
    EXPECT_FALSE(rig.host.settings_visible);
    EXPECT_TRUE(rig.labels.Visible(TPlayLabel::ScoreP2Lbl));
    EXPECT_FALSE(rig.labels.Visible(TPlayLabel::Label3));
    EXPECT_FALSE(rig.labels.Visible(TPlayLabel::ScoreP4Lbl));
  };
  bool checked_arena = false;
  rig.host.on_tick_end = [&](const TMatch& m) {
    if (m.Tick() != 1 || checked_arena) return;
    checked_arena = true;
    EXPECT_FALSE(rig.labels.Visible(TPlayLabel::Label5));
    // The blank map's frame, one pixel wide, around the map rectangle.
    for (int x : {5, 100, 193}) {
      EXPECT_EQ(rig.arena.Read(x, 26), clBlue);
      EXPECT_EQ(rig.arena.Read(x, 155), clBlue);
    }
    for (int y : {26, 90, 155}) {
      EXPECT_EQ(rig.arena.Read(5, y), clBlue);
      EXPECT_EQ(rig.arena.Read(193, y), clBlue);
    }
    EXPECT_EQ(rig.arena.Read(6, 27), clBlack);
    EXPECT_EQ(rig.arena.Read(4, 90), clBlack);
    // Riders took one step from their start positions (99, 36) down and (99, 145) up.
    EXPECT_EQ(m.Rider(0).X, 99);
    EXPECT_EQ(m.Rider(0).Y, 37);
    EXPECT_EQ(m.Rider(1).Y, 144);
    EXPECT_EQ(rig.arena.Read(99, 36), clYellow);
    EXPECT_EQ(rig.arena.Read(99, 145), clLime);
    EXPECT_EQ(m.Rider(2).X, 0);
    EXPECT_EQ(m.Rider(3).Y, 0);
  };
  rig.Run();
  EXPECT_TRUE(checked_arena);
  EXPECT_EQ(banner_captions, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(banner_lefts, (std::vector<int>{69 + 62, 69 + 62}));
  EXPECT_EQ(rig.host.sleeps, (std::vector<int>{2000, 2000, 2000, 2000}));
  ASSERT_FALSE(rig.host.pace_waits.empty());
  for (double w : rig.host.pace_waits) EXPECT_DOUBLE_EQ(w, 500.0 / 60.0);
  EXPECT_TRUE(rig.labels.Visible(TPlayLabel::GameOverLbl));
  EXPECT_EQ(rig.labels.Get(TPlayLabel::GameOverLbl).Left, rig.host.play_width / 2 - 57);
}

// The first tick draws one number in 0-139 per rider, in rider order, from the generator seeded
// with the clock; the number picks that rider's preferred heading.
TEST(Match, FirstTickDrawsThePreferredHeadingsFromTheClock) {
  struct Row {
    int remainder;             // the rider's draw modulo 140
    std::array<char, 4> want;  // riders 1 to 4
  };
  const Row rows[] = {
      {0, {'l', '4', 't', 's'}},   {40, {'l', '4', 't', 's'}},  {41, {'k', '8', 'f', 'd'}},
      {70, {'k', '8', 'f', 'd'}},  {71, {'i', '5', 'g', 'w'}},  {100, {'i', '5', 'g', 'w'}},
      {101, {'j', '6', 'h', 'a'}}, {139, {'j', '6', 'h', 'a'}},
  };
  for (const Row& row : rows) {
    for (int rider = 0; rider < 4; ++rider) {
      // A clock second at which this rider's draw leaves the row's remainder.
      std::uint32_t seconds = 1;
      for (;; ++seconds) {
        testing::RefLcg g{seconds};
        for (int r = 0; r < rider; ++r) g.Draw();
        if (g.Draw() % 140 == row.remainder) break;
      }
      SCOPED_TRACE("remainder " + std::to_string(row.remainder) + ", rider " +
                   std::to_string(rider + 1) + ", seconds " + std::to_string(seconds));
      Rig rig;
      rig.settings.Rounds = 1;
      rig.host.seconds = seconds;
      std::array<char, 4> after_first{};
      rig.host.on_tick_end = [&](const TMatch& m) {
        if (m.Tick() == 1) after_first = m.Preferred();
      };
      rig.Run();
      EXPECT_EQ(after_first[std::size_t(rider)], row.want[std::size_t(rider)]);
    }
  }
}

TEST(Match, KeysDuringTheBannerCountKeysBeforeItAreReset) {
  struct Case {
    Point when;
    int expected_x, expected_y;  // rider 1 after tick 1, from (99, 36)
  };
  for (const Case& c : {Case{Point::Banner, 99, 37}, Case{Point::Reset, 100, 36}}) {
    Rig rig;
    rig.settings.Rounds = 1;
    rig.host.script = [&](const MessagePoint& p, ScriptedHost& h) {
      if (p.kind == c.when && p.round == 1) h.Press('L');
    };
    int x = 0, y = 0;
    rig.host.on_tick_end = [&](const TMatch& m) {
      if (m.Tick() == 1) x = m.Rider(0).X, y = m.Rider(0).Y;
    };
    rig.Run();
    EXPECT_EQ(x, c.expected_x);
    EXPECT_EQ(y, c.expected_y);
  }
}

TEST(Match, PauseHoldsTheTickAndAnyKeyResumesWithItsOwnEffect) {
  Rig rig;
  rig.settings.Rounds = 1;
  int paused_points = 0;
  rig.host.script = [&](const MessagePoint& p, ScriptedHost& h) {
    if (p.kind == Point::TickEnd && p.tick == 3) h.Press('P');
    if (p.kind != Point::Paused) return;
    ++paused_points;
    EXPECT_EQ(p.tick, 4);
    EXPECT_TRUE(rig.labels.Visible(TPlayLabel::PauseLbl));
    EXPECT_EQ(rig.labels.Get(TPlayLabel::PauseLbl).Left, h.play_width / 2 - 38);
    // Rider 1 already moved in the paused tick: (99, 36) + 4 down.
    EXPECT_EQ(h.match->Rider(0).Y, 40);
    if (paused_points == 3) h.Press('L');  // resumes and turns rider 1 right
  };
  int x5 = 0;
  rig.host.on_tick_end = [&](const TMatch& m) {
    if (m.Tick() == 4) {
      EXPECT_FALSE(rig.labels.Visible(TPlayLabel::PauseLbl));
    }
    if (m.Tick() == 5) x5 = m.Rider(0).X;
  };
  rig.Run();
  EXPECT_EQ(paused_points, 3);
  EXPECT_EQ(rig.board.PauseLbl, 'o');
  EXPECT_EQ(x5, 100);
}

TEST(Match, QuitAndAbandonEndTheMatchSilently) {
  struct Case {
    const char* name;
    std::function<void(const MessagePoint&, ScriptedHost&)> script;
    int last_tick;
    bool settings_visible;
    char pause_after;
  };
  const Case cases[] = {
      {"Esc at a tick's end",
       [](const MessagePoint& p, ScriptedHost& h) {
         if (p.kind == Point::TickEnd && p.tick == 6) h.Press(vk::Esc);
       },
       7, true, 'z'},
      {"Esc while paused ends the pause and the match in the same tick",
       [](const MessagePoint& p, ScriptedHost& h) {
         if (p.kind == Point::TickEnd && p.tick == 6) h.Press('P');
         if (p.kind == Point::Paused) h.Press(vk::Esc);
       },
       7, true, 'o'},
      {"play window closed",
       [](const MessagePoint& p, ScriptedHost& h) {
         if (p.kind == Point::TickEnd && p.tick == 6) h.play_visible = false;
       },
       6, false, 'z'},
      {"play window closed while paused",
       [](const MessagePoint& p, ScriptedHost& h) {
         if (p.kind == Point::TickEnd && p.tick == 6) h.Press('P');
         if (p.kind == Point::Paused) h.play_visible = false;
       },
       7, false, 'o'},
      {"play window closed during the banner",
       [](const MessagePoint& p, ScriptedHost& h) {
         if (p.kind == Point::Banner) h.play_visible = false;
       },
       1, false, 'z'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.settings.Rounds = 2;
    rig.host.script = c.script;
    int ticks_played = 0;
    rig.host.on_tick_end = [&](const TMatch& m) { ticks_played = m.Tick(); };
    rig.Run([&](const TMatch& m) { EXPECT_EQ(m.Tick(), c.last_tick); });
    EXPECT_LT(ticks_played, c.last_tick + 1);
    EXPECT_FALSE(rig.labels.Visible(TPlayLabel::GameOverLbl));
    EXPECT_EQ(rig.host.settings_visible, c.settings_visible);
    EXPECT_EQ(rig.board.QuitLbl, 'e');
    EXPECT_EQ(rig.board.PauseLbl, c.pause_after);
    // The round never closed: no closing wait after the banner's.
    EXPECT_EQ(rig.host.sleeps.size(), 1u);
  }
}

TEST(Match, GoClearsAPendingQuitButKeepsAPendingPause) {
  Rig rig;
  rig.settings.Rounds = 1;
  rig.board.QuitLbl = 'q';   // Esc pressed on the play window between matches
  rig.board.PauseLbl = 'p';  // P pressed between matches
  int first_pause_tick = 0;
  rig.host.script = [&](const MessagePoint& p, ScriptedHost& h) {
    if (p.kind != Point::Paused) return;
    first_pause_tick = first_pause_tick ? first_pause_tick : p.tick;
    h.Press('K');
  };
  rig.Run();
  EXPECT_EQ(first_pause_tick, 1);
  EXPECT_TRUE(rig.labels.Visible(TPlayLabel::GameOverLbl));  // the match played to its end
  EXPECT_TRUE(rig.host.settings_visible);
}

TEST(Match, OneRiderMatchIsARunForSurvivalPerRound) {
  Rig rig(200, 160);
  rig.settings.Players = 1;
  rig.settings.Rounds = 3;
  std::vector<int> crash_ticks;
  std::vector<std::string> label_during_banner;
  rig.host.on_round_over = [&](const TMatch& m) {
    crash_ticks.push_back(m.Tick());
    EXPECT_EQ(m.Winner(), 0);
    EXPECT_TRUE(rig.labels.Visible(TPlayLabel::GameOverLbl));
    EXPECT_FALSE(rig.labels.Visible(TPlayLabel::WinLbl));
    EXPECT_EQ(m.Rider(0).Crashed, 0);
    EXPECT_EQ(m.CrashCount(), 0);
  };
  rig.host.script = [&](const MessagePoint& p, ScriptedHost& h) {
    if (p.kind != Point::Banner) return;
    label_during_banner.push_back(rig.labels.Caption(TPlayLabel::ScoreP1Lbl));
    EXPECT_FALSE(rig.labels.Visible(TPlayLabel::GameOverLbl));
    if (p.round > 1) {
      EXPECT_EQ(h.match->Rider(0).Score, 0.0f);
    }
  };
  rig.Run([&](const TMatch& m) { EXPECT_EQ(m.Rider(0).Score, 0.0f); });
  // Straight down from y 36 to the frame at y 155: 118 moves, the crash in tick 119.
  EXPECT_EQ(crash_ticks, (std::vector<int>{119, 119, 119}));
  // 119 ticks of 0.02 show 2 until the next round's first tick.
  EXPECT_EQ(label_during_banner, (std::vector<std::string>{"0", "2", "2"}));
  EXPECT_TRUE(rig.labels.Visible(TPlayLabel::GameOverLbl));
  EXPECT_TRUE(rig.host.settings_visible);
  EXPECT_EQ(rig.host.sleeps.size(), 6u);
}

// Each happening reaches the host once, in the tick it happens in. The tick of a banner is the
// match's count before the round resets it.
TEST(Match, ReportsWhatHappensToTheHost) {
  using E = TMatchEvent;
  using testing::ReportedEvent;
  struct Case {
    const char* name;
    int players, rounds;
    bool bullets;
    ScriptedHost::Script script;
    std::vector<ReportedEvent> expected;
  };
  const std::vector<Case> cases{
      // Straight down into the frame, every round.
      {"one rider",
       1,
       2,
       false,
       {},
       {{E::RoundBanner, -1, 1, 0},
        {E::Crash, 0, 1, 119},
        {E::GameOver, -1, 1, 119},
        {E::RoundBanner, -1, 2, 119},
        {E::Crash, 0, 2, 119},
        {E::GameOver, -1, 2, 119},
        {E::GameOver, -1, 2, 119}}},
      // Head on in column 99: rider 2 runs into rider 1's trail first.
      {"head on",
       2,
       1,
       false,
       {},
       {{E::RoundBanner, -1, 1, 0},
        {E::Crash, 1, 1, 55},
        {E::RoundWon, 0, 1, 55},
        {E::GameOver, -1, 1, 55}}},
      // Rider 1 right along row 36, rider 2 left along row 145: both meet the frame in tick 94.
      {"both crash",
       2,
       1,
       false,
       [](const MessagePoint& p, ScriptedHost& h) {
         if (p.kind != Point::Reset) return;
         h.Press('L');
         h.Press(vk::Numpad4);
       },
       {{E::RoundBanner, -1, 1, 0},
        {E::Crash, 0, 1, 94},
        {E::Crash, 1, 1, 94},
        {E::AllLost, -1, 1, 94},
        {E::GameOver, -1, 1, 94}}},
      // Fired right in tick 1 at a wall at x 110 (Weak): the bullet strikes in tick 2, when
      // the pixel two ahead of its head is the wall. The loop's count then flies it once more
      // in that tick into the same wall: one strike, not two.
      {"bullet",
       1,
       1,
       true,
       [](const MessagePoint& p, ScriptedHost& h) {
         if (p.kind == Point::Reset) {
           h.Press('L');
           h.Press('N');
         }
         if (p.kind == Point::TickEnd && p.tick == 1) h.Press('K');
       },
       {{E::RoundBanner, -1, 1, 0},
        {E::BulletLaunch, 0, 1, 1},
        {E::BulletStrike, 0, 1, 2},
        {E::Crash, 0, 1, 120},
        {E::GameOver, -1, 1, 120},
        {E::GameOver, -1, 1, 120}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(200, 160);
    rig.settings.Players = c.players;
    rig.settings.Rounds = c.rounds;
    if (c.bullets) {
      rig.settings.BulletsIndex = 1;
      rig.host.place_map = [](TArena& a, const TMatchSettings&) {
        for (int y = 30; y <= 42; ++y)
          a.WriteMapPixel(110 - TArena::kMapLeft, y - TArena::kMapTop, clRed);
      };
    }
    rig.host.script = c.script;
    rig.Run();
    EXPECT_EQ(rig.host.events, c.expected);
  }
}

TEST(Match, AMapThatCannotBeLoadedEndsTheMatchWithItsMessage) {
  Rig rig;
  rig.host.place_map = [](TArena&, const TMatchSettings&) {
    throw std::runtime_error("Bitmap image is not valid");
  };
  EXPECT_THROW(rig.Run(), std::runtime_error);
  EXPECT_FALSE(rig.host.settings_visible);
}

}  // namespace
}  // namespace vortelle
