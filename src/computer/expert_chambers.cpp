#include "computer/expert_chambers.h"

#include <algorithm>

namespace vortelle {

namespace {

constexpr int kDx[4] = {1, 0, -1, 0};
constexpr int kDy[4] = {0, 1, 0, -1};

// Longest path a chamber of a pixels of its entry's colour and b of the other can hold.
long ParityBound(long a, long b) {
  return a > b ? 2 * b + 1 : 2 * a;
}

}  // namespace

void TChamberEstimate::Reserve(int cw, int ch, int budget) {
  if (cw != cw_ || ch != ch_) {
    cw_ = cw;
    ch_ = ch;
    id_.assign(std::size_t(cw) * std::size_t(ch), -1);
  }
  if (budget + 1 <= cap_) return;
  cap_ = budget + 1;  // the pixels and the node beyond them
  const std::size_t n = std::size_t(cap_);
  pix_.assign(n, 0);
  beyond_.assign(n, 0);
  seen_.assign(n, 0);
  pass_ = 0;
  disc_.assign(n, 0);
  low_.assign(n, 0);
  parent_.assign(n, 0);
  stack_.assign(n, 0);
  it_.assign(n, 0);
  own_.assign(n, {0, 0});
  big_.assign(n, 0);
  best_.assign(n, 0);
  rim_.assign(n, 0);
}

int TChamberEstimate::Next(int v) {
  if (v == out_) return rim_next_ < nrim_ ? rim_[std::size_t(rim_next_++)] : -1;
  const std::size_t k = std::size_t(v);
  const int x = int(pix_[k] & 0xFFFFu), y = int(pix_[k] >> 16);
  while (it_[k] < 4) {
    const int d = it_[k]++;
    const int nx = x + kDx[d], ny = y + kDy[d];
    if (nx < 0 || ny < 0 || nx >= cw_ || ny >= ch_) continue;
    const int id = id_[std::size_t(ny) * std::size_t(cw_) + std::size_t(nx)];
    if (id >= 0) return id;
  }
  if (it_[k] == 4) {
    it_[k] = 5;
    if (beyond_[k] != 0 && out_ >= 0) return out_;
  }
  return -1;
}

long TChamberEstimate::Chamber(int v) const {
  const std::size_t k = std::size_t(v);
  const int c = v == out_ ? 0 : int(((pix_[k] & 0xFFFFu) + (pix_[k] >> 16)) & 1u);
  return ParityBound(own_[k][std::size_t(c)], own_[k][std::size_t(c ^ 1)]) +
         (big_[k] != 0 ? kOutside : 0) + best_[k];
}

// A depth-first pass from root over the gathered nodes (Tarjan's cut vertices, kept on an
// explicit stack). A subtree that cannot reach above its parent hangs off the parent's chamber;
// the rest of a subtree belongs to the parent's chamber.
long TChamberEstimate::Walk(int root) {
  if (++pass_ == 0) {
    std::fill(seen_.begin(), seen_.end(), 0);
    pass_ = 1;
  }
  int time = 0, sp = 0;
  rim_next_ = 0;
  auto open = [&](int v, int parent) {
    const std::size_t k = std::size_t(v);
    seen_[k] = pass_;
    disc_[k] = low_[k] = time++;
    parent_[k] = parent;
    it_[k] = 0;
    own_[k] = {0, 0};
    if (v != out_) own_[k][((pix_[k] & 0xFFFFu) + (pix_[k] >> 16)) & 1u] = 1;
    big_[k] = v == out_ ? 1 : 0;
    best_[k] = 0;
    stack_[std::size_t(sp++)] = v;
  };
  open(root, -1);
  while (sp > 0) {
    const int v = stack_[std::size_t(sp - 1)];
    const int w = Next(v);
    if (w >= 0) {
      if (seen_[std::size_t(w)] != pass_)
        open(w, v);
      else if (w != parent_[std::size_t(v)])
        low_[std::size_t(v)] = std::min(low_[std::size_t(v)], disc_[std::size_t(w)]);
      continue;
    }
    --sp;
    const int p = parent_[std::size_t(v)];
    if (p < 0) break;
    const std::size_t kv = std::size_t(v), kp = std::size_t(p);
    low_[kp] = std::min(low_[kp], low_[kv]);
    if (low_[kv] >= disc_[kp]) {
      best_[kp] = std::max(best_[kp], Chamber(v));
    } else {
      own_[kp][0] += own_[kv][0];
      own_[kp][1] += own_[kv][1];
      big_[kp] = std::uint8_t(big_[kp] | big_[kv]);
      best_[kp] = std::max(best_[kp], best_[kv]);
    }
  }
  work_ += time;
  return Chamber(root);
}

void TChamberEstimate::Mark(TPoint p, std::int32_t id) {
  if (p.X >= 0 && p.Y >= 0 && p.X < cw_ && p.Y < ch_)
    id_[std::size_t(p.Y) * std::size_t(cw_) + std::size_t(p.X)] = id;
}

void TChamberEstimate::Measure(const TArena& arena, const TPoint* ways, int n, TPoint head,
                               const TPoint* blocked, int nblocked, int budget,
                               std::array<long, 4>& value) {
  work_ = 0;
  value.fill(0);
  budget = std::min(budget, cap_ - 1);
  if (n <= 0 || budget < n) return;
  const TColor* shown = arena.Shown();
  const std::size_t w = std::size_t(cw_);
  auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < cw_ && y < ch_; };
  Mark(head, -2);
  for (int i = 0; i < nblocked; ++i) Mark(blocked[i], -2);
  // Gather: breadth first from every way at once, so that the ways are weighed over the same
  // pixels.
  nodes_ = 0;
  std::array<int, 4> root{-1, -1, -1, -1};
  for (int i = 0; i < n; ++i) {
    const TPoint p = ways[i];
    if (!inside(p.X, p.Y)) continue;
    std::int32_t& id = id_[std::size_t(p.Y) * w + std::size_t(p.X)];
    if (id == -1) {
      id = nodes_;
      pix_[std::size_t(nodes_)] = std::uint32_t(p.Y) << 16 | std::uint32_t(p.X);
      beyond_[std::size_t(nodes_++)] = 0;
    }
    if (id >= 0) root[std::size_t(i)] = id;
  }
  nrim_ = 0;
  for (int at = 0; at < nodes_; ++at) {
    const int x = int(pix_[std::size_t(at)] & 0xFFFFu), y = int(pix_[std::size_t(at)] >> 16);
    for (int d = 0; d < 4; ++d) {
      const int nx = x + kDx[d], ny = y + kDy[d];
      if (!inside(nx, ny)) continue;
      const std::size_t q = std::size_t(ny) * w + std::size_t(nx);
      if (id_[q] != -1 || shown[q] != clBlack) continue;
      if (nodes_ < budget) {
        id_[q] = nodes_;
        pix_[std::size_t(nodes_)] = std::uint32_t(ny) << 16 | std::uint32_t(nx);
        beyond_[std::size_t(nodes_++)] = 0;
      } else if (beyond_[std::size_t(at)] == 0) {
        beyond_[std::size_t(at)] = 1;
        rim_[std::size_t(nrim_++)] = at;
      }
    }
  }
  out_ = nrim_ > 0 ? nodes_ : -1;
  if (out_ >= 0) pix_[std::size_t(out_)] = 0;
  work_ += nodes_;
  for (int i = 0; i < n; ++i)
    if (root[std::size_t(i)] >= 0) value[std::size_t(i)] = Walk(root[std::size_t(i)]);
  // Leave the pixel map as it was found.
  for (int k = 0; k < nodes_; ++k) {
    const std::uint32_t p = pix_[std::size_t(k)];
    id_[std::size_t(p >> 16) * w + std::size_t(p & 0xFFFFu)] = -1;
  }
  Mark(head, -1);
  for (int i = 0; i < nblocked; ++i) Mark(blocked[i], -1);
}

void ShortWays(const std::array<long, 4>& value, int n, int slack_pct, std::array<bool, 4>& out) {
  out.fill(false);
  long best = 0;
  for (int i = 0; i < n; ++i) best = std::max(best, value[std::size_t(i)]);
  const bool far = best >= TChamberEstimate::kOutside;
  const long best_visits = far ? best - TChamberEstimate::kOutside : best;
  for (int i = 0; i < n; ++i) {
    const long v = value[std::size_t(i)];
    if (far && v < TChamberEstimate::kOutside) {
      out[std::size_t(i)] = true;
      continue;
    }
    const long visits = far ? v - TChamberEstimate::kOutside : v;
    out[std::size_t(i)] = visits + best_visits * slack_pct / 100 < best_visits;
  }
}

}  // namespace vortelle
