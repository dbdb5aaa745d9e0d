#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "computer/reference_orders.h"
#include "computer/steer.h"
#include "engine/players.h"

namespace {

using namespace vortelle;
using namespace vortelle::testing;

// Anything but exact black blocks, a nearly black pixel and the frame included.
constexpr std::array<TColor, 4> kBlockers{clRed, 0x000001, clBlue, clYellow};

constexpr int kX = 20, kY = 20;

struct Field {
  TArena arena{41, 41};
  void Block(char rel, int dist, TColor c) {
    const TPoint d = Delta(rel);
    arena.Write(kX + dist * d.X, kY + dist * d.Y, c);
  }
};

std::array<char, 4> InitialPreferred() {
  return {kPlayers[0].InitialPreferred, kPlayers[1].InitialPreferred, kPlayers[2].InitialPreferred,
          kPlayers[3].InitialPreferred};
}

char Steer(const TArena& arena, int rider, int level, std::array<char, 4>& preferred,
           std::uint32_t seed) {
  TRandom random;
  random.Seed(seed);
  return ComputerSteer(arena, random, rider, kX, kY, level, preferred);
}

// The value that selects a Hard column: the rider's letter, or, for the fifth column, a
// letter that is none of its four (it must be served like the up letter).
char PreferredFor(int rider, int column) {
  return column < 4 ? LetterOf(rider, "RDLU"[column]) : 'x';
}

// Blocking the first k headings of an order (at their first or their second pixel) must
// reveal the order's k-th heading: that shows every cell of the order.
TEST(ComputerSteer, HardFollowsThePreferredHeadingsOrderAndRemembersTheResult) {
  for (int rider = 0; rider < 4; ++rider)
    for (int column = 0; column < 5; ++column) {
      const std::string order = kHard[std::size_t(rider)][std::size_t(column < 4 ? column : 3)];
      for (int k = 0; k < 4; ++k)
        for (int dist = 1; dist <= 2; ++dist) {
          SCOPED_TRACE("rider " + std::to_string(rider + 1) + " column " + std::to_string(column) +
                       " k " + std::to_string(k) + " dist " + std::to_string(dist));
          Field f;
          for (int j = 0; j < k; ++j)
            f.Block(order[std::size_t(j)], dist, kBlockers[std::size_t(j)]);
          std::array<char, 4> preferred = InitialPreferred();
          preferred[std::size_t(rider)] = PreferredFor(rider, column);
          std::array<char, 4> expected_preferred = preferred;
          const char got = Steer(f.arena, rider, 2, preferred, 12345);
          const char want = LetterOf(rider, order[std::size_t(k)]);
          EXPECT_EQ(got, want);
          expected_preferred[std::size_t(rider)] = want;
          EXPECT_EQ(preferred, expected_preferred);
        }
    }
}

TEST(ComputerSteer, EasyMediumAndSelectFollowTheDrawnOrderAndLeaveThePreferredAlone) {
  for (int rider = 0; rider < 4; ++rider)
    for (int r = 0; r < 6; ++r) {
      const std::string order = kRandom[std::size_t(rider)][std::size_t(RandomColumn(r))];
      const std::uint32_t seed = SeedFor(r);
      for (int level : {-1, 0, 1})
        for (int k = 0; k < 4; ++k)
          for (int dist = 1; dist <= 2; ++dist) {
            SCOPED_TRACE("rider " + std::to_string(rider + 1) + " r " + std::to_string(r) +
                         " level " + std::to_string(level) + " k " + std::to_string(k) + " dist " +
                         std::to_string(dist));
            Field f;
            for (int j = 0; j < k; ++j)
              f.Block(order[std::size_t(j)], dist, kBlockers[std::size_t(j)]);
            // A preferred heading that Hard would follow, to show it is not read here.
            std::array<char, 4> preferred = InitialPreferred();
            const std::array<char, 4> before = preferred;
            EXPECT_EQ(Steer(f.arena, rider, level, preferred, seed),
                      LetterOf(rider, order[std::size_t(k)]));
            EXPECT_EQ(preferred, before);
          }
    }
}

// Three headings blocked at their first pixel, the fourth free at its first and blocked at
// its second: Medium and Hard take the fourth, Easy and "Select" the order's first. With all
// four blocked every level falls back to the order's first heading.
TEST(ComputerSteer, DeadEndsAndNoWayOut) {
  for (int rider = 0; rider < 4; ++rider)
    for (int open = -1; open < 4; ++open) {  // -1: no heading has a free pixel
      const char open_rel = open < 0 ? '?' : "RDLU"[open];
      Field f;
      for (char rel : std::string("RDLU")) f.Block(rel, rel == open_rel ? 2 : 1, clLime);
      for (int level : {-1, 0, 1, 2})
        for (int choice = 0; choice < 6; ++choice) {  // the draw r, or the Hard column
          if (level == 2 && choice > 4) continue;
          SCOPED_TRACE("rider " + std::to_string(rider + 1) + " open " + std::to_string(open) +
                       " level " + std::to_string(level) + " choice " + std::to_string(choice));
          std::array<char, 4> preferred = InitialPreferred();
          std::uint32_t seed = 777;
          std::string order;
          if (level == 2) {
            preferred[std::size_t(rider)] = PreferredFor(rider, choice);
            order = kHard[std::size_t(rider)][std::size_t(choice < 4 ? choice : 3)];
          } else {
            seed = SeedFor(choice);
            order = kRandom[std::size_t(rider)][std::size_t(RandomColumn(choice))];
          }
          char want = LetterOf(rider, order[0]);
          if (open >= 0 && level >= 1) want = LetterOf(rider, open_rel);
          EXPECT_EQ(Steer(f.arena, rider, level, preferred, seed), want);
        }
    }
}

TEST(ComputerSteer, TakesExactlyOneDrawAtEveryLevel) {
  Field f;
  f.Block('R', 1, clRed);  // some turning to do
  for (int level : {-1, 0, 1, 2})
    for (int rider = 0; rider < 4; ++rider)
      for (std::uint32_t seed : {0u, 1u, 99u, 0xFFFFFFFFu}) {
        std::array<char, 4> preferred = InitialPreferred();
        TRandom random;
        random.Seed(seed);
        ComputerSteer(f.arena, random, rider, kX, kY, level, preferred);
        RefLcg ref{seed};
        ref.Draw();
        EXPECT_EQ(random.State(), ref.s) << "level " << level << " rider " << rider + 1;
      }
}

TEST(ComputerSteer, HardIgnoresTheDraw) {
  Field f;
  f.Block('D', 2, clRed);
  for (int rider = 0; rider < 4; ++rider) {
    std::array<char, 4> first_pref = InitialPreferred();
    const char first = Steer(f.arena, rider, 2, first_pref, SeedFor(0));
    for (int r = 1; r < 6; ++r) {
      std::array<char, 4> preferred = InitialPreferred();
      EXPECT_EQ(Steer(f.arena, rider, 2, preferred, SeedFor(r)), first) << "rider " << rider + 1;
    }
  }
}

// Probes beyond the client area read as solid.
TEST(ComputerSteer, TheOutsideOfTheArenaBlocks) {
  TArena arena(10, 10);
  TRandom random;
  std::array<char, 4> preferred = InitialPreferred();
  preferred[0] = kPlayers[0].Left;
  // One free pixel to the left, then the outside: two-pixel pass goes right.
  EXPECT_EQ(ComputerSteer(arena, random, 0, 1, 5, 2, preferred), kPlayers[0].Right);
  // In a corner column with everything else walled: the one-pixel pass finds nothing and the
  // preferred heading is kept.
  preferred[0] = kPlayers[0].Left;
  arena.Write(1, 5, clRed);
  arena.Write(0, 4, clRed);
  arena.Write(0, 6, clRed);
  EXPECT_EQ(ComputerSteer(arena, random, 0, 0, 5, 2, preferred), kPlayers[0].Left);
}

}  // namespace
