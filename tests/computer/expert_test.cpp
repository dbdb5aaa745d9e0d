#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "computer/drawn_arena.h"
#include "computer/expert.h"
#include "computer/expert_duel.h"
#include "support/scripted_host.h"

namespace {

using namespace vortelle;
using namespace vortelle::testing;

TExpertView ViewOf(TPoint head) {
  TExpertView v;
  v.Tick = 50;
  v.Players = 2;
  v.Heads = {head, TPoint{0, 0}, TPoint{0, 0}, TPoint{0, 0}};
  v.Riding = {true, false, false, false};
  return v;
}

char Steer(TExpert& e, const TArena& a, const TExpertView& v) {
  TRandom random;
  random.Seed(1234);
  std::array<char, 4> preferred{'l', '4', 't', 's'};
  return e.Steer(a, random, 0, v, preferred);
}

constexpr int kDx4[4] = {1, 0, -1, 0};
constexpr int kDy4[4] = {0, 1, 0, -1};

struct Case {
  const char* name;
  std::vector<std::string> rows;
  char want;  // rider 1's letter: l right, k down, j left, i up
};

// Around the head: a solid pixel is never entered while a free one is next to it, and a free
// pixel that leads nowhere loses to one that leads on.
TEST(Expert, TakesTheOnlyWayThatDoesNotEndAtOnce) {
  const std::vector<Case> cases{
      {"only right", {"#######", "###A...", "#######"}, 'l'},
      {"only left", {"#######", "...A###", "#######"}, 'j'},
      {"only down", {"#######", "###A###", "###.###", "###.###"}, 'k'},
      {"only up", {"###.###", "###.###", "###A###", "#######"}, 'i'},
      {"right is a dead end", {"#########", "#...A.###", "#########"}, 'j'},
      {"up is one pixel", {"###.#####", "###A.....", "#########"}, 'l'},
  };
  for (const Case& c : cases) {
    TArena a;
    const TPoint head = DrawArena(a, c.rows);
    TExpert e;
    EXPECT_EQ(Steer(e, a, ViewOf(head)), c.want) << c.name;
  }
}

// At a fork it goes where more pixels lie behind the opening, in every orientation.
TEST(Expert, TakesTheLargerRegionAtAFork) {
  const std::vector<std::string> base{
      "####################",  //
      "#.....#.......######",  //
      "#.....#.......######",  //
      "#.....#.......######",  //
      "#.....A.......######",  //
      "#.....#.......######",  //
      "#.....#.......######",  //
      "####################",
  };
  auto mirrored = [](std::vector<std::string> rows) {
    for (std::string& r : rows) r.assign(r.rbegin(), r.rend());
    return rows;
  };
  auto transposed = [](const std::vector<std::string>& rows) {
    std::vector<std::string> t(rows[0].size(), std::string(rows.size(), '#'));
    for (std::size_t y = 0; y < rows.size(); ++y)
      for (std::size_t x = 0; x < rows[y].size(); ++x) t[x][y] = rows[y][x];
    return t;
  };
  // The head sits in a gap of the wall between a 5-wide room and a 7-wide one.
  const std::vector<Case> cases{
      {"larger on the right", base, 'l'},
      {"larger on the left", mirrored(base), 'j'},
      {"larger below", transposed(base), 'k'},
      {"larger above", transposed(mirrored(base)), 'i'},
  };
  for (const Case& c : cases) {
    TArena a;
    const TPoint head = DrawArena(a, c.rows);
    TExpert e;
    EXPECT_EQ(Steer(e, a, ViewOf(head)), c.want) << c.name;
  }
}

// Two ways into one pocket and a third, tried first, into a larger region: that the last two
// reach each other says nothing about the first, whose room still has to win.
TEST(Expert, WeighsAPocketReachedTwiceAgainstTheWayApart) {
  const std::vector<Case> cases{
      {"pocket left and above", {"#########", "#..######", "#.A.....#", "#########"}, 'l'},
      {"pocket left and below", {"#########", "#.A.....#", "#..######", "#########"}, 'l'},
  };
  for (const Case& c : cases) {
    TArena a;
    const TPoint head = DrawArena(a, c.rows);
    TExpert e;
    EXPECT_EQ(Steer(e, a, ViewOf(head)), c.want) << c.name;
  }
}

// Two dead-end corridors both longer than a first fill: the fill grows until it can tell the
// longer one. Without growing it could not, and the two orientations would not both pass.
TEST(Expert, FillsAgainWhenBothWaysOutgrowTheFirstFill) {
  const std::string row = std::string(60, '.') + "A" + std::string(150, '.');
  const std::vector<Case> cases{
      {"longer on the right", {std::string(211, '#'), row, std::string(211, '#')}, 'l'},
      {"longer on the left",
       {std::string(211, '#'), std::string(row.rbegin(), row.rend()), std::string(211, '#')},
       'j'},
  };
  TExpertTuning small = kExpertTuning;
  small.FillBudget = 20;
  small.FillGrowth = 3;  // 20, 80, 320
  for (const Case& c : cases) {
    TArena a;
    const TPoint head = DrawArena(a, c.rows);
    TExpert e(small);
    EXPECT_EQ(Steer(e, a, ViewOf(head)), c.want) << c.name;
    EXPECT_GT(e.LastWork().FillPixels, 2 * small.FillBudget) << c.name;
  }
}

// Left, a room of 140 pixels that the first fill reaches; right, a lane longer than the first
// fill into a room of 252. Estimated, the lane looks like no more than the fill and the room on
// the left wins; racing the two fills finds the left room runs dry first, unless the race's
// budget runs out before it does. With another rider in the larger room, that room is worth
// less than the smaller one the rider has to itself. Mirrored, the same.
TEST(Expert, RacesTheFillsOfTwoRegionsTooBigForThem) {
  std::vector<std::string> rows(30, std::string(40, '#'));
  for (int y = 1; y <= 14; ++y)
    for (int x = 1; x <= 10; ++x) rows[std::size_t(y)][std::size_t(x)] = '.';
  for (int x = 11; x <= 38; ++x) rows[10][std::size_t(x)] = '.';
  for (int y = 11; y <= 14; ++y) rows[std::size_t(y)][38] = '.';
  for (int y = 15; y <= 28; ++y)
    for (int x = 21; x <= 38; ++x) rows[std::size_t(y)][std::size_t(x)] = '.';
  rows[10][20] = 'A';
  std::vector<std::string> mirrored;
  for (const std::string& r : rows) mirrored.emplace_back(r.rbegin(), r.rend());
  struct RaceCase {
    const char* name;
    int race_budget, shared_pct;
    bool rival;  // another rider rides in the larger room
    char want_plain, want_mirrored;
  };
  const std::vector<RaceCase> cases{
      {"no race: the estimate decides", 0, 50, false, 'j', 'l'},
      {"race too short to settle it", 60, 50, false, 'j', 'l'},
      {"race settles it", 2000, 50, false, 'l', 'j'},
      {"the larger room shared counts half", 2000, 50, true, 'j', 'l'},
      {"the larger room shared counts whole", 2000, 100, true, 'l', 'j'},
  };
  for (const RaceCase& c : cases) {
    TExpertTuning t = kExpertTuning;
    t.FillBudget = 20;
    t.FillGrowth = 0;
    t.RaceBudget = c.race_budget;
    t.RaceSharedPct = c.shared_pct;
    for (const bool mirror : {false, true}) {
      TArena a;
      const TPoint head = DrawArena(a, mirror ? mirrored : rows);
      TExpertView v = ViewOf(head);
      if (c.rival) {
        v.Heads[1] = {mirror ? 39 - 30 : 30, 22};
        v.Riding[1] = true;
      }
      TExpert e(t);
      EXPECT_EQ(Steer(e, a, v), mirror ? c.want_mirrored : c.want_plain)
          << c.name << (mirror ? ", mirrored" : "");
    }
  }
}

// In open ground, a stub of wall two pixels long on the left and a crashed rider's trail on the
// right: hugging the trail wins while it counts as solid; counted as the ground it will be once
// wiped, the stub wins.
TEST(Expert, HugsACrashedRidersTrailOnlyWhenToldTo) {
  std::vector<std::string> rows(30, std::string(30, '.'));
  rows.front() = rows.back() = std::string(30, '#');
  for (std::string& r : rows) r.front() = r.back() = '#';
  rows[14][13] = rows[15][13] = '#';
  rows[15][15] = 'A';
  for (const bool hug_fading : {true, false}) {
    TArena a;
    const TPoint head = DrawArena(a, rows);
    for (int y = 5; y <= 25; ++y) a.Write(17, y, kPlayers[1].Color);
    TExpertView v = ViewOf(head);  // rider 2 takes part and has crashed
    TExpertTuning t = kExpertTuning;
    t.HugFadingTrails = hug_fading;
    TExpert e(t);
    EXPECT_EQ(Steer(e, a, v), hug_fading ? 'l' : 'j') << "hug fading " << hug_fading;
  }
}

// A flying bullet of another rider coming down the row: the way into its path is not taken,
// though without the bullet it is the better way. The room above opens only beside the head (a
// room reached from the row too would be worth filling first, on the way out).
TEST(Expert, StaysOutOfAnIncomingBulletsPath) {
  const std::vector<std::string> rows{
      "##############################",  //
      "#......#######################",  //
      "#......#######################",  //
      "#.....########################",  //
      "#####A.......................#",  //
      "#####.#......................#",  //
      "#####.#......................#",  //
      "##############################",
  };
  for (const bool bullet : {false, true}) {
    TArena a;
    const TPoint head = DrawArena(a, rows);
    // Behind the head (down) is its own trail.
    a.Write(head.X, head.Y + 1, clYellow);
    TExpertView v = ViewOf(head);
    v.BulletsOn = true;
    v.Riding[1] = true;
    v.Heads[1] = {27, 5};
    if (bullet) {
      TExpertView::Bullet& b = v.Bullets[1];
      b.OnBoard = b.Flying = true;
      b.Heading = kPlayers[1].Left;
      b.Head = {head.X + 6, head.Y};
    }
    TExpert e;
    const char got = Steer(e, a, v);
    EXPECT_EQ(got, bullet ? 'i' : 'l') << (bullet ? "bullet" : "no bullet");
  }
}

// The play window made smaller in mid-round leaves heads outside the arena; the search must
// not reach outside its buffers (the sanitizer build shows it) and still answers a heading.
TEST(Expert, HeadsLeftOutsideByASmallerWindow) {
  TArena a(40, 30);
  TExpert e;
  // Just past the last pixel: the first place beyond the buffers.
  TExpertView v = ViewOf({40, 29});
  v.Riding[1] = true;
  v.Heads[1] = {280, 190};
  EXPECT_NE(std::string("ljki").find(Steer(e, a, v)), std::string::npos);
  v.Heads[0] = {39, 29};  // back inside, in a corner
  v.Tick = 51;
  EXPECT_NE(std::string("ji").find(Steer(e, a, v)), std::string::npos);
}

// In an arena big enough that a block step is a long line, the territory search pulls only
// while another head is near. Rider 1 starts beside the bottom wall, where hugging the wall and
// the pull towards the other rider disagree; its first moves are compared with those of an
// Expert without the pull and one that always feels it.
TEST(Expert, PullsTowardsTheTerritoryOnlyNearARivalInABigArena) {
  auto moves = [](const TExpertTuning& t, TPoint rival) {
    TArena a(1600, 1000);
    TExpert e(t);
    TExpertView v = ViewOf({800, 998});
    v.Riding[1] = true;
    v.Heads[1] = rival;
    a.Write(rival.X, rival.Y, clBlue);
    TRandom random;
    random.Seed(99);
    std::array<char, 4> preferred{'l', '4', 't', 's'};
    std::string out;
    for (int k = 0; k < 60; ++k) {
      const TPoint h = v.Heads[0];
      a.Write(h.X, h.Y, clBlue);
      const char c = e.Steer(a, random, 0, v, preferred);
      out += c;
      const TPoint s = StepOf(kPlayers[0], c);
      v.Heads[0] = {h.X + s.X, h.Y + s.Y};
      ++v.Tick;
    }
    return out;
  };
  TExpertTuning no_pull = kExpertTuning;
  no_pull.FightWeight = 0;
  TExpertTuning always = kExpertTuning;
  always.FightRangeArea = 1600 * 1000 + 1;
  const TPoint far{800, 20}, near{800, 998 - kExpertTuning.FightRange / 2};
  ASSERT_NE(moves(always, far), moves(no_pull, far));  // the position tells them apart
  EXPECT_EQ(moves(kExpertTuning, far), moves(no_pull, far));
  EXPECT_EQ(moves(kExpertTuning, near), moves(always, near));
}

// The pixel duel: each of A's ways against B's worst reply. Ways are right, down, left, up.
TEST(ExpertDuel, WeighsEachWayAgainstTheWorstReply) {
  constexpr long kDecided = 1L << 20;  // beyond any count of pixels: a head without a way on
  const std::string open(31, '.');
  std::vector<std::string> field(21, open);
  field[10][12] = 'A';
  field[10][18] = 'B';
  struct DuelCase {
    const char* name;
    std::vector<std::string> rows;
    int better, worse;  // directions: the first scores above the second
    long floor;         // and the first scores above this
  };
  const std::vector<DuelCase> cases{
      // Stepping towards B claims the ground between; stepping back gives it up.
      {"towards the rival", field, 0, 2, LONG_MIN},
      // Up is a one-pixel dead end: whatever B does, A has no way on.
      {"dead end", {"#.#####", "#A....#", "#....B#", "#######"}, 0, 3, -kDecided},
      // B's corridor opens only beside A: A stepping into the opening leaves B no way on.
      {"shuts the rival in",
       {"#########", "#B#######", "#.#######", "#.A.....#", "#.......#", "#########"},
       2,
       0,
       kDecided},
  };
  for (const DuelCase& c : cases) {
    TArena a;
    TPoint rival{};
    const TPoint me = DrawArena(a, c.rows, &rival);
    a.Write(me.X, me.Y, clBlue);
    a.Write(rival.X, rival.Y, clBlue);
    TPixelDuel duel;
    duel.Reserve(20, 4000);
    TPoint ways[4];
    for (int d = 0; d < 4; ++d) ways[d] = {me.X + kDx4[d], me.Y + kDy4[d]};
    std::array<long, 4> score{};
    ASSERT_TRUE(duel.Score(a, me, rival, ways, 4, score)) << c.name;
    EXPECT_GT(score[std::size_t(c.better)], score[std::size_t(c.worse)]) << c.name;
    EXPECT_GT(score[std::size_t(c.better)], c.floor) << c.name;
  }
  // Heads further apart than the square holds: no answer.
  TArena a(100, 20);
  TPixelDuel duel;
  duel.Reserve(20, 4000);
  const TPoint ways[1] = {{6, 10}};
  std::array<long, 4> score{};
  EXPECT_FALSE(duel.Score(a, {5, 10}, {80, 10}, ways, 1, score));
}

TEST(Expert, FiresOnlyAtAHeadLinedUpWithRoomForItsDash) {
  struct FireCase {
    const char* name;
    TPoint other;
    bool other_riding;
    int wall_at;  // pixels ahead of the head, 0 for none
    bool bullets_on;
    int want;
  };
  const std::vector<FireCase> cases{
      {"lined up, clear", {80, 20}, true, 0, true, 1},
      {"lined up behind", {2, 20}, true, 0, true, 0},
      {"in another row", {80, 21}, true, 0, true, 0},
      {"wall close ahead", {80, 20}, true, 6, true, 0},
      {"wall beyond the dash", {80, 20}, true, 20, true, 1},
      {"the other has crashed", {80, 20}, false, 0, true, 0},
      {"bullets off", {80, 20}, true, 0, false, 0},
  };
  for (const FireCase& c : cases) {
    TArena a(100, 40);
    const TPoint head{10, 20};
    if (c.wall_at > 0) a.Write(head.X + c.wall_at, head.Y, clBlue);
    TExpertView v = ViewOf(head);
    v.BulletsOn = c.bullets_on;
    v.Heads[1] = c.other;
    v.Riding[1] = c.other_riding;
    TExpert e;
    EXPECT_EQ(e.Fire(a, 0, v, kPlayers[0].Right), c.want) << c.name;
  }
}

// Whole matches: the same clock gives the same match, move for move, Expert against Expert and
// against the other levels, with bullets flying.
TEST(Expert, SameClockSameMatch) {
  struct Setup {
    const char* name;
    std::array<const char*, 4> text;
    std::array<int, 4> index;
  };
  const std::vector<Setup> setups{
      {"four experts", {"Expert", "Expert", "Expert", "Expert"}, {3, 3, 3, 3}},
      {"expert and the rest", {"Hard", "Expert", "Medium", "Easy"}, {2, 3, 1, 0}},
  };
  for (const Setup& s : setups) {
    std::array<std::vector<TPoint>, 2> paths;
    for (std::vector<TPoint>& path : paths) {
      Rig rig(260, 180, false);
      rig.settings.Players = 4;
      rig.settings.Rounds = 2;
      rig.settings.BulletsIndex = 1;
      rig.settings.StrengthText = "Strong";
      rig.settings.KindText.fill("Computer");
      for (std::size_t r = 0; r < 4; ++r) {
        rig.settings.DifficultyText[r] = s.text[r];
        rig.settings.DifficultyIndex[r] = s.index[r];
      }
      rig.host.seconds = 4242;
      rig.host.on_tick_end = [&](const TMatch& m) {
        for (int r = 0; r < 4; ++r) path.push_back({m.Rider(r).X, m.Rider(r).Y});
      };
      rig.Run();
    }
    EXPECT_GT(paths[0].size(), 400u) << s.name;
    EXPECT_EQ(paths[0], paths[1]) << s.name;
  }
}

}  // namespace
