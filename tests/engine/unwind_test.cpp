#include <gtest/gtest.h>

#include <vector>

#include "engine/unwind.h"

namespace vortelle {
namespace {

const TPlayerConst& kRider = kPlayers[0];

TArena Blank() {
  TArena a(60, 60);
  a.Clear();
  return a;
}

void Paint(TArena& a, const std::vector<TPoint>& pixels, TColor c = kRider.Color) {
  for (const TPoint& p : pixels) a.Write(p.X, p.Y, c);
}

std::vector<TPoint> Row(int x0, int x1, int y) {  // inclusive, either direction
  std::vector<TPoint> out;
  for (int x = x0;; x += x1 >= x0 ? 1 : -1) {
    out.push_back({x, y});
    if (x == x1) break;
  }
  return out;
}
std::vector<TPoint> Column(int x, int y0, int y1) {
  std::vector<TPoint> out;
  for (int y = y0;; y += y1 >= y0 ? 1 : -1) {
    out.push_back({x, y});
    if (y == y1) break;
  }
  return out;
}
std::vector<TPoint> Join(std::vector<TPoint> a, const std::vector<TPoint>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// What a crashed rider's turns do, tick after tick: blacken its own pixel, then step.
std::vector<TPoint> Unwind(TArena& a, TPoint head, int turns) {
  std::vector<TPoint> visited;
  for (int i = 0; i < turns; ++i) {
    visited.push_back(head);
    if (a.Read(head.X, head.Y) == kRider.Color) a.Write(head.X, head.Y, clBlack);
    const TPoint d = StepOf(kRider, UnwindStep(a, head.X, head.Y, kRider));
    head = {head.X + d.X, head.Y + d.Y};
  }
  return visited;
}

TEST(Unwind, EatsTheDrivenPathBackToTheStartThenStays) {
  struct Case {
    const char* name;
    std::vector<TPoint> path;  // in driving order; the crash leaves the head on the last
  };
  const Case cases[] = {
      {"straight, left to right", Row(10, 30, 20)},
      {"down, then right", Join(Column(10, 10, 30), Row(11, 40, 30))},
      {"hairpin: right, one down, back left",
       Join(Join(Row(10, 30, 10), {{30, 11}}), Row(29, 15, 11))},
      {"up, then left", Join(Column(40, 50, 20), Row(39, 5, 20))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TArena a = Blank();
    Paint(a, c.path);
    // Another rider's trail where the crash happened, beside the head.
    const TPoint head = c.path.back();
    const int n = int(c.path.size());
    const std::vector<TPoint> visited = Unwind(a, head, n + 3);
    std::vector<TPoint> expected(c.path.rbegin(), c.path.rend());
    for (int i = 0; i < 3; ++i) expected.push_back(c.path.front());
    EXPECT_EQ(visited, expected);
    for (const TPoint& p : c.path) EXPECT_EQ(a.Read(p.X, p.Y), clBlack);
  }
}

TEST(Unwind, CrashIntoAStretchOfItsOwnTrailWalksBackTheWayItCame) {
  struct Case {
    const char* name;
    std::vector<TPoint> stretch;
    std::vector<TPoint> approach;  // in driving order, ending at the head
    char first;
  };
  const Case cases[] = {
      {"moving right into a vertical stretch", Column(30, 10, 40), Row(10, 29, 25), kRider.Left},
      {"moving left into a vertical stretch", Column(20, 10, 40), Row(45, 21, 25), kRider.Right},
      {"moving down into a horizontal stretch", Row(10, 50, 30), Column(25, 5, 29), kRider.Up},
      {"moving up into a horizontal stretch", Row(10, 50, 20), Column(25, 50, 21), kRider.Down},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TArena a = Blank();
    Paint(a, c.stretch);
    Paint(a, c.approach);
    const TPoint head = c.approach.back();
    a.Write(head.X, head.Y, clBlack);  // the first turn blackens the head pixel
    EXPECT_EQ(UnwindStep(a, head.X, head.Y, kRider), c.first);
    Unwind(a, head, int(c.approach.size()) + 2);
    for (const TPoint& p : c.approach) EXPECT_EQ(a.Read(p.X, p.Y), clBlack);
    for (const TPoint& p : c.stretch) EXPECT_EQ(a.Read(p.X, p.Y), kRider.Color);
  }
}

TEST(Unwind, OnlyTheRidersExactColourCountsAndTheEdgeIsNotIt) {
  TArena a = Blank();
  a.Write(1, 0, clYellow + 1);  // almost rider 1's colour
  a.Write(0, 1, clLime);
  EXPECT_EQ(UnwindStep(a, 0, 0, kRider), 0);  // outside, near-colours, others: stay
  a.Write(0, 1, clYellow);
  EXPECT_EQ(UnwindStep(a, 0, 0, kRider), kRider.Down);
}

}  // namespace
}  // namespace vortelle
