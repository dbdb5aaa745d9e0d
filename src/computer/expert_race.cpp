#include <algorithm>
#include <climits>

#include "computer/expert.h"

namespace vortelle {

namespace {

constexpr int kDx[4] = {1, 0, -1, 0};
constexpr int kDy[4] = {0, 1, 0, -1};

}  // namespace

// Regions too big for the fills are estimated from the areas of free blocks they open onto, and
// a thin trail splits those areas: a region of a million pixels behind a lane can look smaller
// than a pocket of twenty thousand. Where two or more ways lead into such regions, their fills
// grow side by side, the one that has reached fewest pixels first, until at most one still
// grows or the race's budget is spent. A region that runs dry first is the smaller one and is
// then known to the pixel; two fills that meet were one region. A region another riding head
// opens onto is shared: it counts RaceSharedPct percent of its pixels, and the fills grow by
// that worth rather than by their pixels.
void TExpert::RaceRegions(const TArena& arena, int rider, const TExpertView& view,
                          Candidates& cands, int n) {
  if (tuning_.RaceBudget <= 0) return;
  int racer[4];  // the candidate each racer starts from, its region's first way
  int k = 0;
  for (int i = 0; i < n; ++i) {
    const Candidate& c = cands[std::size_t(i)];
    if (c.region == i && !c.exact && c.room != LONG_MAX) racer[k++] = i;
  }
  if (k < 2) return;

  // Stamps base + 0..3 mark the racers' pixels, base + 4 the pixels no fill may enter, base + 5
  // those beside another riding head (entered by none either).
  const std::uint32_t base = NewStamps(6);
  const std::uint32_t wall = base + 4, beside_rival = base + 5;
  const TColor* shown = arena.Shown();
  const std::size_t width = std::size_t(cw_);
  auto inside = [&](TPoint p) { return p.X >= 0 && p.Y >= 0 && p.X < cw_ && p.Y < ch_; };
  auto at = [&](int x, int y) { return std::size_t(y) * width + std::size_t(x); };
  StampTaken(wall);
  if (tuning_.RaceSharedPct != 100)
    for (int o = 0; o < view.Players && o < kMaxPlayers; ++o) {
      if (o == rider || !view.Riding[std::size_t(o)]) continue;
      const TPoint h = view.Heads[std::size_t(o)];
      for (int d = 0; d < 4; ++d) {
        const TPoint q{h.X + kDx[d], h.Y + kDy[d]};
        if (inside(q) && shown[at(q.X, q.Y)] == clBlack) stamp_[at(q.X, q.Y)] = beside_rival;
      }
    }

  int group[4], head[4], tail[4];
  int colour[4][2] = {};
  bool shared[4] = {};  // by group
  for (int r = 0; r < k; ++r) {
    group[r] = r;
    head[r] = 0;
    tail[r] = 1;
    const Candidate& c = cands[std::size_t(racer[r])];
    stamp_[at(c.x, c.y)] = base + std::uint32_t(r);
    race_queue_[std::size_t(r)][0] = std::uint32_t(c.y) << 16 | std::uint32_t(c.x);
  }
  auto growing = [&](int g) {  // some racer of group g has pixels left to take
    for (int r = 0; r < k; ++r)
      if (group[r] == g && head[r] < tail[r]) return true;
    return false;
  };
  auto worth = [&](int g, long pixels) {
    return shared[g] ? pixels * tuning_.RaceSharedPct / 100 : pixels;
  };
  auto reached = [&](int g) {
    long sum = 0;
    for (int r = 0; r < k; ++r)
      if (group[r] == g) sum += tail[r];
    return sum;
  };
  // Whether the race goes on: two groups still grow, or one grows whose worth so far is not
  // yet above every group that ran dry.
  auto undecided = [&]() {
    int count = 0;
    long top_dry = -1, top_growing = -1;
    for (int g = 0; g < k; ++g) {
      bool used = false;
      for (int r = 0; r < k; ++r) used = used || group[r] == g;
      if (!used) continue;
      const long w = worth(g, reached(g));
      if (growing(g)) {
        ++count;
        top_growing = std::max(top_growing, w);
      } else {
        top_dry = std::max(top_dry, w);
      }
    }
    return count >= 2 || (count == 1 && top_growing <= top_dry);
  };
  const int per_racer = int(race_queue_[0].size()) - 4;
  int visited = k;
  while (visited < tuning_.RaceBudget && undecided()) {
    // The racer whose region is worth least so far takes its next pixel.
    int r = -1;
    long least = 0;
    for (int q = 0; q < k; ++q) {
      if (head[q] >= tail[q]) continue;
      const long w = worth(group[q], tail[q]);
      if (r < 0 || w < least) {
        r = q;
        least = w;
      }
    }
    if (tail[r] >= per_racer) break;
    std::vector<std::uint32_t>& queue = race_queue_[std::size_t(r)];
    const std::uint32_t p = queue[std::size_t(head[r]++)];
    const int x = int(p & 0xFFFFu), y = int(p >> 16);
    ++colour[r][(x + y) & 1];
    for (int d = 0; d < 4; ++d) {
      const int nx = x + kDx[d], ny = y + kDy[d];
      if (nx < 0 || ny < 0 || nx >= cw_ || ny >= ch_) continue;
      const std::size_t i = at(nx, ny);
      const std::uint32_t s = stamp_[i];
      if (s >= base && s < wall) {
        // Another racer's pixel: the two regions are one.
        const int from = group[int(s - base)], into = group[r];
        if (from != into) {
          shared[into] = shared[into] || shared[from];
          for (int q = 0; q < k; ++q)
            if (group[q] == from) group[q] = into;
        }
        continue;
      }
      if (s == beside_rival) shared[group[r]] = true;
      if (s == wall || shown[i] != clBlack) continue;
      stamp_[i] = base + std::uint32_t(r);
      queue[std::size_t(tail[r]++)] = std::uint32_t(ny) << 16 | std::uint32_t(nx);
      ++visited;
    }
  }
  work_.FillPixels += visited;

  // A group that ran dry is known: its pixels, cut to the longest path their colours allow. One
  // still growing alone when the race was decided is worth more than every one that ran dry.
  const int own = (cands[std::size_t(racer[0])].x + cands[std::size_t(racer[0])].y) & 1;
  const bool decided = !undecided();
  long largest_dry = 0;
  long room[4] = {};
  bool dry[4] = {};
  for (int g = 0; g < k; ++g) {
    int a = 0, b = 0;
    long old = 0;
    bool used = false;
    for (int r = 0; r < k; ++r) {
      if (group[r] != g) continue;
      used = true;
      a += colour[r][own];
      b += colour[r][own ^ 1];
      old = std::max(old, cands[std::size_t(racer[r])].room);
    }
    if (!used) continue;
    dry[g] = !growing(g);
    room[g] = dry[g] ? worth(g, long(ParityBound(a, b))) : std::max(worth(g, old), worth(g, reached(g)));
    if (dry[g]) largest_dry = std::max(largest_dry, room[g]);
  }
  for (int g = 0; g < k; ++g)
    if (!dry[g] && decided) room[g] = std::max(room[g], largest_dry + 1);
  for (int r = 0; r < k; ++r) {
    const int g = group[r];
    const int rep = racer[g];  // the group's region takes its first racer's number
    for (int i = 0; i < n; ++i) {
      Candidate& c = cands[std::size_t(i)];
      if (c.region != racer[r]) continue;
      c.region = rep;
      c.room = room[g];
      c.exact = dry[g];
    }
  }
}

}  // namespace vortelle
