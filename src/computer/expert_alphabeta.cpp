#include "computer/expert_alphabeta.h"

#include <algorithm>
#include <climits>

namespace vortelle {

void TCoarseAlphaBeta::Reserve(int blocks) {
  const std::size_t n = std::size_t(std::max(blocks, 1));
  taken_.assign(n, 0);
  owner_.assign(n, 0);
  dist_.assign(n, kCoarseFar);
  queue_.assign(n, 0);
}

// The free blocks beside from that no line has taken, those nearest toward first: a step at the
// other head is the one that most often cuts, so it settles the window soonest.
int TCoarseAlphaBeta::Order(int from, int toward, int* out) const {
  int n = 0, key[4];
  for (int d = 0; d < 4; ++d) {
    const int b = g_->Step(from, d);
    if (b < 0 || g_->Solid[b] != 0 || taken_[std::size_t(b)] != 0) continue;
    const int k = g_->Apart(b, toward);
    int i = n++;
    for (; i > 0 && key[i - 1] > k; --i) {
      key[i] = key[i - 1];
      out[i] = out[i - 1];
    }
    key[i] = k;
    out[i] = b;
  }
  return n;
}

// Territory: one breadth-first pass from both sides at once over the free blocks no line has
// taken. A block reached first by one side is its own; reached by both at the same distance,
// neither's, as two separate passes would count it.
TCoarseAlphaBeta::Value TCoarseAlphaBeta::Leaf() {
  if (out_ || (limit_ > 0 && work_ >= limit_)) {
    out_ = true;
    return {};
  }
  const TCoarseGrid& g = *g_;
  int head = 0, tail = 0;
  auto seed = [&](int b, std::uint8_t o) {
    if (dist_[std::size_t(b)] == 0) {
      owner_[std::size_t(b)] |= o;
      return;
    }
    dist_[std::size_t(b)] = 0;
    owner_[std::size_t(b)] = o;
    queue_[std::size_t(tail++)] = b;
  };
  seed(me_, 1);
  seed(rival_, 2);
  for (int i = 0; i < nstatics_; ++i) seed(statics_[i], 2);
  while (head < tail) {
    const int c = queue_[std::size_t(head++)];
    const std::uint8_t o = owner_[std::size_t(c)];
    const std::int16_t nd = std::int16_t(dist_[std::size_t(c)] + 1);
    for (int d = 0; d < 4; ++d) {
      const int m = g.Step(c, d);
      if (m < 0 || g.Solid[m] != 0 || taken_[std::size_t(m)] != 0) continue;
      std::int16_t& dm = dist_[std::size_t(m)];
      if (dm == kCoarseFar) {
        dm = nd;
        owner_[std::size_t(m)] = o;
        queue_[std::size_t(tail++)] = m;
      } else {
        if (owner_[std::size_t(m)] != o) contact_ = true;
        if (dm == nd) owner_[std::size_t(m)] |= o;
      }
    }
  }
  Value v;
  for (int q = 0; q < tail; ++q) {
    const std::size_t c = std::size_t(queue_[std::size_t(q)]);
    v.Mine += owner_[c] == 1;
    v.Theirs += owner_[c] == 2;
    if (owner_[c] == 3) contact_ = true;
    dist_[c] = kCoarseFar;
  }
  work_ += tail;
  v.Score = long(v.Mine) - long(v.Theirs);
  return v;
}

TCoarseAlphaBeta::Value TCoarseAlphaBeta::Mine(int moves_left, long alpha, long beta) {
  int steps[4];
  const int n = Order(me_, rival_, steps);
  if (n == 0) return Theirs(moves_left, alpha, beta);  // stands still
  Value best{LONG_MIN, 0, 0};
  const int from = me_;
  for (int i = 0; i < n; ++i) {
    taken_[std::size_t(steps[i])] = 1;
    me_ = steps[i];
    const Value v = Theirs(moves_left, alpha, beta);
    me_ = from;
    taken_[std::size_t(steps[i])] = 0;
    if (v.Score > best.Score) best = v;
    alpha = std::max(alpha, v.Score);
    if (alpha >= beta || out_) break;
  }
  return best;
}

TCoarseAlphaBeta::Value TCoarseAlphaBeta::Theirs(int moves_left, long alpha, long beta) {
  int steps[4];
  const int n = Order(rival_, me_, steps);
  if (n == 0) return moves_left > 1 ? Mine(moves_left - 1, alpha, beta) : Leaf();
  Value worst{LONG_MAX, 0, 0};
  const int from = rival_;
  for (int i = 0; i < n; ++i) {
    taken_[std::size_t(steps[i])] = 1;
    rival_ = steps[i];
    const Value v = moves_left > 1 ? Mine(moves_left - 1, alpha, beta) : Leaf();
    rival_ = from;
    taken_[std::size_t(steps[i])] = 0;
    if (v.Score < worst.Score) worst = v;
    beta = std::min(beta, v.Score);
    if (alpha >= beta || out_) break;
  }
  return worst;
}

TCoarseChoice TCoarseAlphaBeta::Search(const TCoarseGrid& g, int me, int heading,
                                       const int* others, int nothers, int want, int moves,
                                       int work) {
  g_ = &g;
  work_ = 0;
  depth_ = 0;
  TCoarseChoice out;
  const long all = long(g.Width) * long(g.Height);

  // Its ways, as TCoarseSearch takes them: never back, a block that is not free a last resort.
  int dirs[4], srcs[4];
  const int nways = g.Ways(me, heading, dirs, srcs);
  if (nways == 0 || nothers == 0) return out;

  const int nearest = g.Nearest(me, others, nothers);
  nstatics_ = 0;
  for (int o = 0; o < nothers && nstatics_ < 8; ++o)
    if (o != nearest) statics_[nstatics_++] = others[o];

  // The way it was going is searched first, with the whole window, so that its worth is exact.
  int order[4];
  for (int i = 0; i < nways; ++i) order[i] = i;
  for (int i = 0; i < nways; ++i)
    if (dirs[i] == want) std::rotate(order, order + i, order + i + 1);

  bool contact_first = false;
  for (int depth = 1; depth <= std::max(moves, 1); ++depth) {
    limit_ = depth == 1 ? 0 : work;
    out_ = false;
    contact_ = false;
    TCoarseChoice pass;
    long alpha = LONG_MIN + 1;
    int best_i = -1;
    Value best_v;
    for (int k = 0; k < nways && !out_; ++k) {
      const int i = order[k];
      me_ = srcs[i];
      rival_ = others[nearest];
      taken_[std::size_t(me)] = 1;
      taken_[std::size_t(rival_)] = 1;
      const bool fresh = taken_[std::size_t(me_)] == 0;
      taken_[std::size_t(me_)] = 1;
      // A block that is not free is a last resort, whatever the search finds beyond it.
      const long penalty = g.Solid[me_] != 0 ? all : 0;
      Value v = Theirs(depth, alpha + penalty, LONG_MAX);
      if (fresh) taken_[std::size_t(me_)] = 0;
      taken_[std::size_t(me)] = 0;
      taken_[std::size_t(others[nearest])] = 0;
      if (out_) break;
      v.Score -= penalty;
      if (dirs[i] == want) {
        pass.KeptScore = v.Score;
        pass.KeptWeighed = true;
      }
      if (v.Score > alpha || best_i < 0) {
        alpha = std::max(alpha, v.Score);
        best_i = i;
        best_v = v;
      }
    }
    if (depth == 1) contact_first = contact_;
    if (out_ || best_i < 0) break;
    pass.Dir = dirs[best_i];
    pass.Score = best_v.Score;
    const int both = best_v.Mine + best_v.Theirs;
    pass.Share = both > 0 ? double(best_v.Mine) / double(both) : 0.0;
    pass.Contact = contact_first;
    out = pass;
    depth_ = depth;
    // Riders already apart gain nothing from looking further.
    if (!contact_first) break;
    // The next pass tries this pass's best way right after the way it was going.
    for (int k = 0; k < nways; ++k)
      if (order[k] == best_i) {
        const int start = (nways > 0 && dirs[order[0]] == want && k > 0) ? 1 : 0;
        std::rotate(order + start, order + k, order + k + 1);
      }
  }
  return out;
}

}  // namespace vortelle
