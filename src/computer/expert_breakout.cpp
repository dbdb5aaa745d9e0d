#include "computer/expert_breakout.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "computer/expert.h"

namespace vortelle {

namespace {

// The launch leaves the bullet this many pixels ahead of the head it was fired from.
constexpr int kLaunchAhead = 7;
// A flight's tail clears the pixels behind the bullet's head up to this many back.
constexpr int kTailBack = 5;
// How far a shot or a flight is followed; farther strikes do not open ground worth the ride.
constexpr int kReachLimit = 160;

// Right, down, left, up.
constexpr std::array<int, 4> kStepX{1, 0, -1, 0};
constexpr std::array<int, 4> kStepY{0, 1, 0, -1};

}  // namespace

int StrongFlightReach(const TArena& arena, TPoint from, TPoint step, int limit) {
  for (int k = 0; k < limit;) {
    if (arena.Read(from.X + (k + 2) * step.X, from.Y + (k + 2) * step.Y) == clBlue) return k;
    ++k;
    if (arena.Read(from.X + k * step.X, from.Y + k * step.Y) != clBlack) return k;
  }
  return -1;
}

int StrongShotReach(const TArena& arena, TPoint head, TPoint step, int limit) {
  if (limit <= kLaunchAhead) return 0;
  const TPoint at{head.X + kLaunchAhead * step.X, head.Y + kLaunchAhead * step.Y};
  const int k = StrongFlightReach(arena, at, step, limit - kLaunchAhead);
  return k < 0 ? 0 : kLaunchAhead + k;
}

// Behind its own shot on the shot's line: what is left of the bullet ahead, and what it will
// still strike, is free by the time the rider gets there.
void TExpert::PassOwnShot(const TArena& arena, int rider, const TExpertView& view) {
  pass_len_ = 0;
  fire_now_[std::size_t(rider)] = false;
  if (tuning_.BreakoutRoom == 0 || !view.BulletsOn || !view.StrongBullets) return;
  const TExpertView::Bullet& b = view.Bullets[std::size_t(rider)];
  if (!b.OnBoard) return;
  const TPlayerConst& p = kPlayers[std::size_t(rider)];
  const TPoint step = StepOf(p, b.Heading);
  const TPoint h = view.Heads[std::size_t(rider)];
  // Only from behind the bullet, on its line.
  const int behind = step.X != 0 ? (b.Head.X - h.X) * step.X : (b.Head.Y - h.Y) * step.Y;
  const bool on_line = step.X != 0 ? b.Head.Y == h.Y : b.Head.X == h.X;
  if ((step.X == 0 && step.Y == 0) || !on_line || behind <= 0) return;
  // The bullet's pixels, up to its tail, and the one it will strike; what lies between the head
  // and the tail is as the arena shows it.
  const int reach = b.Flying ? std::max(0, StrongFlightReach(arena, b.Head, step, kReachLimit)) : 0;
  const int back = std::min(kTailBack, behind - 1);
  pass_from_ = {b.Head.X - back * step.X, b.Head.Y - back * step.Y};
  pass_step_ = step;
  pass_len_ = back + reach + 1;
}

// Walled into little room, a shot through the wall ahead of one of its ways may open more:
// measured by a fill that takes the pixels the shot clears as free.
int TExpert::PlanBreakout(const TArena& arena, int rider, const TExpertView& view,
                          const Candidates& cands, int n, int chosen) {
  fire_now_[std::size_t(rider)] = false;
  if (tuning_.BreakoutRoom == 0 || !view.BulletsOn || !view.StrongBullets || n == 0) return chosen;
  if (view.Bullets[std::size_t(rider)].OnBoard) return chosen;
  if (tuning_.BreakoutEvery > 1 && (view.Tick + rider) % tuning_.BreakoutEvery != 0) return chosen;
  RiderMind& m = minds_[std::size_t(rider)];
  if (tuning_.BreakoutSpacing > 0 && view.Tick - m.breakout_tick < tuning_.BreakoutSpacing)
    return chosen;
  const TPoint h = view.Heads[std::size_t(rider)];
  int ci = 0;
  for (int i = 0; i < n; ++i)
    if (cands[std::size_t(i)].dir == chosen) ci = i;
  // The room of the way it takes: big once a fill sees more than BreakoutRoom pixels, counting
  // the free areas it opens onto; a fill that runs out of budget in narrow ground counts it.
  pass_len_ = 0;
  const TPoint first{cands[std::size_t(ci)].x, cands[std::size_t(ci)].y};
  const long own = RoomUpTo(arena, first, long(tuning_.BreakoutRoom) + 1, tuning_.BreakoutRoom);
  if (own > tuning_.BreakoutRoom) return chosen;
  const long gain =
      std::max<long>(own * tuning_.BreakoutGainPct / 100 + 1, tuning_.BreakoutGainMin);
  // The way it takes first, then the others in their order.
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < n; ++i) {
      if ((pass == 0) != (i == ci)) continue;
      const Candidate& c = cands[std::size_t(i)];
      const TPoint step{c.x - h.X, c.y - h.Y};
      const int reach = StrongShotReach(arena, h, step, kReachLimit);
      if (reach == 0) continue;
      bool solid = false;  // a shot through free pixels only opens nothing
      bool frame = false;
      for (int k = 2; k <= reach; ++k) {
        const TColor col = arena.Read(h.X + k * step.X, h.Y + k * step.Y);
        solid = solid || col != clBlack;
        frame = frame || col == clBlue;
      }
      if (!solid || (frame && tuning_.BreakoutKeepsFrame)) continue;
      // The shot's own pixels open nothing by themselves.
      const long want = own + gain + reach - 1;
      if (want > long(queue_.size()) - 8) continue;
      pass_from_ = {h.X + 2 * step.X, h.Y + 2 * step.Y};
      pass_step_ = step;
      pass_len_ = reach - 1;
      const long got = RoomUpTo(arena, {c.x, c.y}, want, int(want));
      pass_len_ = 0;
      if (got < want) continue;
      fire_now_[std::size_t(rider)] = true;
      m.breakout_tick = view.Tick;
      return c.dir;
    }
  return chosen;
}

// A fill from the free pixel from, not through the head, the pixels a bullet or a rider is
// about to take, nor solid pixels but those of the pass: the pixels it visits, and the free areas
// of blocks it opens onto, until they make enough. Exhausted, the pixels it visited; out of
// budget with no free area in sight, the budget.
long TExpert::RoomUpTo(const TArena& arena, TPoint from, long enough, int budget) {
  const std::uint32_t s = NewFillStamp();
  const TColor* shown = arena.Shown();
  const std::size_t w = std::size_t(cw_);
  auto at = [&](int x, int y) { return std::size_t(y) * w + std::size_t(x); };
  std::array<int, 8> touched{};
  int ntouched = 0;
  long area = 0;
  int head = 0, tail = 0;
  stamp_[at(from.X, from.Y)] = s;
  queue_[std::size_t(tail++)] = std::uint32_t(from.Y) << 16 | std::uint32_t(from.X);
  while (head < tail && tail < budget) {
    const std::uint32_t q = queue_[std::size_t(head++)];
    const int x = int(q & 0xFFFFu), y = int(q >> 16);
    const std::size_t blk = std::size_t(block_of_y_[std::size_t(y)] + block_of_x_[std::size_t(x)]);
    if (count_[blk] == 0 && ntouched < int(touched.size())) {
      const int id = comp_[blk];
      bool seen = id < 0;
      for (int t = 0; t < ntouched; ++t) seen = seen || touched[std::size_t(t)] == id;
      if (!seen) {
        touched[std::size_t(ntouched++)] = id;
        area += long(comp_size_[std::size_t(id)]) * block_ * block_;
        if (tail + area >= enough) break;
      }
    }
    for (int d = 0; d < 4; ++d) {
      const int nx = x + kStepX[std::size_t(d)], ny = y + kStepY[std::size_t(d)];
      if (nx < 0 || ny < 0 || nx >= cw_ || ny >= ch_) continue;
      const std::size_t i = at(nx, ny);
      if (stamp_[i] == s || (shown[i] != clBlack && (pass_len_ == 0 || !Passable(nx, ny))))
        continue;
      stamp_[i] = s;
      queue_[std::size_t(tail++)] = std::uint32_t(ny) << 16 | std::uint32_t(nx);
    }
  }
  work_.FillPixels += tail;
  if (area > 0) return tail + area;
  return head >= tail ? tail : budget;
}

}  // namespace vortelle
