#include <gtest/gtest.h>

#include <algorithm>
#include <string>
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
    // Another rider's trail where the crash happened: across the pixel ahead of the head and
    // beside it, wherever the crashed rider's own trail is not.
    const TPoint head = c.path.back();
    const TPoint before = c.path[c.path.size() - 2];
    const TPoint ahead = {2 * head.X - before.X, 2 * head.Y - before.Y};
    const TPoint across = {ahead.Y - head.Y, ahead.X - head.X};
    std::vector<TPoint> other;
    for (int i = -2; i <= 2; ++i) {
      for (const TPoint from : {ahead, head}) {
        const TPoint p = {from.X + i * across.X, from.Y + i * across.Y};
        if (std::find(c.path.begin(), c.path.end(), p) == c.path.end()) other.push_back(p);
      }
    }
    Paint(a, other, clLime);
    const int n = int(c.path.size());
    const std::vector<TPoint> visited = Unwind(a, head, n + 3);
    std::vector<TPoint> expected(c.path.rbegin(), c.path.rend());
    for (int i = 0; i < 3; ++i) expected.push_back(c.path.front());
    EXPECT_EQ(visited, expected);
    for (const TPoint& p : c.path) EXPECT_EQ(a.Read(p.X, p.Y), clBlack);
    for (const TPoint& p : other) EXPECT_EQ(a.Read(p.X, p.Y), clLime) << p.X << "," << p.Y;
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

// One fixture per rule of the walk, in the order the walk tries them, each with the step it
// gives: o is the rider's own colour, x another rider's, H the (already blackened) head, and R,
// D, L, U the rider's own right, down, left and up letters (0: it stays). Each fixture is one
// where dropping or turning round its rule would give another step.
TEST(Unwind, EachRuleOfTheWalkGivesItsStep) {
  struct Case {
    const char* name;
    const char* picture[3];  // five columns; the head is in the middle
    char want;
  };
  const Case cases[] = {
      {"horizontal run, vertical neighbour, run goes on two right: right",
       {".....", ".oHoo", "..o.."},
       'R'},
      {"horizontal run, vertical neighbour, nothing two right: left",
       {".....", ".oHo.", "..o.."},
       'L'},
      {"horizontal run, neighbour above, nothing two right: left",
       {"..o..", ".oHo.", "....."},
       'L'},
      {"horizontal run without a vertical neighbour: right first",
       {".....", ".oHo.", "....."},
       'R'},
      {"below, with a stretch on the right: down", {"...o.", "..Ho.", "..oo."}, 'D'},
      {"below, with a stretch on the left: down", {".o...", ".oH..", ".oo.."}, 'D'},
      {"above, with a stretch on the right: up", {"..oo.", "..Ho.", "...o."}, 'U'},
      {"above, with a stretch on the left: up", {".oo..", ".oH..", ".o..."}, 'U'},
      {"above and below beside a stretch on the right: down first",
       {"..oo.", "..H..", "..oo."},
       'D'},
      {"right alone", {".....", "..Ho.", "....."}, 'R'},
      {"right with a stretch passing on it: left, off the trail", {"...o.", "..Ho.", "...o."}, 'L'},
      {"right before up", {"..o..", "..Ho.", "....."}, 'R'},
      {"left alone", {".....", ".oH..", "....."}, 'L'},
      {"left before up", {"..o..", ".oH..", "....."}, 'L'},
      {"up alone", {"..o..", "..H..", "....."}, 'U'},
      {"up with a stretch passing above: down, off the trail", {".ooo.", "..H..", "....."}, 'D'},
      {"up before down", {"..o..", "..H..", "..o.."}, 'U'},
      {"down alone", {".....", "..H..", "..o.."}, 'D'},
      {"nothing of its own colour: stays", {"xxxxx", "xxHxx", "xxxxx"}, 0},
  };
  const auto letter = [](char rel) -> char {
    switch (rel) {
      case 'R':
        return kRider.Right;
      case 'D':
        return kRider.Down;
      case 'L':
        return kRider.Left;
      case 'U':
        return kRider.Up;
      default:
        return 0;
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TArena a = Blank();
    const TPoint head{30, 30};
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 5; ++col) {
        const char p = c.picture[row][col];
        if (p == 'o' || p == 'x')
          a.Write(head.X + col - 2, head.Y + row - 1, p == 'o' ? kRider.Color : clLime);
      }
    EXPECT_EQ(UnwindStep(a, head.X, head.Y, kRider), letter(c.want));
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
