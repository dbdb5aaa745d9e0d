#include "computer/expert_breakout.h"

#include <algorithm>

#include "computer/expert.h"

namespace vortelle {

namespace {

// The launch leaves the bullet this many pixels ahead of the head it was fired from.
constexpr int kLaunchAhead = 7;
// A flight's tail clears the pixels behind the bullet's head up to this many back.
constexpr int kTailBack = 5;
// How far a shot or a flight is followed; farther strikes do not open ground worth the ride.
constexpr int kReachLimit = 160;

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
  const TPoint h = view.Heads[std::size_t(rider)];
  int ci = 0;
  for (int i = 0; i < n; ++i)
    if (cands[std::size_t(i)].dir == chosen) ci = i;
  // The room of the way it takes, filled to BreakoutRoom pixels: enough, once it opens onto a
  // free block.
  Candidates one{};
  one[0] = cands[std::size_t(ci)];
  one[0].filled = false;
  pass_len_ = 0;
  Fill(arena, one[0], one, 1, tuning_.BreakoutRoom, false);
  if (!one[0].exact && one[0].room > tuning_.BreakoutRoom) return chosen;
  const long own = one[0].exact ? one[0].room : tuning_.BreakoutRoom;
  const long want = own + own * tuning_.BreakoutGainPct / 100 + 1;
  const long budget = std::min<long>(want, long(queue_.size()) - 8);
  if (budget < want) return chosen;
  // The way it takes first, then the others in their order.
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < n; ++i) {
      if ((pass == 0) != (i == ci)) continue;
      const Candidate& c = cands[std::size_t(i)];
      const TPoint step{c.x - h.X, c.y - h.Y};
      const int reach = StrongShotReach(arena, h, step, kReachLimit);
      if (reach == 0) continue;
      bool solid = false;  // a shot through free pixels only opens nothing
      for (int k = 2; k <= reach && !solid; ++k)
        solid = arena.Read(h.X + k * step.X, h.Y + k * step.Y) != clBlack;
      if (!solid) continue;
      one[0] = c;
      one[0].filled = false;
      pass_from_ = {h.X + 2 * step.X, h.Y + 2 * step.Y};
      pass_step_ = step;
      pass_len_ = reach - 1;
      Fill(arena, one[0], one, 1, int(budget), false);
      pass_len_ = 0;
      if (one[0].exact) continue;
      fire_now_[std::size_t(rider)] = true;
      return c.dir;
    }
  return chosen;
}

}  // namespace vortelle
