#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/colors.h"
#include "engine/dirty_region.h"
#include "engine/picture.h"
#include "engine/text_mask.h"

namespace vortelle {

// The play window's client area as the riders' world: one framebuffer of packed colours that
// the window draws 1:1. From bottom to top it shows black, the stretched map picture, the
// pixels written by the engine, and the visible labels (text solid, the rest of the box black).
//
// Layout of the two buffers: shown_ is what the window shows and what reads return. Where a
// label box covers a pixel (cover_ > 0) the surface beneath the label lives in under_; writes
// there go to under_ and come back into view when the label goes away.
//
// Going back: a mark remembers the arena as it is. While any mark is held, every change logs
// what it overwrote (a surface pixel's old colour, a label's old box) so that RewindTo can undo
// them, newest first; without a mark nothing is logged. A round's set-up rewrites every pixel,
// so Clear, ComposeMap, SetMapPicture and Resize drop all marks: marks live within a round.
class TArena {
 public:
  static constexpr int kMapLeft = 5;
  static constexpr int kMapTop = 26;
  static constexpr int kMaxOverlays = 16;

  TArena() = default;
  TArena(int cw, int ch) { Resize(cw, ch); }

  // The client area changed size: what overlaps is kept, new pixels are black.
  void Resize(int cw, int ch);

  int ClientWidth() const { return cw_; }
  int ClientHeight() const { return ch_; }
  // The map rectangle: left 5, top 26, width cw - 11, height ch - 30 (never negative).
  int MapRectWidth() const { return cw_ > 11 ? cw_ - 11 : 0; }
  int MapRectHeight() const { return ch_ > 30 ? ch_ - 30 : 0; }

  // The colour shown at (x, y); outside the client area all bits are set.
  TColor Read(int x, int y) const {
    if (unsigned(x) >= unsigned(cw_) || unsigned(y) >= unsigned(ch_)) return kOutside;
    return shown_[std::size_t(y) * std::size_t(cw_) + std::size_t(x)];
  }

  // Paints onto the window surface; covers the map until the next Clear. Outside is ignored.
  void Write(int x, int y, TColor c) {
    if (unsigned(x) >= unsigned(cw_) || unsigned(y) >= unsigned(ch_)) return;
    const std::size_t i = std::size_t(y) * std::size_t(cw_) + std::size_t(x);
    if (cover_[i] != 0) [[unlikely]] {
      WriteUnder(i, c);
      return;
    }
    if (shown_[i] == c) return;
    if (watch_ != 0) [[unlikely]]
      Watch(x, y, i);
    shown_[i] = c;
  }

  // Surface black, map picture an all-black picture of the map rectangle's size.
  void Clear();

  // Map layer. The stretched picture reaches the surface at ComposeMap(), which the round
  // set-up calls once, after the map is placed and the frame drawn into it.
  void SetMapPicture(const TPicture& picture);
  int MapPictureWidth() const { return map_.Width; }
  int MapPictureHeight() const { return map_.Height; }
  void WriteMapPixel(int px, int py, TColor c) { map_.Set(px, py, c); }
  const TPicture& MapPicture() const { return map_; }
  void ComposeMap();

  // Map-rectangle offset d of m pixels shows picture pixel StretchIndex(d, n, m) of n:
  // nearest neighbour with the corners aligned.
  static int StretchIndex(int d, int n, int m) {
    if (m <= 1) return 0;
    return int((2 * std::int64_t(d) * (n - 1) + (m - 1)) / (2 * std::int64_t(m - 1)));
  }

  // Labels lying on the arena. A slot's mask gives its box size and which pixels are text.
  void SetOverlay(int slot, bool visible, int left, int top, const TTextMask& mask, TColor color);
  void HideOverlay(int slot);

  // What the window draws, row by row, cw * ch packed colours.
  const TColor* Shown() const { return shown_.data(); }

  // Changed pixels since the last TakeDirty, for repainting only what changed.
  void SetTrackDirty(bool on) {
    track_dirty_ = on;
    UpdateWatch();
  }
  TDirtyRegion& Dirty() { return dirty_; }

  // A point in the arena's history: the changes made before it, counted since the marks began.
  struct TMark {
    std::uint64_t Epoch = 0;   // 0: never taken
    std::uint64_t Serial = 0;  // marks count up from 1 within an epoch
    std::uint64_t Pixels = 0;
    std::uint64_t Boxes = 0;
  };
  // Marks now and logs from here on.
  TMark Mark();
  // Whether RewindTo(mark) can still go back to it.
  bool Holds(const TMark& mark) const;
  // Undoes every change made since mark, as pixels and label boxes. A tracked dirty region gets
  // the pixels the undo touched: all that changed, and those written and written back since
  // the mark. Marks taken after mark are void from then on. False, and nothing changes, when
  // the mark is not held.
  bool RewindTo(const TMark& mark);
  // Nothing older than mark is needed any more: the log forgets it, marks before it go void.
  void Release(const TMark& mark);
  // Every mark void; nothing is logged until the next Mark.
  void DropMarks();
  // Changes logged since the oldest mark still held, for measurements.
  std::size_t LoggedChanges() const {
    return pixel_log_.size() - std::size_t(pixel_oldest_ - pixel_base_) + box_count_ -
           std::size_t(box_oldest_ - box_base_);
  }

 private:
  struct Overlay {
    bool visible = false;
    int left = 0, top = 0;
    TColor color = clBlack;
    TTextMask mask;
  };
  struct Rect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // half-open, clipped to the client area
    bool Empty() const { return x0 >= x1 || y0 >= y1; }
  };

  Rect Clip(int left, int top, int w, int h) const;
  Rect OverlayRect(const Overlay& o) const;
  void PaintOverlays(const Rect& r);
  void SaveUnder(const Rect& r);
  void MarkDirty(const Rect& r);
  void Compact();
  // Out of line, so that a write with no one watching stays as small as it was: one test.
  void Watch(int x, int y, std::size_t i);  // before shown_[i] changes: logs it, marks it dirty
  void WriteUnder(std::size_t i, TColor c);
  void UpdateWatch() { watch_ = std::uint8_t((logging_ ? 1 : 0) | (track_dirty_ ? 2 : 0)); }

  struct PixelUndo {
    std::uint32_t index;  // into shown_ or, under a label, under_
    TColor old;
  };
  struct BoxUndo {
    int slot = 0;
    Overlay old;
  };

  int cw_ = 0, ch_ = 0;
  std::vector<TColor> shown_;
  std::vector<TColor> under_;
  std::vector<std::uint8_t> cover_;
  TPicture map_;
  std::vector<int> stretch_x_;  // reused from round to round
  std::array<Overlay, kMaxOverlays> overlays_{};
  bool track_dirty_ = false;
  std::uint8_t watch_ = 0;  // logging_ or track_dirty_, for the write's one test
  TDirtyRegion dirty_;

  // The undo log. Entry k of pixel_log_ is change number pixel_base_ + k; changes before
  // pixel_oldest_ are no longer needed and go at the next compaction. Box entries past
  // box_count_ keep their masks' storage for reuse.
  bool logging_ = false;
  std::uint64_t epoch_ = 1;
  std::uint64_t serial_ = 0;
  std::vector<std::uint64_t> marks_;  // serials of the marks held, oldest first, from marks_head_
  std::size_t marks_head_ = 0;
  std::vector<PixelUndo> pixel_log_;
  std::uint64_t pixel_base_ = 0, pixel_oldest_ = 0;
  std::vector<BoxUndo> box_log_;
  std::size_t box_count_ = 0;
  std::uint64_t box_base_ = 0, box_oldest_ = 0;
};

}  // namespace vortelle
