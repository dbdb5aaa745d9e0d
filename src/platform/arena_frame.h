#pragma once
#include <QImage>

#include "engine/arena.h"
#include "platform/palette.h"

namespace vortelle {

// The arena's colours in a window's pixel format, shown with the active palette. Only what
// changed since the last flush is converted (all of it after a palette change); the image is
// reallocated only when the arena's size changes.
class TArenaFrame {
 public:
  const QImage& Image() const { return image_; }
  // The palette changed since the last flush: the image shows the old one.
  bool Outdated() const { return generation_ != PaletteGeneration(); }

  // Converts what changed in the arena and forgets the changes: all() when the whole arena was
  // converted, part(rect) for each converted rectangle otherwise.
  template <typename All, typename Part>
  void Flush(TArena& arena, All all, Part part) {
    const int cw = arena.ClientWidth(), ch = arena.ClientHeight();
    TDirtyRegion& dirty = arena.Dirty();
    if (image_.width() != cw || image_.height() != ch) {
      image_ = cw > 0 && ch > 0 ? QImage(cw, ch, QImage::Format_RGB32) : QImage();
      dirty.AddAll();
    }
    if (generation_ != PaletteGeneration()) {
      generation_ = PaletteGeneration();
      dirty.AddAll();
    }
    if (dirty.Empty()) return;
    if (dirty.All()) {
      Convert(arena, 0, 0, cw, ch);
      all();
    } else {
      for (int i = 0; i < dirty.Count(); ++i) {
        const TDirtyRegion::Rect& r = dirty[i];
        Convert(arena, r.x, r.y, r.w, r.h);
        part(r);
      }
    }
    dirty.Clear();
  }

 private:
  void Convert(const TArena& arena, int x, int y, int w, int h);

  QImage image_;
  unsigned generation_ = PaletteGeneration();
};

}  // namespace vortelle
