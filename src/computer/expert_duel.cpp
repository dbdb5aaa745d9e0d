#include "computer/expert_duel.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace vortelle {

namespace {

constexpr int kDx[4] = {1, 0, -1, 0};
constexpr int kDy[4] = {0, 1, 0, -1};
// A leaf where a head has no way on: far beyond any count of pixels in the square.
constexpr long kLost = 1L << 30;

}  // namespace

void TPixelDuel::Reserve(int radius, int budget) {
  budget_ = budget;
  if (radius == radius_) return;
  radius_ = radius;
  // The square and a solid frame around it, so that a step never needs a bounds check.
  side_ = 2 * radius + 3;
  const std::size_t n = std::size_t(side_) * std::size_t(side_);
  solid_.assign(n, 1);
  owner_.assign(n, 0);
  dist_.assign(n, 0);
  queue_.assign(n, 0);
}

// Two-source breadth-first pass from the two new heads over the square: pixels one reaches
// strictly first are its own. The pass goes ring by ring from both, so cutting it at the budget
// is fair to both.
long TPixelDuel::Leaf(int a, int b) {
  if (a == b) return -kLost / 2;  // both crash
  const int step[4] = {1, side_, -1, -side_};
  auto has_way = [&](int c, int other) {
    for (const int s : step)
      if (solid_[std::size_t(c + s)] == 0 && c + s != other) return true;
    return false;
  };
  const bool my_way = has_way(a, b), their_way = has_way(b, a);
  if (!my_way) return -kLost;
  if (!their_way) return kLost;
  std::fill(owner_.begin(), owner_.end(), 0);
  int head = 0, tail = 0;
  owner_[std::size_t(a)] = 1;
  owner_[std::size_t(b)] = 2;
  dist_[std::size_t(a)] = 0;
  dist_[std::size_t(b)] = 0;
  queue_[std::size_t(tail++)] = a;
  queue_[std::size_t(tail++)] = b;
  long score = 0;
  while (head < tail && tail < budget_) {
    const int c = queue_[std::size_t(head++)];
    const std::int8_t o = owner_[std::size_t(c)];
    if (o == 3) continue;  // shared pixels claim nothing onwards
    const std::int16_t nd = std::int16_t(dist_[std::size_t(c)] + 1);
    for (const int s : step) {
      const int m = c + s;
      if (solid_[std::size_t(m)] != 0) continue;
      std::int8_t& om = owner_[std::size_t(m)];
      if (om == 0) {
        om = o;
        dist_[std::size_t(m)] = nd;
        queue_[std::size_t(tail++)] = m;
        score += o == 1 ? 1 : -1;
      } else if (om != o && om != 3 && dist_[std::size_t(m)] == nd) {
        // Reached by both at once: neither's.
        score += om == 1 ? -1 : 1;
        om = 3;
      }
    }
  }
  work_ += tail;
  return score;
}

bool TPixelDuel::Score(const TArena& arena, TPoint me, TPoint rival, const TPoint* ways, int n,
                       std::array<long, 4>& score) {
  work_ = 0;
  if (std::abs(me.X - rival.X) > radius_ || std::abs(me.Y - rival.Y) > radius_) return false;
  // The square's inside is 2 * radius + 1 pixels wide, from (ox_, oy_).
  ox_ = (me.X + rival.X) / 2 - radius_;
  oy_ = (me.Y + rival.Y) / 2 - radius_;
  const int inner = side_ - 2, cw = arena.ClientWidth(), ch = arena.ClientHeight();
  const TColor* shown = arena.Shown();
  for (int y = 0; y < inner; ++y) {
    std::uint8_t* row = &solid_[std::size_t((y + 1) * side_ + 1)];
    const int ay = oy_ + y;
    if (ay < 0 || ay >= ch) {
      std::fill(row, row + inner, std::uint8_t(1));
      continue;
    }
    const TColor* src = shown + std::size_t(ay) * std::size_t(cw);
    for (int x = 0; x < inner; ++x) {
      const int ax = ox_ + x;
      row[x] = (ax < 0 || ax >= cw || src[ax] != clBlack) ? 1 : 0;
    }
  }
  auto inside = [&](TPoint p) {
    return p.X >= ox_ && p.Y >= oy_ && p.X < ox_ + inner && p.Y < oy_ + inner;
  };
  auto at = [&](TPoint p) { return (p.Y - oy_ + 1) * side_ + (p.X - ox_ + 1); };
  if (!inside(me) || !inside(rival)) return false;
  solid_[std::size_t(at(me))] = 1;
  solid_[std::size_t(at(rival))] = 1;
  int replies[4];
  int nreplies = 0;
  for (int d = 0; d < 4; ++d) {
    const TPoint q{rival.X + kDx[d], rival.Y + kDy[d]};
    if (inside(q) && solid_[std::size_t(at(q))] == 0) replies[nreplies++] = at(q);
  }
  for (int i = 0; i < n; ++i) {
    if (!inside(ways[i])) return false;
    long worst = nreplies == 0 ? kLost : LONG_MAX;
    for (int j = 0; j < nreplies; ++j) worst = std::min(worst, Leaf(at(ways[i]), replies[j]));
    score[std::size_t(i)] = worst;
  }
  return true;
}

}  // namespace vortelle
