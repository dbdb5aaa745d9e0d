// The arena's undo log: marks, rewinds and releases, with labels lying on the pixels.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <set>
#include <vector>

#include "engine/arena.h"

namespace vortelle {
namespace {

constexpr int kW = 40, kH = 30;

// A label box of w x h with a diagonal of text.
TTextMask Box(int w, int h) {
  TTextMask m;
  m.Width = w;
  m.Height = h;
  m.Bits.assign(std::size_t(w) * std::size_t(h), 0);
  for (int i = 0; i < w && i < h; ++i) m.Bits[std::size_t(i) * std::size_t(w) + std::size_t(i)] = 1;
  return m;
}

// Random pixel writes and label changes, the same for every arena given the same seed.
class Ops {
 public:
  explicit Ops(unsigned seed) : s_(seed) {}
  void Apply(TArena& a) {
    const unsigned r = Next();
    if (r % 5 != 0) {
      a.Write(int(Next() % kW), int(Next() % kH), TColor(1 + Next() % 4));
      return;
    }
    const int slot = int(Next() % 3);
    if (Next() % 3 == 0) {
      a.HideOverlay(slot);
    } else {
      a.SetOverlay(slot, true, int(Next() % kW) - 5, int(Next() % kH) - 5,
                   Box(3 + int(Next() % 12), 2 + int(Next() % 10)), TColor(5 + slot));
    }
  }

 private:
  unsigned Next() {
    s_ = s_ * 1664525u + 1013904223u;
    return s_ >> 8;
  }
  unsigned s_;
};

std::vector<TColor> ShownOf(const TArena& a) {
  return {a.Shown(), a.Shown() + std::size_t(a.ClientWidth()) * std::size_t(a.ClientHeight())};
}

// What lies beneath the labels comes back with them gone.
void HideAll(TArena& a) {
  for (int slot = 0; slot < 3; ++slot) a.HideOverlay(slot);
}

TEST(ArenaUndo, RewindBringsBackPixelsLabelsAndWhatLiesBeneathThem) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    const int before = int(seed * 7 % 50), after = 1 + int(seed * 13 % 120);
    TArena reference(kW, kH), rewound(kW, kH);
    Ops ref_ops(seed), ops(seed);
    for (int i = 0; i < before; ++i) {
      ref_ops.Apply(reference);
      ops.Apply(rewound);
    }
    const TArena::TMark mark = rewound.Mark();
    Ops ahead(seed * 31 + 7);
    for (int i = 0; i < after; ++i) ahead.Apply(rewound);
    ASSERT_TRUE(rewound.RewindTo(mark));
    EXPECT_EQ(ShownOf(rewound), ShownOf(reference));
    // The mark still holds after the rewind, and the log goes on from it.
    for (int i = 0; i < 30; ++i) {
      ref_ops.Apply(reference);
      ops.Apply(rewound);
    }
    EXPECT_EQ(ShownOf(rewound), ShownOf(reference));
    ASSERT_TRUE(rewound.RewindTo(mark));
    TArena again(kW, kH);
    Ops again_ops(seed);
    for (int i = 0; i < before; ++i) again_ops.Apply(again);
    EXPECT_EQ(ShownOf(rewound), ShownOf(again));
    HideAll(rewound);
    HideAll(again);
    EXPECT_EQ(ShownOf(rewound), ShownOf(again));
  }
}

// The dirty region gets every pixel the rewind changed and none it did not touch; a pixel
// written and written back within the rewound stretch may be repainted for nothing.
TEST(ArenaUndo, ARewindMarksDirtyWhatItChanged) {
  TArena a(kW, kH);
  a.SetOverlay(0, true, 20, 10, Box(6, 4), clWhite);
  a.Write(3, 3, clRed);
  a.SetTrackDirty(true);
  const TArena::TMark mark = a.Mark();
  a.Write(3, 3, clYellow);  // changed, then
  a.Write(5, 7, clLime);
  a.Write(21, 11, clLime);  // beneath the label: nothing shown changes
  a.Write(9, 9, clBlue);
  a.Write(9, 9, clBlack);  // back to what it was
  a.Dirty().Clear();
  ASSERT_TRUE(a.RewindTo(mark));
  std::set<std::pair<int, int>> dirty;
  ASSERT_FALSE(a.Dirty().All());
  for (int i = 0; i < a.Dirty().Count(); ++i) {
    const TDirtyRegion::Rect& r = a.Dirty()[i];
    EXPECT_EQ(r.w * r.h, 1);
    dirty.insert({r.x, r.y});
  }
  EXPECT_TRUE(dirty.count({3, 3}) && dirty.count({5, 7}));
  dirty.erase({9, 9});
  EXPECT_EQ(dirty.size(), 2u);
  EXPECT_EQ(a.Read(3, 3), clRed);
  a.HideOverlay(0);
  EXPECT_EQ(a.Read(21, 11), clBlack);
}

TEST(ArenaUndo, MarksLiveWithinARound) {
  struct Case {
    const char* name;
    std::function<void(TArena&, const TArena::TMark& later)> after;
  };
  const Case cases[] = {
      {"cleared", [](TArena& a, const TArena::TMark&) { a.Clear(); }},
      {"map composed", [](TArena& a, const TArena::TMark&) { a.ComposeMap(); }},
      {"map picture set", [](TArena& a, const TArena::TMark&) { a.SetMapPicture(TPicture(4, 4)); }},
      {"resized", [](TArena& a, const TArena::TMark&) { a.Resize(kW + 1, kH); }},
      {"dropped", [](TArena& a, const TArena::TMark&) { a.DropMarks(); }},
      {"released past", [](TArena& a, const TArena::TMark& later) { a.Release(later); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TArena a(kW, kH);
    const TArena::TMark mark = a.Mark();
    a.Write(1, 1, clRed);
    const TArena::TMark later = a.Mark();
    a.Write(2, 2, clRed);
    c.after(a, later);
    a.Mark();  // as the next round's first tick would
    a.Write(4, 4, clRed);
    const std::vector<TColor> shown = ShownOf(a);
    EXPECT_FALSE(a.Holds(mark));
    EXPECT_FALSE(a.RewindTo(mark));
    EXPECT_EQ(ShownOf(a), shown);
  }
  TArena never(kW, kH);
  EXPECT_FALSE(never.Holds(TArena::TMark{}));
  // A rewind voids the marks taken after the one it went back to, even once the log has grown
  // past where they were.
  TArena a(kW, kH);
  const TArena::TMark first = a.Mark();
  a.Write(1, 1, clRed);
  const TArena::TMark second = a.Mark();
  a.Write(2, 2, clRed);
  ASSERT_TRUE(a.RewindTo(first));
  for (int x = 3; x < 9; ++x) a.Write(x, 3, clRed);
  EXPECT_FALSE(a.Holds(second));
  EXPECT_FALSE(a.RewindTo(second));
  EXPECT_TRUE(a.Holds(first));
  EXPECT_EQ(a.Read(8, 3), clRed);
}

// Rollback's use: a mark every tick, the one 30 ticks back released. The log stays bounded and
// any held mark goes back exactly.
TEST(ArenaUndo, ASlidingWindowOfMarksStaysBoundedAndExact) {
  TArena a(kW, kH);
  std::deque<std::pair<TArena::TMark, std::vector<TColor>>> window;
  Ops ops(99);
  std::size_t most_logged = 0;
  for (int tick = 0; tick < 5000; ++tick) {
    window.push_back({a.Mark(), ShownOf(a)});
    if (window.size() > 30) {
      window.pop_front();
      a.Release(window.front().first);
    }
    for (int i = 0; i < 8; ++i) ops.Apply(a);
    most_logged = std::max(most_logged, a.LoggedChanges());
  }
  EXPECT_LE(most_logged, 31u * 8u);
  EXPECT_FALSE(a.RewindTo(TArena::TMark{}));
  const std::size_t at = 12;
  ASSERT_TRUE(a.RewindTo(window[at].first));
  EXPECT_EQ(ShownOf(a), window[at].second);
  ASSERT_TRUE(a.RewindTo(window.front().first));
  EXPECT_EQ(ShownOf(a), window.front().second);
}

}  // namespace
}  // namespace vortelle
