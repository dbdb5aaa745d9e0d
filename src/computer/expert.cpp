#include "computer/expert.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace vortelle {

namespace {

// Directions as in the steering tables: right, down, left, up.
constexpr std::array<int, 4> kDx{1, 0, -1, 0};
constexpr std::array<int, 4> kDy{0, 1, 0, -1};

char Letter(const TPlayerConst& p, int d) {
  switch (d) {
    case 0:
      return p.Right;
    case 1:
      return p.Down;
    case 2:
      return p.Left;
    default:
      return p.Up;
  }
}

// -1 for a letter that is none of the rider's four.
int DirOf(const TPlayerConst& p, char heading) {
  if (heading == p.Right) return 0;
  if (heading == p.Down) return 1;
  if (heading == p.Left) return 2;
  if (heading == p.Up) return 3;
  return -1;
}

}  // namespace

void TExpert::Prepare(const TArena& arena, int round) {
  const bool resized = arena.ClientWidth() != cw_ || arena.ClientHeight() != ch_;
  if (resized) Reserve(arena.ClientWidth(), arena.ClientHeight());
  if (!resized && round == prepared_round_) return;
  prepared_round_ = round;
  for (int by = 0; by < gh_; ++by)
    for (int bx = 0; bx < gw_; ++bx) RecountBlock(arena, bx, by);
  minds_.fill(RiderMind{});
  refresh_next_ = 0;
  round_start_ = true;
  labels_dirty_ = true;
}

void TExpert::Reserve(int cw, int ch) {
  if (cw == cw_ && ch == ch_) return;
  prepared_round_ = -1;
  cw_ = cw;
  ch_ = ch;
  stamp_.assign(std::size_t(cw) * std::size_t(ch), 0);
  stamp_now_ = 0;
  long most = tuning_.FillBudget;
  for (int g = 0; g < tuning_.FillGrowth; ++g) most *= tuning_.FillGrowFactor;
  queue_.assign(std::size_t(most) + 8, 0);
  // A racer takes each pixel once, so a small arena needs no queue of the whole budget.
  const std::size_t race = std::min(std::size_t(std::max(tuning_.RaceBudget, 0)),
                                    std::size_t(cw) * std::size_t(ch));
  for (auto& q : race_queue_) q.assign(tuning_.RaceBudget > 0 ? race + 8 : 0, 0);
  const double area = double(cw) * double(ch);
  block_ = std::max(3, int(std::ceil(std::sqrt(area / double(tuning_.CoarseBlocks)))));
  gw_ = (cw + block_ - 1) / block_;
  gh_ = (ch + block_ - 1) / block_;
  const std::size_t n = std::size_t(gw_) * std::size_t(gh_);
  count_.assign(n, 0);
  search_.Reserve(int(n));
  if (tuning_.SearchMoves >= 2) alphabeta_.Reserve(int(n));
  duel_.Reserve(tuning_.DuelRadius, tuning_.DuelBudget);
  const int chamber_budget = std::max(tuning_.ChamberAloneBudget, tuning_.ChamberContestBudget);
  if (chamber_budget > 0) chambers_.Reserve(cw, ch, chamber_budget);
  if (tuning_.PocketBudget > 0)
    pockets_.Reserve(tuning_.PocketBudget, tuning_.PocketWork);
  cqueue_.assign(n, 0);
  comp_.assign(n, -1);
  comp_size_.assign(n, 0);
  block_of_x_.resize(std::size_t(cw));
  block_of_y_.resize(std::size_t(ch));
  for (int x = 0; x < cw; ++x) block_of_x_[std::size_t(x)] = x / block_;
  for (int y = 0; y < ch; ++y) block_of_y_[std::size_t(y)] = (y / block_) * gw_;
}

void TExpert::RecountBlock(const TArena& arena, int bx, int by) {
  const int x0 = bx * block_, y0 = by * block_;
  int n = 0;
  const TColor* shown = arena.Shown();
  for (int y = y0; y < y0 + block_; ++y) {
    if (y >= ch_) {
      n += block_;
      continue;
    }
    const TColor* row = shown + std::size_t(y) * std::size_t(cw_);
    for (int x = x0; x < x0 + block_; ++x) n += (x >= cw_ || row[x] != clBlack) ? 1 : 0;
  }
  std::uint16_t& slot = count_[std::size_t(by) * std::size_t(gw_) + std::size_t(bx)];
  if ((slot == 0) != (n == 0)) labels_dirty_ = true;
  slot = std::uint16_t(n);
}

void TExpert::Relabel() {
  labels_dirty_ = false;
  std::fill(comp_.begin(), comp_.end(), -1);
  const int n = gw_ * gh_;
  int ncomp = 0;
  for (int start = 0; start < n; ++start) {
    if (comp_[std::size_t(start)] >= 0 || count_[std::size_t(start)] != 0) continue;
    int head = 0, tail = 0;
    comp_[std::size_t(start)] = ncomp;
    cqueue_[std::size_t(tail++)] = start;
    while (head < tail) {
      const int c = cqueue_[std::size_t(head++)];
      const int cx = c % gw_, cy = c / gw_;
      const int next[4] = {cx + 1 < gw_ ? c + 1 : -1, cy + 1 < gh_ ? c + gw_ : -1,
                           cx > 0 ? c - 1 : -1, cy > 0 ? c - gw_ : -1};
      for (int m : next) {
        if (m < 0 || comp_[std::size_t(m)] >= 0 || count_[std::size_t(m)] != 0) continue;
        comp_[std::size_t(m)] = ncomp;
        cqueue_[std::size_t(tail++)] = m;
      }
    }
    comp_size_[std::size_t(ncomp++)] = tail;
    work_.CoarseBlocks += tail;
  }
}

void TExpert::RecountAround(const TArena& arena, int x, int y) {
  if (x < 0 || y < 0 || x >= cw_ || y >= ch_) return;
  RecountBlock(arena, x / block_, y / block_);
}

void TExpert::RefreshCoarse(const TArena& arena, const TExpertView& view) {
  // Everything that writes pixels during play does so at a rider's head or near a bullet's
  // head: recount those blocks, where they are now and where they were at the last decision.
  for (int r = 0; r < view.Players && r < kMaxPlayers; ++r) {
    const std::size_t i = std::size_t(r);
    if (!round_start_) RecountAround(arena, seen_heads_[i].X, seen_heads_[i].Y);
    RecountAround(arena, view.Heads[i].X, view.Heads[i].Y);
    const TPoint d{view.Heads[i].X - seen_heads_[i].X, view.Heads[i].Y - seen_heads_[i].Y};
    head_step_[i] = (std::abs(d.X) + std::abs(d.Y) == 1) ? d : TPoint{0, 0};
    seen_heads_[i] = view.Heads[i];
    if (!view.BulletsOn) continue;
    const TExpertView::Bullet& b = view.Bullets[i];
    const TPlayerConst& p = kPlayers[i];
    const TPoint step = StepOf(p, b.Heading);
    for (const TPoint q : {b.Head, seen_bullets_[i]}) {
      RecountAround(arena, q.X, q.Y);
      RecountAround(arena, q.X - 6 * step.X, q.Y - 6 * step.Y);
      RecountAround(arena, q.X - 7 * step.X, q.Y - 7 * step.Y);
    }
    seen_bullets_[i] = b.Head;
  }
  round_start_ = false;
  // Anything else (a label coming or going) is caught by a slow sweep over all blocks.
  const int n = gw_ * gh_;
  for (int k = 0; k < tuning_.RefreshBlocks && n > 0; ++k) {
    RecountBlock(arena, refresh_next_ % gw_, refresh_next_ / gw_);
    refresh_next_ = (refresh_next_ + 1) % n;
  }
}

// Territory on the coarse grid: for each way out of the rider's block, how many blocks the rider
// would reach before every other rider, less those another rider reaches first.
void TExpert::Evaluate(int rider, const TExpertView& view, int x, int y) {
  RiderMind& m = minds_[std::size_t(rider)];
  const int bx = x / block_, by = y / block_;
  const int mine_block = by * gw_ + bx;
  int sources[kMaxPlayers];
  int ns = 0;
  for (int o = 0; o < view.Players && o < kMaxPlayers; ++o) {
    if (o == rider || !view.Riding[std::size_t(o)]) continue;
    const TPoint h = view.Heads[std::size_t(o)];
    if (h.X < 0 || h.Y < 0 || h.X >= cw_ || h.Y >= ch_) continue;
    sources[ns++] = (h.Y / block_) * gw_ + h.X / block_;
  }
  m.last_eval_tick = view.Tick;
  m.eval_block = mine_block;
  if (ns == 0) {
    m.separated = true;
    m.want_dir = -1;
    return;
  }
  const TCoarseGrid grid{count_.data(), gw_, gh_};
  const bool deep = tuning_.SearchMoves >= 2;
  const TCoarseChoice c =
      deep ? alphabeta_.Search(grid, mine_block, m.heading, sources, ns, m.want_dir,
                               tuning_.SearchMoves, tuning_.SearchWork)
           : search_.Search(grid, mine_block, m.heading, sources, ns, m.want_dir,
                            tuning_.SearchReplies);
  work_.CoarseBlocks += deep ? alphabeta_.Work() : search_.Work();
  // Keep the way it was going unless another is clearly better, so that it does not circle
  // around a block.
  const long margin = long(gw_) * gh_ * tuning_.SwitchMarginPermille / 1000;
  if (!c.KeptWeighed || c.Score - c.KeptScore > margin) m.want_dir = c.Dir;
  m.separated = !c.Contact;
  m.secure = c.Share >= tuning_.SecureShare;
}

bool TExpert::Forbidden(int x, int y) const {
  for (int i = 0; i < nforbidden_; ++i)
    if (forbidden_[std::size_t(i)].X == x && forbidden_[std::size_t(i)].Y == y) return true;
  return false;
}

// A bounded flood fill from the candidate's pixel, not through the rider's head nor the pixels
// a bullet is about to cover. Other candidates it reaches share its region; once it has reached
// them all the regions cannot differ, and it stops. A region too big to fill is estimated from
// the areas of free blocks it opens onto.
void TExpert::StampTaken(std::uint32_t s) {
  const std::size_t w = std::size_t(cw_);
  // A window made smaller in mid-round can leave a head outside the arena.
  if (head_.X >= 0 && head_.Y >= 0 && head_.X < cw_ && head_.Y < ch_)
    stamp_[std::size_t(head_.Y) * w + std::size_t(head_.X)] = s;
  for (int i = 0; i < nforbidden_; ++i) {
    const TPoint f = forbidden_[std::size_t(i)];
    if (f.X >= 0 && f.Y >= 0 && f.X < cw_ && f.Y < ch_)
      stamp_[std::size_t(f.Y) * w + std::size_t(f.X)] = s;
  }
}

std::uint32_t TExpert::NewStamps(std::uint32_t k) {
  if (stamp_now_ > UINT32_MAX - k) {
    std::fill(stamp_.begin(), stamp_.end(), 0);
    stamp_now_ = 0;
  }
  const std::uint32_t first = stamp_now_ + 1;
  stamp_now_ += k;
  return first;
}

std::uint32_t TExpert::NewFillStamp() {
  const std::uint32_t s = NewStamps(1);
  StampTaken(s);
  return s;
}

void TExpert::Fill(const TArena& arena, Candidate& c, Candidates& cands, int ncand, int budget,
                   bool stop_when_shared) {
  const std::uint32_t s = NewFillStamp();
  const TColor* shown = arena.Shown();
  const std::size_t w = std::size_t(cw_);
  auto at = [&](int x, int y) { return std::size_t(y) * w + std::size_t(x); };
  int others = 0;      // candidates not yet reached
  bool apart = false;  // some way lies in another region, filled before
  for (int k = 0; k < ncand; ++k) {
    if (&cands[std::size_t(k)] == &c) continue;
    if (cands[std::size_t(k)].filled)
      apart = true;
    else
      ++others;
  }
  // Reaching the rest proves one region for every way only when no way was found apart; else
  // this region's room must be measured against the other's.
  if (!stop_when_shared || apart) others = -1;
  int head = 0, tail = 0;
  int colour[2] = {0, 0};
  std::array<int, 8> touched{};
  int ntouched = 0;
  stamp_[at(c.x, c.y)] = s;
  queue_[std::size_t(tail++)] = std::uint32_t(c.y) << 16 | std::uint32_t(c.x);
  bool all_reached = false;
  while (head < tail && tail < budget && !all_reached) {
    const std::uint32_t q = queue_[std::size_t(head++)];
    const int x = int(q & 0xFFFFu), y = int(q >> 16);
    ++colour[(x + y) & 1];
    const std::size_t blk = std::size_t(block_of_y_[std::size_t(y)] + block_of_x_[std::size_t(x)]);
    if (count_[blk] == 0 && ntouched < int(touched.size())) {
      const int id = comp_[blk];
      bool seen = false;
      for (int t = 0; t < ntouched; ++t) seen = seen || touched[std::size_t(t)] == id;
      if (!seen && id >= 0) touched[std::size_t(ntouched++)] = id;
    }
    for (int d = 0; d < 4; ++d) {
      const int nx = x + kDx[std::size_t(d)], ny = y + kDy[std::size_t(d)];
      if (nx < 0 || ny < 0 || nx >= cw_ || ny >= ch_) continue;
      const std::size_t i = at(nx, ny);
      if (stamp_[i] == s || (shown[i] != clBlack && (pass_len_ == 0 || !Passable(nx, ny))))
        continue;
      stamp_[i] = s;
      queue_[std::size_t(tail++)] = std::uint32_t(ny) << 16 | std::uint32_t(nx);
      for (int k = 0; k < ncand; ++k) {
        const Candidate& o = cands[std::size_t(k)];
        if (!o.filled && &o != &c && o.x == nx && o.y == ny && --others == 0) all_reached = true;
      }
    }
  }
  work_.FillPixels += tail;
  long room;
  const bool exact = !all_reached && head >= tail;
  if (all_reached) {
    room = LONG_MAX;  // one region for every way: room does not choose
  } else if (head >= tail) {
    // Exhausted: the exact size, cut to the longest path its colours allow.
    const int own = (c.x + c.y) & 1;
    room = ParityBound(colour[own], colour[own ^ 1]);
  } else {
    long blocks = 0;
    for (int t = 0; t < ntouched; ++t) blocks += comp_size_[std::size_t(touched[std::size_t(t)])];
    room = long(budget) + blocks * long(block_) * long(block_);
  }
  for (int k = 0; k < ncand; ++k) {
    Candidate& o = cands[std::size_t(k)];
    if (&o != &c && (o.filled || stamp_[at(o.x, o.y)] != s)) continue;
    o.filled = true;
    o.room = room;
    o.exact = exact;
    o.region = int(&c - cands.data());
  }
}

// Whether another riding head is within the fight's range of this one.
bool TExpert::RivalNear(int rider, const TExpertView& view) const {
  if (long(cw_) * ch_ < tuning_.FightRangeArea) return true;
  const TPoint me = view.Heads[std::size_t(rider)];
  for (int o = 0; o < view.Players && o < kMaxPlayers; ++o) {
    if (o == rider || !view.Riding[std::size_t(o)]) continue;
    const TPoint h = view.Heads[std::size_t(o)];
    if (std::abs(h.X - me.X) + std::abs(h.Y - me.Y) <= tuning_.FightRange) return true;
  }
  return false;
}

// Pixels a flying bullet of another rider will cover before this rider moves again.
void TExpert::ForbidBulletPaths(int rider, const TExpertView& view) {
  if (!view.BulletsOn) return;
  for (int o = 0; o < view.Players && o < kMaxPlayers; ++o) {
    const TExpertView::Bullet& b = view.Bullets[std::size_t(o)];
    if (o == rider || !b.OnBoard || !b.Flying) continue;
    const TPoint step = StepOf(kPlayers[std::size_t(o)], b.Heading);
    for (int k = 0; k <= tuning_.BulletGuard && nforbidden_ < int(forbidden_.size()); ++k)
      forbidden_[std::size_t(nforbidden_++)] = {b.Head.X + k * step.X, b.Head.Y + k * step.Y};
  }
}

// Pixels another rider can take before this one moves again: around its head and on along its
// way. A region whose way out runs past them may be shut before it is reached.
void TExpert::ForbidRiderReach(const TArena& arena, int rider, const TExpertView& view) {
  for (int o = 0; o < view.Players && o < kMaxPlayers; ++o) {
    if (o == rider || !view.Riding[std::size_t(o)]) continue;
    const TPoint h = view.Heads[std::size_t(o)], s = head_step_[std::size_t(o)];
    const TPoint near[4] = {{h.X + 1, h.Y}, {h.X - 1, h.Y}, {h.X, h.Y + 1}, {h.X, h.Y - 1}};
    for (const TPoint q : near)
      if (nforbidden_ < int(forbidden_.size())) forbidden_[std::size_t(nforbidden_++)] = q;
    if (s.X == 0 && s.Y == 0) continue;
    for (int k = 2; k <= tuning_.RiderGuard && nforbidden_ < int(forbidden_.size()); ++k) {
      const TPoint q{h.X + k * s.X, h.Y + k * s.Y};
      if (arena.Read(q.X, q.Y) != clBlack) break;
      forbidden_[std::size_t(nforbidden_++)] = q;
    }
  }
}

// The territory search runs when the rider enters another block, or once a block's width of
// ticks has passed; once walled off alone it only checks now and then that it still is.
void TExpert::SearchIfDue(int rider, const TExpertView& view, int x, int y) {
  const RiderMind& m = minds_[std::size_t(rider)];
  const int bx = x / block_, by = y / block_;
  const int every = m.separated ? tuning_.AloneSearchEvery * block_ : block_;
  if (x >= 0 && y >= 0 && x < cw_ && y < ch_ &&
      (view.Tick - m.last_eval_tick >= every || (!m.separated && by * gw_ + bx != m.eval_block)))
    Evaluate(rider, view, x, y);
}

// The free pixels beside the head, those a bullet is about to cover left out unless nothing
// else is free. Returns how many.
int TExpert::GatherWays(const TArena& arena, int x, int y, Candidates& cands) {
  int n = 0;
  for (int pass = 0; pass < 2 && n == 0; ++pass) {
    for (int d = 0; d < 4; ++d) {
      const int nx = x + kDx[std::size_t(d)], ny = y + kDy[std::size_t(d)];
      if (arena.Read(nx, ny) != clBlack) continue;
      if (pass == 0 && Forbidden(nx, ny)) continue;
      Candidate& c = cands[std::size_t(n++)];
      c.dir = d;
      c.x = nx;
      c.y = ny;
    }
    if (n == 0) nforbidden_ = 0;  // nothing but a bullet's way is open: take it
  }
  return n;
}

// The room behind each way, by bounded fills.
void TExpert::MeasureRooms(const TArena& arena, Candidates& cands, int n) {
  if (labels_dirty_) Relabel();
  int budget = tuning_.FillBudget;
  for (int i = 0; i < n; ++i)
    if (!cands[std::size_t(i)].filled) Fill(arena, cands[std::size_t(i)], cands, n, budget, true);
  // Two regions that both outgrew the fill and open onto no free block look alike (long
  // corridors, say, one of them a dead end): fill them again with more room to tell them apart.
  for (int g = 0; g < tuning_.FillGrowth; ++g) {
    int unsure = 0;
    for (int i = 0; i < n; ++i) {
      const Candidate& c = cands[std::size_t(i)];
      if (c.region == i && c.room == budget) ++unsure;
    }
    if (unsure < 2) break;
    const int before = budget;
    budget *= tuning_.FillGrowFactor;
    for (int i = 0; i < n; ++i) {
      Candidate& c = cands[std::size_t(i)];
      if (c.region != i || c.room != before) continue;
      for (int k = 0; k < n; ++k)
        if (cands[std::size_t(k)].region == i) cands[std::size_t(k)].filled = false;
      Fill(arena, c, cands, n, budget, false);
    }
  }
}

// What lies around each way: solid pixels beside it, and whether it is a one-pixel lane.
void TExpert::DescribeWays(const TArena& arena, const TExpertView& view, int x, int y,
                           Candidates& cands, int n) const {
  // A crashed rider's trail is wiped pixel by pixel: a line drawn along it becomes a wall
  // between the rider and the ground it frees.
  TColor fading[kMaxPlayers];
  int nfading = 0;
  if (!tuning_.HugFadingTrails)
    for (int o = 0; o < view.Players && o < kMaxPlayers; ++o)
      if (!view.Riding[std::size_t(o)]) fading[nfading++] = kPlayers[std::size_t(o)].Color;
  auto holds = [&](int qx, int qy) {
    const TColor col = arena.Read(qx, qy);
    if (col == clBlack) return false;
    for (int f = 0; f < nfading; ++f)
      if (col == fading[f]) return false;
    return true;
  };
  for (int i = 0; i < n; ++i) {
    Candidate& c = cands[std::size_t(i)];
    int solid = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        if (dx == 0 && dy == 0) continue;
        const int qx = c.x + dx, qy = c.y + dy;
        if ((qx == x && qy == y) || holds(qx, qy)) ++solid;
      }
    c.hug = solid;
    int ways = 0;  // free pixels onwards from it
    for (int d = 0; d < 4; ++d) {
      const int qx = c.x + kDx[std::size_t(d)], qy = c.y + kDy[std::size_t(d)];
      if (!(qx == x && qy == y) && arena.Read(qx, qy) == clBlack) ++ways;
    }
    c.corridor = ways <= 1;
  }
}

// While others contest the ground, a lane's far end can be closed before it gets there: a
// region it reaches only by a lane counts for less.
void TExpert::DiscountLanes(const RiderMind& m, Candidates& cands, int n) const {
  if (m.separated) return;
  for (int i = 0; i < n; ++i) {
    Candidate& c = cands[std::size_t(i)];
    if (c.corridor && !c.exact && c.room != LONG_MAX && c.room > tuning_.FillBudget)
      c.room = c.room * tuning_.LaneRoomPct / 100;
  }
}

// A way from which one path visits clearly fewer pixels than from the best is left out: the
// room of a region it shares with the others cannot tell them apart.
void TExpert::WeighChambers(const TArena& arena, const RiderMind& m, Candidates& cands, int n) {
  const bool small = long(cw_) * ch_ < tuning_.ChamberContestArea;
  const int budget = m.separated ? tuning_.ChamberAloneBudget
                     : small     ? tuning_.ChamberContestBudget
                                 : 0;
  if (budget <= 0 || n < 2) return;
  // Only ways whose rooms count alike are left to weigh.
  long best_room = 0;
  for (int i = 0; i < n; ++i) best_room = std::max(best_room, cands[std::size_t(i)].room);
  const long floor_room = FloorRoom(m, best_room);
  int alike = 0;
  for (int i = 0; i < n; ++i) {
    const Candidate& c = cands[std::size_t(i)];
    if (c.room >= (c.exact ? best_room : floor_room)) ++alike;
  }
  if (alike < 2) return;
  TPoint ways[4];
  bool may_cut = false;
  for (int i = 0; i < n; ++i) {
    ways[i] = {cands[std::size_t(i)].x, cands[std::size_t(i)].y};
    may_cut = may_cut || MayCut(arena, ways[i], head_);
  }
  if (!may_cut && tuning_.ChamberLocal) return;
  std::array<long, 4> value{};
  chambers_.Measure(arena, ways, n, head_, forbidden_.data(), nforbidden_, budget, value);
  work_.FillPixels += chambers_.Work();
  std::array<bool, 4> cut{};
  ShortWays(value, n, tuning_.ChamberSlackPct, cut);
  for (int i = 0; i < n; ++i)
    if (cut[std::size_t(i)]) {
      cands[std::size_t(i)].room = 0;
      cands[std::size_t(i)].exact = true;
    }
}

// While contesting, a way into a pocket whose mouth another head can shut first is left out when
// another way leads on: the fills see one region behind both until the mouth is a pixel wide.
void TExpert::WeighPockets(const TArena& arena, int rider, const TExpertView& view,
                           const RiderMind& m, Candidates& cands, int n) {
  if (tuning_.PocketBudget <= 0 || m.separated || n < 2 || long(cw_) * ch_ >= tuning_.PocketArea ||
      (view.BulletsOn && !tuning_.PocketWithBullets))
    return;
  const TPoint me = view.Heads[std::size_t(rider)];
  TPoint rivals[kMaxPlayers];
  int nrivals = 0;
  bool near = false;
  for (int o = 0; o < view.Players && o < kMaxPlayers; ++o) {
    if (o == rider || !view.Riding[std::size_t(o)]) continue;
    const TPoint h = view.Heads[std::size_t(o)];
    rivals[nrivals++] = h;
    near = near || std::abs(h.X - me.X) + std::abs(h.Y - me.Y) <= tuning_.PocketRange;
  }
  if (!near) return;
  std::array<long, 4> value{};
  for (int i = 0; i < n; ++i) {
    const Candidate& c = cands[std::size_t(i)];
    const std::uint32_t base = NewStamps(2);
    value[std::size_t(i)] = pockets_.Measure(arena, stamp_.data(), base, {c.x, c.y}, head_, rivals,
                                             nrivals, tuning_.PocketMargin);
    work_.FillPixels += pockets_.Work();
  }
  std::array<bool, 4> shut{};
  ShutPockets(value, n, shut);
  for (int i = 0; i < n; ++i)
    if (shut[std::size_t(i)]) {
      Candidate& c = cands[std::size_t(i)];
      c.room = std::min(c.room, value[std::size_t(i)]);
      c.exact = true;
    }
}

// With another head close by, the pixel duel weighs each way against the nearest one's replies.
bool TExpert::WeighDuel(const TArena& arena, int rider, const TExpertView& view, Candidates& cands,
                        int n) {
  if (tuning_.DuelWeight == 0 || n < 2) return false;
  const TPoint me = view.Heads[std::size_t(rider)];
  int nearest = -1, near_d = tuning_.DuelRange + 1;
  for (int o = 0; o < view.Players && o < kMaxPlayers; ++o) {
    if (o == rider || !view.Riding[std::size_t(o)]) continue;
    const TPoint h = view.Heads[std::size_t(o)];
    const int d = std::abs(h.X - me.X) + std::abs(h.Y - me.Y);
    if (d < near_d) {
      near_d = d;
      nearest = o;
    }
  }
  if (nearest < 0) return false;
  TPoint ways[4];
  for (int i = 0; i < n; ++i) ways[i] = {cands[std::size_t(i)].x, cands[std::size_t(i)].y};
  std::array<long, 4> score{};
  const bool ok = duel_.Score(arena, me, view.Heads[std::size_t(nearest)], ways, n, score);
  work_.FillPixels += duel_.Work();
  if (!ok) return false;
  for (int i = 0; i < n; ++i) cands[std::size_t(i)].duel = score[std::size_t(i)];
  return true;
}

// Walled off alone, the region it keeps is all it has left: only estimates within a few
// percent of the best count alike. While others contest the ground, within a wider margin.
long TExpert::FloorRoom(const RiderMind& m, long best_room) const {
  return best_room == LONG_MAX || best_room < tuning_.FillBudget ? best_room
         : m.separated ? best_room - best_room * tuning_.AloneSlackPct / 100
                       : best_room - best_room * tuning_.ContestSlackPct / 100;
}

// Room first, then the weights among the ways with room enough.
int TExpert::Choose(const RiderMind& m, const Candidates& cands, int n, int draw, bool duel) const {
  long best_room = 0;
  for (int i = 0; i < n; ++i) best_room = std::max(best_room, cands[std::size_t(i)].room);
  const long floor_room = FloorRoom(m, best_room);
  // Holding most of the ground already, it stops drawing lines across it and fills it.
  const bool fight = !m.separated && !m.secure && m.want_dir >= 0 && m.rival_near;
  long best = LONG_MIN;
  int chosen = cands[0].dir;
  for (int i = 0; i < n; ++i) {
    const Candidate& c = cands[std::size_t(i)];
    // A region filled to its end is known: it must be as large as the best. Estimates of
    // regions too big to fill are rough, and a way into one may be cut off before it is used.
    if (c.room < (c.exact ? best_room : floor_room)) continue;
    long score = 0;
    if (fight) {
      const int turn = (c.dir - m.want_dir) & 3;  // quarter turns from the search's way
      score += (2 - (turn == 3 ? 1 : turn)) * tuning_.FightWeight;
    }
    // A one-pixel lane (the gap beside a trail, say) commits it to follow the lane to its end
    // whatever else happens: worse than any way into open space of the same room.
    if (!c.corridor) score += tuning_.OpenWeight;
    score += c.hug * tuning_.HugWeight;
    if (c.dir == m.heading) score += tuning_.KeepWeight;
    score += ((draw >> c.dir) & 1) * tuning_.DrawWeight;
    if (duel) score += c.duel * tuning_.DuelWeight;
    if (score > best) {
      best = score;
      chosen = c.dir;
    }
  }
  return chosen;
}

char TExpert::Steer(const TArena& arena, TRandom& random, int rider, const TExpertView& view,
                    std::array<char, 4>& preferred) {
  const std::size_t r = std::size_t(rider);
  const TPlayerConst& p = kPlayers[r];
  // The one draw a Hard rider takes in this place; its value only breaks ties.
  const int draw = random.Draw();
  work_ = {};
  Prepare(arena, view.Round);
  RefreshCoarse(arena, view);

  RiderMind& m = minds_[r];
  const int x = view.Heads[r].X, y = view.Heads[r].Y;
  if (m.heading < 0 || view.Tick == 1) m.heading = -1;
  head_ = {x, y};

  m.rival_near = RivalNear(rider, view);
  nforbidden_ = 0;
  ForbidBulletPaths(rider, view);
  ForbidRiderReach(arena, rider, view);
  PassOwnShot(arena, rider, view);
  SearchIfDue(rider, view, x, y);

  Candidates cands{};
  const int n = GatherWays(arena, x, y, cands);
  int chosen;
  if (n == 0) {
    chosen = m.heading >= 0 ? m.heading : DirOf(p, preferred[r]);
    if (chosen < 0) chosen = 0;
  } else {
    MeasureRooms(arena, cands, n);
    RaceRegions(arena, rider, view, cands, n);
    DescribeWays(arena, view, x, y, cands, n);
    DiscountLanes(m, cands, n);
    WeighPockets(arena, rider, view, m, cands, n);
    WeighChambers(arena, m, cands, n);
    const bool duel = WeighDuel(arena, rider, view, cands, n);
    chosen = Choose(m, cands, n, draw, duel);
    chosen = PlanBreakout(arena, rider, view, cands, n, chosen);
  }
  m.heading = chosen;
  const char letter = Letter(p, chosen);
  preferred[r] = letter;
  return letter;
}

int TExpert::Fire(const TArena& arena, int rider, const TExpertView& view, char heading) const {
  if (!view.BulletsOn) return 0;
  if (fire_now_[std::size_t(rider)]) return 1;
  const TPlayerConst& p = kPlayers[std::size_t(rider)];
  const TPoint step = StepOf(p, heading);
  if (step.X == 0 && step.Y == 0) return 0;
  const TPoint me = view.Heads[std::size_t(rider)];
  bool lined_up = false;
  for (int o = 0; o < view.Players && o < kMaxPlayers; ++o) {
    if (o == rider || !view.Riding[std::size_t(o)]) continue;
    const TPoint h = view.Heads[std::size_t(o)];
    const int ax = h.X - me.X, ay = h.Y - me.Y;
    if ((step.X != 0 && ay == 0 && ax * step.X > 0) || (step.Y != 0 && ax == 0 && ay * step.Y > 0))
      lined_up = true;
  }
  if (!lined_up) return 0;
  // Its own dash must fly off rather than stop in front of it.
  for (int k = 1; k <= tuning_.FireClearAhead; ++k)
    if (arena.Read(me.X + k * step.X, me.Y + k * step.Y) != clBlack) return 0;
  return 1;
}

}  // namespace vortelle
