#include "computer/expert_chambers.h"

#include <algorithm>

namespace vortelle {

namespace {

constexpr int kDx[4] = {1, 0, -1, 0};
constexpr int kDy[4] = {0, 1, 0, -1};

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
  node_.assign(n, Node{});
  pix_.assign(n, 0);
  stack_.assign(n, 0);
  rim_.assign(n, 0);
  pass_ = 0;
}

int TChamberEstimate::Next(int v) {
  if (v == out_) return rim_next_ < nrim_ ? rim_[std::size_t(rim_next_++)] : -1;
  Node& a = node_[std::size_t(v)];
  while (a.it < 5) {
    const int w = a.next[a.it++];
    if (w >= 0) return w;
  }
  return -1;
}

long TChamberEstimate::Chamber(int v) const {
  const Node& a = node_[std::size_t(v)];
  const int c = a.colour;
  return ParityBound(a.own[c], a.own[c ^ 1]) + (a.big != 0 ? kOutside : 0) + a.best;
}

// A depth-first pass from root over the gathered nodes (Tarjan's cut vertices, kept on an
// explicit stack). A subtree that cannot reach above its parent hangs off the parent's chamber;
// the rest of a subtree belongs to the parent's chamber.
long TChamberEstimate::Walk(int root) {
  if (++pass_ == 0) {
    for (Node& a : node_) a.seen = 0;
    pass_ = 1;
  }
  int time = 0, sp = 0;
  rim_next_ = 0;
  cuts_ = 0;
  auto open = [&](int v, int parent) {
    Node& a = node_[std::size_t(v)];
    a.seen = pass_;
    a.disc = a.low = time++;
    a.parent = parent;
    a.it = 0;
    a.own[0] = a.own[1] = 0;
    if (v != out_) a.own[a.colour] = 1;
    a.big = v == out_ ? 1 : 0;
    a.best = 0;
    stack_[std::size_t(sp++)] = v;
  };
  open(root, -1);
  while (sp > 0) {
    const int v = stack_[std::size_t(sp - 1)];
    const int w = Next(v);
    Node& a = node_[std::size_t(v)];
    if (w >= 0) {
      const Node& b = node_[std::size_t(w)];
      if (b.seen != pass_)
        open(w, v);
      else if (w != a.parent)
        a.low = std::min(a.low, b.disc);
      continue;
    }
    --sp;
    if (a.parent < 0) break;
    Node& p = node_[std::size_t(a.parent)];
    p.low = std::min(p.low, a.low);
    if (a.low >= p.disc) {
      ++cuts_;  // at the root too: each of its subtrees is one
      p.best = std::max(p.best, Chamber(v));
    } else {
      p.own[0] += a.own[0];
      p.own[1] += a.own[1];
      p.big = std::uint8_t(p.big | a.big);
      p.best = std::max(p.best, a.best);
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
  nodes_ = 0;
  auto gather = [&](int x, int y, std::size_t q) {
    id_[q] = nodes_;
    pix_[std::size_t(nodes_)] = std::uint32_t(y) << 16 | std::uint32_t(x);
    Node& a = node_[std::size_t(nodes_)];
    for (std::int32_t& m : a.next) m = -1;
    a.colour = std::uint8_t((x + y) & 1);
    return nodes_++;
  };
  // Gather: breadth first from every way at once, so that the ways are weighed over the same
  // pixels; each pixel's neighbours among them are noted both ways as they are met.
  std::array<int, 4> root{-1, -1, -1, -1};
  for (int i = 0; i < n; ++i) {
    const TPoint p = ways[i];
    if (!inside(p.X, p.Y)) continue;
    const std::size_t q = std::size_t(p.Y) * w + std::size_t(p.X);
    if (id_[q] == -1) gather(p.X, p.Y, q);
    if (id_[q] >= 0) root[std::size_t(i)] = id_[q];
  }
  nrim_ = 0;
  for (int at = 0; at < nodes_; ++at) {
    const int x = int(pix_[std::size_t(at)] & 0xFFFFu), y = int(pix_[std::size_t(at)] >> 16);
    for (int d = 0; d < 4; ++d) {
      const int nx = x + kDx[d], ny = y + kDy[d];
      if (!inside(nx, ny)) continue;
      const std::size_t q = std::size_t(ny) * w + std::size_t(nx);
      int id = id_[q];
      if (id == -1 && shown[q] == clBlack) {
        if (nodes_ < budget) {
          id = gather(nx, ny, q);
        } else if (node_[std::size_t(at)].next[4] < 0) {
          node_[std::size_t(at)].next[4] = budget;  // the node beyond, numbered after the rest
          rim_[std::size_t(nrim_++)] = at;
        }
      }
      if (id >= 0) {
        node_[std::size_t(at)].next[d] = id;
        node_[std::size_t(id)].next[(d + 2) & 3] = at;
      }
    }
  }
  out_ = nrim_ > 0 ? nodes_ : -1;
  // Fewer pixels than the budget were gathered only when nothing is beyond them; else the node
  // beyond is numbered budget, which is nodes_.
  if (out_ >= 0) node_[std::size_t(out_)].colour = 0;
  work_ += nodes_;
  // When the first pass finds no cut pixel, its region is one chamber whichever way enters it:
  // the other ways into it are worth the same.
  bool one_chamber = false;
  long first = 0;
  std::uint32_t first_pass = 0;
  for (int i = 0; i < n; ++i) {
    const int r = root[std::size_t(i)];
    if (r < 0) continue;
    if (one_chamber && node_[std::size_t(r)].seen == first_pass) {
      value[std::size_t(i)] = first;
      continue;
    }
    value[std::size_t(i)] = Walk(r);
    if (!one_chamber && cuts_ <= 1) {
      one_chamber = true;
      first = value[std::size_t(i)];
      first_pass = pass_;
    }
  }
  // Leave the pixel map as it was found.
  for (int k = 0; k < nodes_; ++k) {
    const std::uint32_t p = pix_[std::size_t(k)];
    id_[std::size_t(p >> 16) * w + std::size_t(p & 0xFFFFu)] = -1;
  }
  Mark(head, -1);
  for (int i = 0; i < nblocked; ++i) Mark(blocked[i], -1);
}

bool MayCut(const TArena& arena, TPoint p, TPoint head) {
  auto free_at = [&](int x, int y) {
    return !(x == head.X && y == head.Y) && arena.Read(x, y) == clBlack;
  };
  // The sides in turn (right, down, left, up) and the corner after each.
  bool side[4], corner[4];
  for (int d = 0; d < 4; ++d) {
    side[d] = free_at(p.X + kDx[d], p.Y + kDy[d]);
    const int e = (d + 1) & 3;
    corner[d] = free_at(p.X + kDx[d] + kDx[e], p.Y + kDy[d] + kDy[e]);
  }
  int groups = 0, sides = 0;
  for (int d = 0; d < 4; ++d) {
    if (!side[d]) continue;
    ++sides;
    const int before = (d + 3) & 3;  // a group starts at a side not joined to the one before
    if (!(side[before] && corner[before])) ++groups;
  }
  if (sides == 4 && groups == 0) return false;  // joined all round
  return groups > 1;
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
