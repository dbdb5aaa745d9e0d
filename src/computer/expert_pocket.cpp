#include "computer/expert_pocket.h"

namespace vortelle {

namespace {

constexpr int kDx[4] = {1, 0, -1, 0};
constexpr int kDy[4] = {0, 1, 0, -1};

}  // namespace

void TPocketRace::Reserve(int budget, int work) {
  budget_ = budget;
  cap_ = work;
  // A level adds at most three pixels for each one before it, so the queues hold the whole
  // budget and a last level's overshoot.
  own_.assign(std::size_t(budget) * 4 + 8, 0);
  other_.assign(std::size_t(work) * 4 + 16, 0);
}

long TPocketRace::Measure(const TArena& arena, std::uint32_t* stamp, std::uint32_t base,
                          TPoint way, TPoint head, const TPoint* rivals, int nrivals, int margin) {
  work_ = 0;
  if (budget_ <= 0) return kOpen;
  const int cw = arena.ClientWidth(), ch = arena.ClientHeight();
  const std::uint32_t mine = base, theirs = base + 1;
  const TColor* shown = arena.Shown();
  const std::size_t width = std::size_t(cw);
  auto at = [&](int x, int y) { return std::size_t(y) * width + std::size_t(x); };
  auto open = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < cw && y < ch && shown[at(x, y)] == clBlack &&
           stamp[at(x, y)] < mine && !(x == head.X && y == head.Y);
  };

  // One level of a front: each pixel of the last level takes its open neighbours.
  auto grow = [&](std::vector<std::uint32_t>& q, int& qhead, int& qtail, std::uint32_t mark) {
    const int end = qtail;
    while (qhead < end) {
      const std::uint32_t v = q[std::size_t(qhead++)];
      const int x = int(v & 0xFFFF), y = int(v >> 16);
      for (int d = 0; d < 4; ++d) {
        const int nx = x + kDx[d], ny = y + kDy[d];
        if (!open(nx, ny)) continue;
        stamp[at(nx, ny)] = mark;
        q[std::size_t(qtail++)] = std::uint32_t(ny) << 16 | std::uint32_t(nx);
      }
    }
  };

  int ohead = 0, otail = 0;
  for (int r = 0; r < nrivals; ++r)
    other_[std::size_t(otail++)] = std::uint32_t(rivals[r].Y) << 16 | std::uint32_t(rivals[r].X);
  // One level of the others' fronts; false once they have used their work.
  auto grow_others = [&] {
    grow(other_, ohead, otail, theirs);
    return otail <= cap_;
  };

  // The others move in this tick before the rider reaches its way, and `margin` ticks besides.
  for (int t = 0; t <= margin; ++t)
    if (!grow_others()) {
      work_ = otail;
      return kOpen;
    }
  int mhead = 0, mtail = 0;
  if (open(way.X, way.Y)) {
    stamp[at(way.X, way.Y)] = mine;
    own_[std::size_t(mtail++)] = std::uint32_t(way.Y) << 16 | std::uint32_t(way.X);
  }
  while (mhead < mtail) {
    if (!grow_others()) {
      work_ = otail + mtail;
      return kOpen;
    }
    grow(own_, mhead, mtail, mine);
    if (mtail > budget_) {
      work_ = otail + mtail;
      return kOpen;
    }
  }
  work_ = otail + mtail;
  return mtail;
}

void ShutPockets(const std::array<long, 4>& value, int n, std::array<bool, 4>& out) {
  out.fill(false);
  bool open = false;
  for (int i = 0; i < n; ++i) open = open || value[std::size_t(i)] == TPocketRace::kOpen;
  if (!open) return;
  for (int i = 0; i < n; ++i) out[std::size_t(i)] = value[std::size_t(i)] != TPocketRace::kOpen;
}

}  // namespace vortelle
