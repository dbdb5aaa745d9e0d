#include "engine/arena.h"

#include <algorithm>

namespace vortelle {

void TArena::Resize(int cw, int ch) {
  cw = std::max(cw, 0);
  ch = std::max(ch, 0);
  if (cw == cw_ && ch == ch_ && !shown_.empty()) return;
  DropMarks();

  // The surface beneath the labels, as it was.
  std::vector<TColor> old_surface(shown_.size());
  for (std::size_t i = 0; i < shown_.size(); ++i)
    old_surface[i] = cover_[i] ? under_[i] : shown_[i];

  const std::size_t n = std::size_t(cw) * std::size_t(ch);
  std::vector<TColor> surface(n, clBlack);
  const int w = std::min(cw, cw_), h = std::min(ch, ch_);
  for (int y = 0; y < h; ++y)
    std::copy_n(old_surface.begin() + std::ptrdiff_t(y) * cw_, w,
                surface.begin() + std::ptrdiff_t(y) * cw);

  cw_ = cw;
  ch_ = ch;
  shown_ = std::move(surface);
  under_.assign(n, clBlack);
  cover_.assign(n, 0);
  for (const Overlay& o : overlays_) {
    if (!o.visible) continue;
    const Rect r = OverlayRect(o);
    for (int y = r.y0; y < r.y1; ++y)
      for (int x = r.x0; x < r.x1; ++x) ++cover_[std::size_t(y) * cw_ + x];
  }
  SaveUnder(Rect{0, 0, cw_, ch_});
  PaintOverlays(Rect{0, 0, cw_, ch_});
  dirty_.AddAll();
}

void TArena::Clear() {
  DropMarks();
  std::fill(shown_.begin(), shown_.end(), clBlack);
  // Only the pixels under labels keep a copy of the surface; clear those too.
  for (const Overlay& o : overlays_) {
    if (!o.visible) continue;
    const Rect r = OverlayRect(o);
    for (int y = r.y0; y < r.y1; ++y)
      std::fill_n(under_.begin() + std::ptrdiff_t(y) * cw_ + r.x0, r.x1 - r.x0, clBlack);
  }
  PaintOverlays(Rect{0, 0, cw_, ch_});
  const int mw = MapRectWidth(), mh = MapRectHeight();
  map_.Width = mw;
  map_.Height = mh;
  map_.Pixels.assign(std::size_t(mw) * std::size_t(mh), clBlack);
  dirty_.AddAll();
}

void TArena::SetMapPicture(const TPicture& picture) {
  DropMarks();
  map_.Width = picture.Width;
  map_.Height = picture.Height;
  map_.Pixels.assign(picture.Pixels.begin(), picture.Pixels.end());
}

void TArena::ComposeMap() {
  const int mw = std::min(MapRectWidth(), cw_ - kMapLeft);
  const int mh = std::min(MapRectHeight(), ch_ - kMapTop);
  DropMarks();
  if (mw <= 0 || mh <= 0 || map_.Width <= 0 || map_.Height <= 0) return;
  const int full_w = MapRectWidth(), full_h = MapRectHeight();

  stretch_x_.resize(std::size_t(mw));
  for (int dx = 0; dx < mw; ++dx)
    stretch_x_[std::size_t(dx)] = StretchIndex(dx, map_.Width, full_w);

  const TColor* src = map_.Pixels.data();
  const int* sx = stretch_x_.data();
  int prev_sy = -1;
  for (int dy = 0; dy < mh; ++dy) {
    const int sy = StretchIndex(dy, map_.Height, full_h);
    const TColor* row = src + std::size_t(sy) * map_.Width;
    TColor* dst = shown_.data() + std::size_t(kMapTop + dy) * cw_ + kMapLeft;
    if (sy == prev_sy) {
      std::copy_n(dst - cw_, mw, dst);  // an enlarged picture repeats rows: copy the one above
    } else if (map_.Width == full_w) {
      std::copy_n(row, mw, dst);  // a picture of the rectangle's own size, pixel for pixel
    } else {
      for (int dx = 0; dx < mw; ++dx) dst[dx] = row[sx[dx]];
    }
    prev_sy = sy;
  }
  // The map went under the labels too: move it beneath them and put them back on top.
  const Rect map_rect{kMapLeft, kMapTop, kMapLeft + mw, kMapTop + mh};
  for (const Overlay& o : overlays_) {
    if (!o.visible) continue;
    Rect r = OverlayRect(o);
    r.x0 = std::max(r.x0, map_rect.x0);
    r.y0 = std::max(r.y0, map_rect.y0);
    r.x1 = std::min(r.x1, map_rect.x1);
    r.y1 = std::min(r.y1, map_rect.y1);
    if (r.Empty()) continue;
    for (int y = r.y0; y < r.y1; ++y)
      std::copy_n(shown_.begin() + std::ptrdiff_t(y) * cw_ + r.x0, r.x1 - r.x0,
                  under_.begin() + std::ptrdiff_t(y) * cw_ + r.x0);
    PaintOverlays(r);
  }
  dirty_.AddAll();
}

void TArena::SetOverlay(int slot, bool visible, int left, int top, const TTextMask& mask,
                        TColor color) {
  if (slot < 0 || slot >= kMaxOverlays) return;
  Overlay& o = overlays_[std::size_t(slot)];
  if (logging_) {
    if (box_count_ == box_log_.size()) box_log_.emplace_back();
    BoxUndo& u = box_log_[box_count_++];
    u.slot = slot;
    u.old.visible = o.visible;
    u.old.left = o.left;
    u.old.top = o.top;
    u.old.color = o.color;
    u.old.mask.Width = o.mask.Width;
    u.old.mask.Height = o.mask.Height;
    u.old.mask.Bits.assign(o.mask.Bits.begin(), o.mask.Bits.end());
  }
  const Rect old_r = o.visible ? OverlayRect(o) : Rect{};

  // Take the old box off: where no other label covers, the surface comes back into view.
  for (int y = old_r.y0; y < old_r.y1; ++y)
    for (int x = old_r.x0; x < old_r.x1; ++x) {
      const std::size_t i = std::size_t(y) * cw_ + x;
      if (--cover_[i] == 0) shown_[i] = under_[i];
    }

  o.visible = visible;
  o.left = left;
  o.top = top;
  o.color = color;
  o.mask.Width = mask.Width;
  o.mask.Height = mask.Height;
  o.mask.Bits.assign(mask.Bits.begin(), mask.Bits.end());

  const Rect new_r = o.visible ? OverlayRect(o) : Rect{};
  for (int y = new_r.y0; y < new_r.y1; ++y)
    for (int x = new_r.x0; x < new_r.x1; ++x) {
      const std::size_t i = std::size_t(y) * cw_ + x;
      if (cover_[i]++ == 0) under_[i] = shown_[i];
    }

  if (!old_r.Empty()) {
    PaintOverlays(old_r);
    MarkDirty(old_r);
  }
  if (!new_r.Empty()) {
    PaintOverlays(new_r);
    MarkDirty(new_r);
  }
}

void TArena::HideOverlay(int slot) {
  if (slot < 0 || slot >= kMaxOverlays || !overlays_[std::size_t(slot)].visible) return;
  const Overlay& o = overlays_[std::size_t(slot)];
  SetOverlay(slot, false, o.left, o.top, TTextMask{}, o.color);
}

void TArena::Watch(int x, int y, std::size_t i) {
  if (logging_) pixel_log_.push_back({std::uint32_t(i), shown_[i]});
  if (track_dirty_) dirty_.AddPixel(x, y);
}

void TArena::WriteUnder(std::size_t i, TColor c) {
  if (logging_) pixel_log_.push_back({std::uint32_t(i), under_[i]});
  under_[i] = c;
}

TArena::TMark TArena::Mark() {
  if (!logging_) {
    logging_ = true;
    UpdateWatch();
    // A tick logs a handful of pixels; this holds many seconds of them.
    if (pixel_log_.capacity() == 0) pixel_log_.reserve(std::size_t(1) << 16);
    if (marks_.capacity() == 0) marks_.reserve(1024);
  }
  marks_.push_back(++serial_);
  return TMark{epoch_, serial_, pixel_base_ + pixel_log_.size(), box_base_ + box_count_};
}

bool TArena::Holds(const TMark& mark) const {
  return logging_ && mark.Epoch == epoch_ &&
         std::binary_search(marks_.begin() + std::ptrdiff_t(marks_head_), marks_.end(),
                            mark.Serial);
}

bool TArena::RewindTo(const TMark& mark) {
  if (!Holds(mark)) return false;
  logging_ = false;  // the undo itself is not logged
  UpdateWatch();
  // The surface beneath the labels does not depend on them, so pixels and boxes can each be
  // undone on their own: a pixel goes back where its label, if any, now keeps the surface.
  const std::size_t keep = std::size_t(mark.Pixels - pixel_base_);
  for (std::size_t k = pixel_log_.size(); k-- > keep;) {
    const PixelUndo u = pixel_log_[k];
    if (cover_[u.index] != 0) {
      under_[u.index] = u.old;
    } else if (shown_[u.index] != u.old) {
      shown_[u.index] = u.old;
      if (track_dirty_) dirty_.AddPixel(int(u.index % unsigned(cw_)), int(u.index / unsigned(cw_)));
    }
  }
  pixel_log_.resize(keep);
  const std::size_t keep_boxes = std::size_t(mark.Boxes - box_base_);
  for (std::size_t k = box_count_; k-- > keep_boxes;) {
    const BoxUndo& u = box_log_[k];
    SetOverlay(u.slot, u.old.visible, u.old.left, u.old.top, u.old.mask, u.old.color);
  }
  box_count_ = keep_boxes;
  while (marks_.back() > mark.Serial) marks_.pop_back();  // the marks after it are void
  logging_ = true;
  UpdateWatch();
  return true;
}

void TArena::Release(const TMark& mark) {
  if (!Holds(mark)) return;
  pixel_oldest_ = mark.Pixels;
  box_oldest_ = mark.Boxes;
  marks_head_ = std::size_t(
      std::lower_bound(marks_.begin() + std::ptrdiff_t(marks_head_), marks_.end(), mark.Serial) -
      marks_.begin());
  Compact();
}

void TArena::DropMarks() {
  if (!logging_ && pixel_log_.empty() && box_count_ == 0 && marks_.empty()) return;
  logging_ = false;
  UpdateWatch();
  ++epoch_;
  pixel_log_.clear();
  box_count_ = 0;
  pixel_base_ = pixel_oldest_ = box_base_ = box_oldest_ = 0;
  marks_.clear();
  marks_head_ = 0;
  serial_ = 0;
}

// Drops the entries no mark needs once they are half the log, so that a window of marks
// sliding along costs a copy now and then, not one per release.
void TArena::Compact() {
  if (marks_head_ > 256 && marks_head_ * 2 > marks_.size()) {
    marks_.erase(marks_.begin(), marks_.begin() + std::ptrdiff_t(marks_head_));
    marks_head_ = 0;
  }
  const std::size_t dead = std::size_t(pixel_oldest_ - pixel_base_);
  if (dead > 4096 && dead * 2 > pixel_log_.size()) {
    pixel_log_.erase(pixel_log_.begin(), pixel_log_.begin() + std::ptrdiff_t(dead));
    pixel_base_ = pixel_oldest_;
  }
  const std::size_t dead_boxes = std::size_t(box_oldest_ - box_base_);
  if (dead_boxes > 64 && dead_boxes * 2 > box_count_) {
    // Rotated, not erased: the masks' storage stays for the entries to come.
    std::rotate(box_log_.begin(), box_log_.begin() + std::ptrdiff_t(dead_boxes),
                box_log_.begin() + std::ptrdiff_t(box_count_));
    box_count_ -= dead_boxes;
    box_base_ = box_oldest_;
  }
}

TArena::Rect TArena::Clip(int left, int top, int w, int h) const {
  // The right and bottom edges are exclusive: a label at left -5 and 20 wide runs from 0 to 15.
  Rect r{std::max(left, 0), std::max(top, 0), std::min(left + w, cw_), std::min(top + h, ch_)};
  if (r.Empty()) return Rect{};
  return r;
}

TArena::Rect TArena::OverlayRect(const Overlay& o) const {
  return Clip(o.left, o.top, o.mask.Width, o.mask.Height);
}

void TArena::SaveUnder(const Rect& r) {
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x) {
      const std::size_t i = std::size_t(y) * cw_ + x;
      if (cover_[i]) under_[i] = shown_[i];
    }
}

// Paints every visible label over r, in slot order, so later slots lie on top.
void TArena::PaintOverlays(const Rect& r) {
  for (const Overlay& o : overlays_) {
    if (!o.visible) continue;
    const Rect b = OverlayRect(o);
    const int x0 = std::max(b.x0, r.x0), x1 = std::min(b.x1, r.x1);
    const int y0 = std::max(b.y0, r.y0), y1 = std::min(b.y1, r.y1);
    // Mask positions count from the label's own corner, so with left -5 the first visible column
    // is mask column 5. Unset bits are painted black, which makes a label a solid box.
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        shown_[std::size_t(y) * cw_ + x] = o.mask.At(x - o.left, y - o.top) ? o.color : clBlack;
  }
}

void TArena::MarkDirty(const Rect& r) {
  if (track_dirty_) dirty_.Add({r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0});
}

}  // namespace vortelle
