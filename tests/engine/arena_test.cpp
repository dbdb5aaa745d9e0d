#include <gtest/gtest.h>

#include <vector>

#include "engine/arena.h"
#include "engine/labels.h"
#include "support/scripted_host.h"

namespace vortelle {
namespace {

TEST(Arena, OutsideReadsSolidAndWritesThereAreIgnored) {
  TArena a(30, 40);
  a.Clear();
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {30, 0}, {0, 40}, {-100000, 5}, {5, 1 << 30}}) {
    EXPECT_EQ(a.Read(x, y), kOutside) << x << "," << y;
    a.Write(x, y, clYellow);  // must not land anywhere
  }
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 30; ++x) ASSERT_EQ(a.Read(x, y), clBlack);
}

TEST(Arena, StretchAlignsTheCornersAndKeepsTheOwnSize) {
  // Both ends of the rectangle show both ends of the picture, at any size.
  for (int n : {1, 2, 7, 320}) {
    for (int m : {1, 2, 5, 309, 1005}) {
      EXPECT_EQ(TArena::StretchIndex(0, n, m), 0);
      if (m > 1) {
        EXPECT_EQ(TArena::StretchIndex(m - 1, n, m), n - 1) << n << " over " << m;
      }
      for (int d = 1; d < m; ++d)
        ASSERT_GE(TArena::StretchIndex(d, n, m), TArena::StretchIndex(d - 1, n, m));
    }
  }
  for (int d = 0; d < 50; ++d) EXPECT_EQ(TArena::StretchIndex(d, 50, 50), d);
  EXPECT_EQ(TArena::StretchIndex(1, 3, 4), 1);  // (2*1*2 + 3) / 6 = 7 / 6
  EXPECT_EQ(TArena::StretchIndex(2, 3, 4), 1);  // (2*2*2 + 3) / 6 = 11 / 6
}

// The frame is drawn into the map picture; stretched, it lands on the rectangle's edges.
TEST(Arena, FramedMapLandsOnTheMapRectangleEdges) {
  for (auto [pw, ph] : {std::pair{1005, 670}, {320, 250}, {3, 3}}) {
    TArena a(1016, 700);
    a.Clear();
    a.SetMapPicture(TPicture(pw, ph));
    for (int x = 0; x < pw; ++x) {
      a.WriteMapPixel(x, 0, clBlue);
      a.WriteMapPixel(x, ph - 1, clBlue);
    }
    for (int y = 0; y < ph; ++y) {
      a.WriteMapPixel(0, y, clBlue);
      a.WriteMapPixel(pw - 1, y, clBlue);
    }
    a.ComposeMap();
    SCOPED_TRACE(pw);
    for (int x : {5, 300, 1009}) {
      EXPECT_EQ(a.Read(x, 26), clBlue);
      EXPECT_EQ(a.Read(x, 695), clBlue);
      EXPECT_EQ(a.Read(x, 25), clBlack);
      EXPECT_EQ(a.Read(x, 696), clBlack);
    }
    for (int y : {26, 400, 695}) {
      EXPECT_EQ(a.Read(5, y), clBlue);
      EXPECT_EQ(a.Read(1009, y), clBlue);
      EXPECT_EQ(a.Read(4, y), clBlack);
      EXPECT_EQ(a.Read(1010, y), clBlack);
    }
    if (pw > 3) {
      EXPECT_EQ(a.Read(507, 363), clBlack);
    }
  }
}

// Every map pixel shows the picture pixel the stretch picks, whether the picture is enlarged
// (rows repeat), shrunk or of the rectangle's own size.
TEST(Arena, ComposedMapShowsTheStretchedPicturePixelForPixel) {
  for (auto [pw, ph] : {std::pair{7, 5}, {40, 13}, {89, 50}, {150, 120}}) {
    TArena a(100, 80);  // map rectangle 89 x 50
    a.Clear();
    TPicture p(pw, ph);
    for (int y = 0; y < ph; ++y)
      for (int x = 0; x < pw; ++x) p.Set(x, y, TColor(1 + y * 1000 + x));
    a.SetMapPicture(p);
    a.ComposeMap();
    SCOPED_TRACE(pw);
    for (int dy = 0; dy < 50; ++dy)
      for (int dx = 0; dx < 89; ++dx)
        ASSERT_EQ(a.Read(5 + dx, 26 + dy),
                  p.At(TArena::StretchIndex(dx, pw, 89), TArena::StretchIndex(dy, ph, 50)))
            << dx << "," << dy;
  }
}

TEST(Arena, WritesCoverTheMapUntilTheNextClear) {
  TArena a(100, 80);
  a.Clear();
  TPicture p(89, 50, 0x123456);
  a.SetMapPicture(p);
  a.ComposeMap();
  EXPECT_EQ(a.Read(50, 40), 0x123456u);
  a.Write(50, 40, clBlack);
  EXPECT_EQ(a.Read(50, 40), clBlack);
  a.Clear();
  EXPECT_EQ(a.Read(50, 40), clBlack);
  EXPECT_EQ(a.MapPictureWidth(), 89);
  EXPECT_EQ(a.MapPictureHeight(), 50);
}

// Labels lie on top: their text is solid, the rest of their box black; what was written
// beneath comes back when they go.
TEST(Arena, LabelsLieOnTopAndKeepWhatIsBeneath) {
  testing::FakeRaster raster;
  TArena a(200, 160);
  a.Clear();
  TPlayLabels labels(a, &raster);
  // "Player 1:" at (5, 0): 9 characters of 8 pixels; a text pixel at (5 + 2, 10).
  EXPECT_EQ(a.Read(7, 10), clWhite);
  EXPECT_EQ(a.Read(8, 10), clBlack);

  labels.SetLeft(TPlayLabel::GameOverLbl, 40);
  a.Write(50, 70, clLime);  // beneath where the label will be, not on its text pixel
  a.Write(42, 74, clLime);  // exactly under its first text pixel
  labels.Show(TPlayLabel::GameOverLbl);
  EXPECT_EQ(a.Read(42, 74), clRed);
  EXPECT_EQ(a.Read(50, 70), clBlack);
  a.Write(60, 70, clAqua);  // written while covered: not shown, but kept
  EXPECT_EQ(a.Read(60, 70), clBlack);

  labels.SetLeft(TPlayLabel::GameOverLbl, 41);  // moving re-composes old and new box
  EXPECT_EQ(a.Read(42, 74), clBlack);
  EXPECT_EQ(a.Read(43, 74), clRed);
  labels.SetCaption(TPlayLabel::GameOverLbl, "X");
  EXPECT_EQ(a.Read(60, 70), clAqua);  // the box shrank to 8 pixels
  labels.Hide(TPlayLabel::GameOverLbl);
  EXPECT_EQ(a.Read(42, 74), clLime);
  EXPECT_EQ(a.Read(50, 70), clLime);
  EXPECT_EQ(a.Read(60, 70), clAqua);
}

TEST(Arena, ResizeKeepsWhatOverlapsAndLabelsStayOnTop) {
  testing::FakeRaster raster;
  TArena a(100, 80);
  a.Clear();
  TPlayLabels labels(a, &raster);
  a.Write(90, 70, clYellow);
  a.Write(20, 30, clLime);
  a.Resize(60, 100);
  EXPECT_EQ(a.ClientWidth(), 60);
  EXPECT_EQ(a.Read(20, 30), clLime);
  EXPECT_EQ(a.Read(90, 70), kOutside);
  EXPECT_EQ(a.Read(30, 90), clBlack);
  EXPECT_EQ(a.Read(7, 10), clWhite);
}

bool Covered(TDirtyRegion& d, int x, int y) {
  for (int i = 0; i < d.Count(); ++i) {
    const auto& r = d[i];
    if (r.x <= x && r.y <= y && r.x + r.w > x && r.y + r.h > y) return true;
  }
  return false;
}

TEST(Arena, DirtyRegionListsWhatChanged) {
  TArena a(100, 800);
  a.Clear();
  a.SetTrackDirty(true);
  a.Dirty().Clear();
  a.Write(3, 4, clYellow);
  a.Write(3, 4, clYellow);  // no change, nothing to repaint
  ASSERT_EQ(a.Dirty().Count(), 1);
  EXPECT_EQ(a.Dirty()[0].x, 3);
  EXPECT_EQ(a.Dirty()[0].y, 4);
  // Past the list's size the region folds into a box that still holds every change. Each new
  // pixel lies below all the others, so the one that makes the list fold lies outside the box
  // of those before it.
  std::vector<TPoint> written{{3, 4}};
  for (int i = 0; i < 3 * TDirtyRegion::kMax + 10; ++i) {
    const TPoint p{50, 10 + i};
    a.Write(p.X, p.Y, clLime);
    written.push_back(p);
    ASSERT_LE(a.Dirty().Count(), TDirtyRegion::kMax);
    ASSERT_TRUE(Covered(a.Dirty(), p.X, p.Y)) << "the newest pixel, " << p.X << "," << p.Y;
  }
  for (const TPoint& p : written) EXPECT_TRUE(Covered(a.Dirty(), p.X, p.Y)) << p.X << "," << p.Y;
  a.Clear();
  EXPECT_TRUE(a.Dirty().All());
}

// Past its list the region stays near what changed: two trails far apart, as a long correction
// rewinds and replays them, repaint about their own pixels, not the box around both.
TEST(Arena, DirtyRegionPastItsListStaysNearTheChanges) {
  TDirtyRegion d;
  const int n = 2 * TDirtyRegion::kMax;
  for (int i = 0; i < n; ++i) {
    d.AddPixel(10, 10 + i);             // one trail going down
    d.AddPixel(1800 - i, 1000);         // another far away, going left
  }
  long long area = 0;
  for (int i = 0; i < d.Count(); ++i) area += (long long)d[i].w * d[i].h;
  for (int i = 0; i < n; ++i) {
    EXPECT_TRUE(Covered(d, 10, 10 + i));
    EXPECT_TRUE(Covered(d, 1800 - i, 1000));
  }
  EXPECT_FALSE(d.All());
  // 2n pixels changed; the box around both trails would be about 1,800 x 1,000.
  EXPECT_LE(area, 4 * 2 * n);
}

}  // namespace
}  // namespace vortelle
