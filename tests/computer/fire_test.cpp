/*
 * Checks the decision to fire by building each situation from scratch and comparing the returned 1
 * or 0 with a table. The first test varies where the other heads stand, the second the pixels just
 * ahead. Both write headings relative to the rider as R, D, L or U: Delta turns one into a pixel
 * step with y growing downwards, and LetterOf into the rider's own key letter that ComputerFire
 * takes. Each combination gets a fresh arena, so no pixel carries over to the next.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "computer/fire.h"
#include "computer/reference_orders.h"
#include "engine/players.h"

namespace {

using namespace vortelle;
using namespace vortelle::testing;

// The origin still counts as a head position: a rider at {0, 90} going up or at {90, 0} going left
// is lined up with it and fires.
constexpr TPoint kNobody{0, 0};  // where riders that do not take part stand

struct LineUpCase {
  const char* name;
  // Zero-based, unlike the rider numbers in failure messages.
  int rider;
  TPoint head;
  char heading;  // R, D, L, U
  std::array<TPoint, 3> others;
  int want;
};

// Heads straight ahead count at every distance and at every difficulty; nothing else does.
TEST(ComputerFire, LineUpWithAnotherHead) {
  // Ahead is strict, so a head on the rider's own pixel gives 0, and a column one off, such as 61
  // against 60, does not count. In the last case 3 lies below -5 only if the comparison is signed.
  const std::vector<LineUpCase> cases{
      {"down, far below", 0, {100, 50}, 'D', {{{50, 50}, {100, 300}, kNobody}}, 1},
      {"down, above instead", 0, {100, 50}, 'D', {{{50, 50}, {100, 40}, kNobody}}, 0},
      {"right, same column only", 0, {100, 50}, 'R', {{{100, 80}, kNobody, kNobody}}, 0},
      {"up", 1, {60, 90}, 'U', {{{60, 2}, {61, 1}, kNobody}}, 1},
      {"up, below", 1, {60, 90}, 'U', {{{60, 91}, {59, 1}, {61, 1}}}, 0},
      {"left", 2, {60, 90}, 'L', {{{1, 1}, {2, 2}, {3, 90}}}, 1},
      {"left, to the right", 2, {60, 90}, 'L', {{{61, 90}, {2, 2}, {3, 91}}}, 0},
      {"right", 3, {60, 90}, 'R', {{{61, 90}, {2, 2}, {3, 3}}}, 1},
      {"right, second other", 3, {60, 90}, 'R', {{{2, 2}, {199, 90}, {3, 3}}}, 1},
      {"another head on the rider's own pixel, right",
       0,
       {60, 90},
       'R',
       {{{60, 90}, kNobody, kNobody}},
       0},
      {"another head on the rider's own pixel, down",
       1,
       {60, 90},
       'D',
       {{{60, 90}, kNobody, kNobody}},
       0},
      {"another head on the rider's own pixel, left",
       2,
       {60, 90},
       'L',
       {{kNobody, {60, 90}, kNobody}},
       0},
      {"another head on the rider's own pixel, up",
       3,
       {60, 90},
       'U',
       {{kNobody, kNobody, {60, 90}}},
       0},
      {"riders not taking part, head in column 0",
       0,
       {0, 90},
       'U',
       {{{5, 5}, kNobody, kNobody}},
       1},
      {"riders not taking part, head in row 0", 2, {90, 0}, 'L', {{kNobody, {5, 5}, kNobody}}, 1},
      {"riders not taking part, elsewhere", 0, {90, 90}, 'U', {{kNobody, kNobody, kNobody}}, 0},
      {"negative coordinates compare signed", 1, {-5, -5}, 'D', {{{-5, 3}, kNobody, kNobody}}, 1},
  };
  for (const LineUpCase& c : cases)
    for (int level : {0, 1, 2}) {
      TArena arena(400, 400);
      // Trails between the heads do not stop the answer; at Easy the nearest pixel is solid.
      const TPoint d = Delta(c.heading);
      // Only at Easy, since at Medium and Hard this pixel alone would cause a shot and spoil the
      // cases that want 0.
      if (level == 0) arena.Write(c.head.X + d.X, c.head.Y + d.Y, clRed);
      // Starts at 10 steps (then 17, 24, 31, 38), beyond the three pixels that Medium and Hard
      // look at.
      for (int k = 10; k < 40; k += 7) arena.Write(c.head.X + k * d.X, c.head.Y + k * d.Y, clRed);
      EXPECT_EQ(ComputerFire(arena, c.rider, c.head.X, c.head.Y, c.others, level,
                             LetterOf(c.rider, c.heading)),
                c.want)
          << c.name << ", level " << level;
    }
}

struct LookAheadCase {
  const char* name;
  std::vector<std::pair<int, TColor>> ahead;  // steps ahead, colour
  int want_easy, want_medium_hard;
};

// Medium and Hard also fire at anything but black or the frame within three pixels ahead.
TEST(ComputerFire, LookAheadAtMediumAndHard) {
  // The frame is skipped, not a stop: blue at one step still lets fuchsia at three count. Black is
  // matched exactly, so 0x010000 fires.
  const std::vector<LookAheadCase> cases{
      {"nothing ahead", {}, 0, 0},
      {"trail one ahead", {{1, clLime}}, 0, 1},
      {"trail two ahead", {{2, clRed}}, 0, 1},
      {"trail three ahead, the nearer two black", {{3, clAqua}}, 0, 1},
      {"trail four ahead", {{4, clRed}}, 0, 0},
      {"the rider's own colour", {{1, clYellow}}, 0, 1},
      {"nearly black", {{2, 0x010000}}, 0, 1},
      {"only the frame", {{1, clBlue}, {2, clBlue}, {3, clBlue}}, 0, 0},
      {"frame one ahead, trail three ahead", {{1, clBlue}, {3, clFuchsia}}, 0, 1},
      {"outside the client area", {{3, kOutside}}, 0, 1},
  };
  for (const LookAheadCase& c : cases)
    for (int rider = 0; rider < 4; ++rider)
      for (char rel : std::string("RDLU"))
        for (int level : {0, 1, 2}) {
          // In a 5x5 arena the pixel three steps from the centre lies outside.
          const bool outside = !c.ahead.empty() && c.ahead[0].second == kOutside;
          // With side 5 the centre is 2, so three steps reach 5 or -1; with side 21 it is 10, and
          // even four steps stay inside.
          TArena arena(outside ? 5 : 21, outside ? 5 : 21);
          const int cx = arena.ClientWidth() / 2, cy = arena.ClientHeight() / 2;
          const TPoint d = Delta(rel);
          // An outside pixel cannot be painted; the small arena supplies it.
          for (const auto& [k, colour] : c.ahead)
            if (colour != kOutside) arena.Write(cx + k * d.X, cy + k * d.Y, colour);
          // The centre is never in row or column 0, so no head lines up and the pixels alone
          // decide.
          const std::array<TPoint, 3> others{{kNobody, kNobody, kNobody}};
          EXPECT_EQ(ComputerFire(arena, rider, cx, cy, others, level, LetterOf(rider, rel)),
                    level == 0 ? c.want_easy : c.want_medium_hard)
              << c.name << ", rider " << rider + 1 << " heading " << rel << " level " << level;
        }
}

}  // namespace
