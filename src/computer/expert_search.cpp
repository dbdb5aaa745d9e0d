#include "computer/expert_search.h"

#include <algorithm>
#include <climits>

namespace vortelle {

void TCoarseSearch::Reserve(int blocks) {
  const std::size_t n = std::size_t(std::max(blocks, 1));
  for (auto& d : mine_) d.assign(n, kCoarseFar);
  for (auto& d : theirs_) d.assign(n, kCoarseFar);
  for (auto& o : order_) o.assign(n, 0);
  queue_.assign(n, 0);
}

// Breadth-first distances over the free blocks from the sources (which count even when not
// free); the reached blocks are left in queue in the order met. Returns how many.
int TCoarseSearch::Bfs(const TCoarseGrid& g, std::vector<std::int16_t>& dist,
                       std::vector<int>& queue, const int* sources, int n) {
  std::fill(dist.begin(), dist.end(), kCoarseFar);
  int head = 0, tail = 0;
  for (int i = 0; i < n; ++i) {
    const int s = sources[i];
    if (dist[std::size_t(s)] == 0) continue;
    dist[std::size_t(s)] = 0;
    queue[std::size_t(tail++)] = s;
  }
  while (head < tail) {
    const int c = queue[std::size_t(head++)];
    const std::int16_t nd = std::int16_t(dist[std::size_t(c)] + 1);
    for (int d = 0; d < 4; ++d) {
      const int m = g.Step(c, d);
      if (m < 0 || dist[std::size_t(m)] != kCoarseFar || g.Solid[m] != 0) continue;
      dist[std::size_t(m)] = nd;
      queue[std::size_t(tail++)] = m;
    }
  }
  work_ += tail;
  return tail;
}

TCoarseChoice TCoarseSearch::Search(const TCoarseGrid& g, int me, int heading, const int* others,
                                    int nothers, int want, bool replies) {
  work_ = 0;
  TCoarseChoice out;
  const long all = long(g.Width) * long(g.Height);

  int dirs[4], srcs[4];
  const int nways = g.Ways(me, heading, dirs, srcs);
  if (nways == 0 || nothers == 0) return out;

  // The replies: the nearest other rider steps into each free block beside it (or stays when
  // there is none); the rest stand still. Without replies, all stand still.
  int sources[8];
  int nreplies = 0;
  int totals[4];
  if (!replies) {
    totals[0] = Bfs(g, theirs_[0], queue_, others, nothers);
    nreplies = 1;
  } else {
    const int nearest = g.Nearest(me, others, nothers);
    int ns = 0;
    for (int o = 0; o < nothers && ns < 7; ++o)
      if (o != nearest) sources[ns++] = others[o];
    for (int d = 0; d < 4; ++d) {
      const int b = g.Step(others[nearest], d);
      if (b < 0 || g.Solid[b] != 0) continue;
      sources[ns] = b;
      totals[nreplies] = Bfs(g, theirs_[nreplies], queue_, sources, ns + 1);
      ++nreplies;
    }
    if (nreplies == 0) {
      sources[ns] = others[nearest];
      totals[0] = Bfs(g, theirs_[0], queue_, sources, ns + 1);
      nreplies = 1;
    }
  }

  long best = LONG_MIN;
  for (int i = 0; i < nways; ++i) {
    const int reached = Bfs(g, mine_[i], order_[i], &srcs[i], 1);
    long worst = LONG_MAX;
    double worst_share = 0.0;
    for (int j = 0; j < nreplies; ++j) {
      const std::vector<std::int16_t>& them_d = theirs_[j];
      const std::vector<std::int16_t>& me_d = mine_[i];
      int mine = 0, tie = 0, shared = 0;
      for (int q = 0; q < reached; ++q) {
        const std::size_t c = std::size_t(order_[i][std::size_t(q)]);
        // Without replies the others have not moved: its step costs it one.
        const int m = me_d[c] + (replies ? 0 : 1), t = them_d[c];
        if (t != kCoarseFar) {
          out.Contact = true;
          if (m <= t) ++shared;
        }
        if (m < t)
          ++mine;
        else if (m == t)
          ++tie;
      }
      // Without replies: as weighed before the search looked at replies, the blocks neither
      // side holds first counted against it.
      const long theirs = replies ? long(totals[j] - shared) : long(totals[j] - mine - tie);
      const long score = long(mine) - theirs;
      if (score < worst) {
        worst = score;
        worst_share = mine + theirs > 0 ? double(mine) / double(mine + theirs) : 0.0;
      }
    }
    // A way into a block that is not free is a last resort.
    if (g.Solid[srcs[i]] != 0) worst -= all;
    if (dirs[i] == want) {
      out.KeptScore = worst;
      out.KeptWeighed = true;
    }
    if (worst > best) {
      best = worst;
      out.Dir = dirs[i];
      out.Score = worst;
      out.Share = worst_share;
    }
  }
  return out;
}

}  // namespace vortelle
