#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bullets/bullet.h"
#include "engine/players.h"

namespace {

using namespace vortelle;

// The four ways a bullet can fly, by the letter it was aimed with.
struct Way {
  char rel;  // R, D, L, U
  TPoint d;
};
const std::vector<Way> kWays{{'R', {1, 0}}, {'D', {0, 1}}, {'L', {-1, 0}}, {'U', {0, -1}}};

char LetterOf(int rider, char rel) {
  const TPlayerConst& p = kPlayers[std::size_t(rider)];
  switch (rel) {
    case 'R':
      return p.Right;
    case 'D':
      return p.Down;
    case 'L':
      return p.Left;
    default:
      return p.Up;
  }
}

const char* Name(TStrength s) {
  return s == TStrength::Weak ? "Weak" : s == TStrength::Med ? "Med" : "Strong";
}

// A square arena with the bullet aimed from its centre, and the loop's part in a launch.
struct Shot {
  static constexpr int kSize = 61, kC = 30;
  TArena arena{kSize, kSize};
  TControlBoard board;
  TBulletState b;
  int rider;
  TPoint d;
  TStrength strength;

  Shot(int rider_, const Way& way, TStrength s) : rider(rider_), d(way.d), strength(s) {
    board.AliveLbl.fill(false);
    board.BulletLbl[std::size_t(rider)] = kPlayers[std::size_t(rider)].Fire;
    b.Heading = LetterOf(rider, way.rel);
    b.X = kC;
    b.Y = kC;
  }
  TPoint At(int k) const { return {kC + k * d.X, kC + k * d.Y}; }
  TColor Get(int k) const { return arena.Read(kC + k * d.X, kC + k * d.Y); }
  void Put(int k, TColor c) { arena.Write(kC + k * d.X, kC + k * d.Y, c); }
  bool Alive() const { return board.AliveLbl[std::size_t(rider)]; }
  TColor Colour() const { return kPlayers[std::size_t(rider)].Color; }
  TBulletResult Step() { return BulletStep(rider, b, arena, board, strength); }
  // The launch is made in the call after the rider's turn; the loop then counts the step,
  // except after a refused launch.
  TBulletResult Launch() {
    const TBulletResult res = Step();
    if (res != TBulletResult::Refused) ++b.StepCount;
    return res;
  }
  // Steps at the start and end of ticks until the bullet strikes; the number of steps.
  int FlyToStrike() {
    int n = 0;
    while (b.StepCount != 0 && n < 200) {
      Step();
      ++n;
    }
    return n;
  }
  std::vector<TColor> Snapshot() const {
    return std::vector<TColor>(arena.Shown(), arena.Shown() + kSize * kSize);
  }
};

// A Weak launch looks 1 to 8 pixels ahead of the aiming point and is refused at the first
// pixel that is not black; anything further does not matter.
TEST(BulletStep, WeakLaunchIsRefusedWithinEightPixels) {
  for (int rider = 0; rider < 4; ++rider)
    for (const Way& way : kWays)
      for (int dist = 1; dist <= 9; ++dist)
        for (TColor obstacle : {clRed, clBlue, TColor(0x000001)}) {
          SCOPED_TRACE("rider " + std::to_string(rider + 1) + " heading " + way.rel + " dist " +
                       std::to_string(dist) + " colour " + std::to_string(obstacle));
          Shot s(rider, way, TStrength::Weak);
          s.Put(dist, obstacle);
          const std::vector<TColor> before = s.Snapshot();
          const TBulletResult res = s.Step();
          if (dist <= 8) {
            EXPECT_EQ(res, TBulletResult::Refused);
            EXPECT_EQ(s.board.BulletLbl[std::size_t(rider)], 'b');
            EXPECT_FALSE(s.Alive());
            EXPECT_EQ(s.b.X, Shot::kC);
            EXPECT_EQ(s.b.Y, Shot::kC);
            EXPECT_EQ(s.b.StepCount, 0);
            EXPECT_EQ(s.b.Cooldown, 0);
            EXPECT_EQ(s.Snapshot(), before) << "a refused launch draws nothing";
          } else {
            EXPECT_EQ(res, TBulletResult::Stepped);
            EXPECT_TRUE(s.Alive());
            EXPECT_EQ(s.b.X, s.At(7).X);
            EXPECT_EQ(s.b.Y, s.At(7).Y);
          }
        }
}

// Near the edge of the client area the outside reads as solid.
TEST(BulletStep, WeakLaunchTowardsTheEdgeIsRefused) {
  Shot s(0, kWays[0], TStrength::Weak);
  s.b.X = Shot::kSize - 8;  // 8 ahead is the first pixel outside
  EXPECT_EQ(s.Step(), TBulletResult::Refused);
  s.b.X = Shot::kSize - 9;
  EXPECT_EQ(s.Step(), TBulletResult::Stepped);
}

// Med and Strong paint the dash 3 to 6 ahead whatever lies there, the frame included, and
// put the head 7 ahead. Next to the frame this leaves a gap in it once the dash has passed.
TEST(BulletStep, MedAndStrongLaunchPaintsWithoutLooking) {
  for (TStrength strength : {TStrength::Med, TStrength::Strong})
    for (int rider = 0; rider < 4; ++rider)
      for (const Way& way : kWays) {
        SCOPED_TRACE(std::string(Name(strength)) + " rider " + std::to_string(rider + 1) +
                     " heading " + way.rel);
        Shot s(rider, way, strength);
        s.Put(1, clRed);
        s.Put(4, clBlue);
        s.Put(5, clLime);
        EXPECT_EQ(s.Launch(), TBulletResult::Stepped);
        EXPECT_TRUE(s.Alive());
        EXPECT_EQ(s.Get(1), clRed);
        EXPECT_EQ(s.Get(2), clBlack);
        for (int k = 3; k <= 6; ++k) EXPECT_EQ(s.Get(k), s.Colour()) << k;
        EXPECT_EQ(s.Get(7), clBlack);
        EXPECT_EQ((TPoint{s.b.X, s.b.Y}), s.At(7));
        EXPECT_EQ(s.board.BulletLbl[std::size_t(rider)], kPlayers[std::size_t(rider)].Fire);
        // As the dash moves on its tail turns black, so the frame pixel it covered is gone.
        for (int i = 0; i < 3; ++i) s.Step();
        EXPECT_EQ(s.Get(4), clBlack);
        EXPECT_EQ(s.Get(5), s.Colour());
      }
}

// What the first flight step after a launch meets. The head's own pixel is painted before
// anything is tested, so a one-pixel trail right under the head is flown through (and cut
// when the dash has passed); a solid pixel one further, or a thicker wall, is struck.
TEST(BulletStep, FirstFlightStepAfterALaunch) {
  struct Case {
    const char* name;
    std::vector<int> solid;  // steps from the aiming point
    bool strikes;
  };
  const std::vector<Case> cases{{"solid 8 ahead", {8}, true},
                                {"wall from 7 ahead", {7, 8, 9}, true},
                                {"one-pixel trail 7 ahead", {7}, false}};
  for (TStrength strength : {TStrength::Med, TStrength::Strong})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(Name(strength)) + ", " + c.name);
      Shot s(2, kWays[1], strength);
      for (int k : c.solid) s.Put(k, clLime);
      s.Launch();
      s.Step();
      if (c.strikes) {
        EXPECT_EQ(s.b.StepCount, 0);
        EXPECT_EQ(s.b.Cooldown, 1);
        EXPECT_EQ((TPoint{s.b.X, s.b.Y}), s.At(8));
        EXPECT_EQ(s.board.BulletLbl[2], 'b');
      } else {
        EXPECT_NE(s.b.StepCount, 0);
        EXPECT_EQ(s.Get(7), s.Colour());
        for (int i = 0; i < 5; ++i) s.Step();
        EXPECT_EQ(s.Get(7), clBlack);
        EXPECT_EQ(s.b.Cooldown, 0);
      }
    }
}

// A letter that is none of the rider's own flies right.
TEST(BulletStep, AnyOtherLetterFliesRight) {
  Shot s(1, kWays[0], TStrength::Med);
  s.b.Heading = 'k';  // rider 1's down, not rider 2's
  s.Launch();
  EXPECT_EQ(s.b.X, Shot::kC + 7);
  EXPECT_EQ(s.b.Y, Shot::kC);
}

struct ImpactCase {
  TStrength strength;
  TColor obstacle;  // a one-pixel-thick line across the path
  int stop;         // where the head stands after the strike, relative to the obstacle
  TColor after;     // the obstacle pixel once the bullet is cleared
};

// A bullet flying at an obstacle: where it stops by strength, the cooldown, and what the
// clearing leaves: the dash is gone, Strong cuts a trail, nothing cuts the frame.
TEST(BulletStep, FlightStrikeAndClearingByStrength) {
  constexpr int kWall = 20;  // steps from the aiming point
  const std::vector<ImpactCase> cases{
      {TStrength::Weak, clRed, -2, clRed},    {TStrength::Med, clRed, 0, clRed},
      {TStrength::Strong, clRed, 0, clBlack}, {TStrength::Weak, clBlue, -2, clBlue},
      {TStrength::Med, clBlue, -2, clBlue},   {TStrength::Strong, clBlue, -2, clBlue},
  };
  for (const ImpactCase& c : cases)
    for (int rider = 0; rider < 4; ++rider)
      for (const Way& way : kWays) {
        SCOPED_TRACE(std::string(Name(c.strength)) + " obstacle " + std::to_string(c.obstacle) +
                     " rider " + std::to_string(rider + 1) + " heading " + way.rel);
        Shot s(rider, way, c.strength);
        // The line across the path, so the clearing can be seen not to spread sideways.
        for (int w = -2; w <= 2; ++w)
          s.arena.Write(s.At(kWall).X + w * s.d.Y, s.At(kWall).Y + w * s.d.X, c.obstacle);
        const std::vector<TColor> before = s.Snapshot();
        ASSERT_EQ(s.Launch(), TBulletResult::Stepped);
        const int steps = s.FlyToStrike();
        const int stop = kWall + c.stop;
        // One pixel per flight step; a step that cannot advance strikes on its own front.
        EXPECT_EQ(steps, c.stop < 0 ? stop - 6 : stop - 7);
        EXPECT_EQ((TPoint{s.b.X, s.b.Y}), s.At(stop));
        EXPECT_EQ(s.b.Cooldown, 1);
        EXPECT_TRUE(s.Alive());
        // The dash: five pixels behind the head, or the head and four behind it when it
        // stopped short; one black pixel before a frame or, under Weak, any obstacle.
        const int front = c.stop < 0 ? stop : stop - 1;
        for (int k = front - 4; k <= front; ++k) EXPECT_EQ(s.Get(k), s.Colour()) << k;
        EXPECT_EQ(s.Get(front - 5), clBlack);
        if (c.stop < 0) {
          EXPECT_EQ(s.Get(stop + 1), clBlack);
        }

        s.Step();
        s.Step();
        EXPECT_TRUE(s.Alive());
        EXPECT_EQ(s.b.Cooldown, 3);
        s.Step();
        EXPECT_FALSE(s.Alive());
        EXPECT_EQ(s.b.Cooldown, 0);
        EXPECT_EQ(s.b.StepCount, 0);
        // The dash is gone and the obstacle is as the strength says.
        std::vector<TColor> want = before;
        const TPoint hit = s.At(kWall);
        want[std::size_t(hit.Y * Shot::kSize + hit.X)] = c.after;
        // Med keeps the head's pixel: stopped short, that is the dash's own front.
        if (c.strength == TStrength::Med && c.stop < 0) {
          const TPoint head = s.At(stop);
          want[std::size_t(head.Y * Shot::kSize + head.X)] = s.Colour();
        }
        EXPECT_EQ(s.Snapshot(), want);
      }
}

// The three branches are chosen by the alive flag and the step count alone.
TEST(BulletStep, BranchByState) {
  struct Case {
    bool alive;
    int step_count, cooldown;
    bool want_alive;
    int want_cooldown;
    int want_x;  // relative to the start
  };
  const std::vector<Case> cases{
      {false, 0, 0, true, 0, 7},   // ready: launch
      {true, 3, 0, true, 0, 1},    // flying
      {true, 3, 2, true, 2, 1},    // flying on after a strike passed through
      {true, 0, 1, true, 2, 0},    // struck: cooling down
      {false, 1, 0, false, 1, 0},  // off the board but counted: cooling down too
  };
  for (const Case& c : cases) {
    Shot s(0, kWays[0], TStrength::Med);
    s.board.AliveLbl[0] = c.alive;
    s.b.StepCount = c.step_count;
    s.b.Cooldown = c.cooldown;
    s.Step();
    EXPECT_EQ(s.Alive(), c.want_alive) << c.alive << c.step_count << c.cooldown;
    EXPECT_EQ(s.b.Cooldown, c.want_cooldown) << c.alive << c.step_count << c.cooldown;
    EXPECT_EQ(s.b.X - Shot::kC, c.want_x) << c.alive << c.step_count << c.cooldown;
  }
}

// The strength is the box's text compared exactly: anything but "Weak" and "Med" is Strong.
TEST(BulletStrength, TextIsComparedExactly) {
  const std::vector<std::pair<const char*, TStrength>> cases{
      {"Weak", TStrength::Weak},   {"Med", TStrength::Med},       {"Strong", TStrength::Strong},
      {"weak", TStrength::Strong}, {"MED", TStrength::Strong},    {"Weak ", TStrength::Strong},
      {"", TStrength::Strong},     {"Medium", TStrength::Strong},
  };
  for (const auto& [text, want] : cases) {
    TMatchSettings s;
    s.StrengthText = text;
    EXPECT_EQ(s.Strength(), want) << '"' << text << '"';
  }
}

}  // namespace
