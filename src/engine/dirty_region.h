#pragma once
#include <algorithm>
#include <array>

namespace vortelle {

// The parts of the arena that changed since the window last repainted. A tick changes a few
// scattered pixels; past kMax of them a change joins the box, among the newest few, that grows
// least by it, so a long correction or a trail unwound at once still repaints near the pixels
// that changed, not the box around them all.
class TDirtyRegion {
 public:
  struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
  };
  static constexpr int kMax = 256;
  static constexpr int kJoin = 32;  // boxes a change past kMax may join: the newest, where trails go on

  void AddPixel(int x, int y) { Add(Rect{x, y, 1, 1}); }
  void Add(const Rect& r) {
    if (all_ || r.w <= 0 || r.h <= 0) return;
    if (count_ < kMax) {
      rects_[count_++] = r;
      return;
    }
    int best = count_ - 1;
    long long least = -1;
    for (int i = count_ - 1; i >= count_ - kJoin; --i) {
      const long long grow = Area(Union(rects_[i], r)) - Area(rects_[i]);
      if (least < 0 || grow < least) {
        least = grow;
        best = i;
      }
    }
    // The box just grown becomes the newest, where the next change of its trail looks first.
    const Rect joined = Union(rects_[best], r);
    rects_[best] = rects_[count_ - 1];
    rects_[count_ - 1] = joined;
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
  static Rect Union(const Rect& a, const Rect& b) {
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return Rect{x0, y0, x1 - x0, y1 - y0};
  }
  static long long Area(const Rect& r) { return (long long)r.w * r.h; }

  std::array<Rect, kMax> rects_{};
  int count_ = 0;
  bool all_ = false;
};

}  // namespace vortelle
