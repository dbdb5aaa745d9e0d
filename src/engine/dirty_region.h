#pragma once
#include <algorithm>
#include <array>

namespace vortelle {

// The parts of the arena that changed since the window last repainted. A tick changes a few
// scattered pixels; past kMax of them the list folds into their bounding box.
class TDirtyRegion {
 public:
  struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
  };
  static constexpr int kMax = 256;

  void AddPixel(int x, int y) { Add(Rect{x, y, 1, 1}); }
  void Add(const Rect& r) {
    if (all_ || r.w <= 0 || r.h <= 0) return;
    if (count_ < kMax) {
      rects_[count_++] = r;
      return;
    }
    Rect b = Bounds();
    const int x1 = std::max(b.x + b.w, r.x + r.w), y1 = std::max(b.y + b.h, r.y + r.h);
    b.x = std::min(b.x, r.x);
    b.y = std::min(b.y, r.y);
    b.w = x1 - b.x;
    b.h = y1 - b.y;
    rects_[0] = b;
    count_ = 1;
  }
  void AddAll() { all_ = true; }

  bool All() const { return all_; }
  bool Empty() const { return !all_ && count_ == 0; }
  int Count() const { return count_; }
  const Rect& operator[](int i) const { return rects_[i]; }
  void Clear() {
    all_ = false;
    count_ = 0;
  }

 private:
  Rect Bounds() const {
    Rect b = rects_[0];
    for (int i = 1; i < count_; ++i) {
      const Rect& r = rects_[i];
      const int x1 = std::max(b.x + b.w, r.x + r.w), y1 = std::max(b.y + b.h, r.y + r.h);
      b.x = std::min(b.x, r.x);
      b.y = std::min(b.y, r.y);
      b.w = x1 - b.x;
      b.h = y1 - b.y;
    }
    return b;
  }

  std::array<Rect, kMax> rects_{};
  int count_ = 0;
  bool all_ = false;
};

}  // namespace vortelle
