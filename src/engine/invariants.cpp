#include "engine/invariants.h"

#include <cstdio>
#include <cstdlib>

#include "engine/match.h"

namespace vortelle {

TTickFacts FactsOf(const TMatch& match, const TControlBoard& board) {
  TTickFacts f;
  for (int r = 0; r < kMaxPlayers; ++r) f.Riders[std::size_t(r)] = match.Rider(r);
  f.BulletOnBoard = board.AliveLbl;
  f.Players = match.Settings().Players;
  f.CrashCount = match.CrashCount();
  f.Width = match.Arena().ClientWidth();
  f.Height = match.Arena().ClientHeight();
  f.BulletsOn = match.Settings().BulletsOn();
  return f;
}

const char* BrokenTickInvariant(const TTickFacts& f) {
  int crashed = 0;
  for (int r = 0; r < kMaxPlayers; ++r) {
    const TRiderState& s = f.Riders[std::size_t(r)];
    const TBulletState& b = s.Bullet;
    const bool on_board = f.BulletOnBoard[std::size_t(r)];
    if (s.Crashed != 0 && s.Crashed != 1) return "crashed flag neither 0 nor 1";
    crashed += s.Crashed;
    if (!TakesPart(r, f.Players)) {
      if (s.X != 0 || s.Y != 0 || s.Score != 0.0f || s.Crashed != 0 || on_board)
        return "a rider not in the match moved, scored, crashed or fired";
      continue;
    }
    if (s.Crashed == 0) {
      // The outside reads solid: a live head never gets there.
      if (s.X < 0 || s.Y < 0 || s.X >= f.Width || s.Y >= f.Height)
        return "live head outside the arena";
    } else {
      // The unwinding's left and down moves do not look where they go: where a bullet has cut
      // the frame, a crashed head can step just past the client area's edge and rests there.
      if (s.X < -2 || s.Y < -2 || s.X >= f.Width + 2 || s.Y >= f.Height + 2)
        return "crashed head wandered off";
    }
    if (on_board) {
      if (!f.BulletsOn) return "a bullet on the board with bullets off";
      if (b.Cooldown < 0 || b.Cooldown > 3) return "bullet cooldown out of range";
      // On the board a bullet is either flying or cooling down after a strike.
      if (b.StepCount == 0 && b.Cooldown == 0)
        return "bullet on the board neither flying nor cooling";
    } else if (b.StepCount != 0 || b.Cooldown != 0) {
      return "bullet off the board but not ready to fire";
    }
  }
  if (crashed != f.CrashCount) return "crash count differs from the crashed riders";
  return nullptr;
}

const char* TInvariantWatch::AfterTick(const TMatch& match, const TControlBoard& board) {
  if (const char* broken = BrokenTickInvariant(FactsOf(match, board))) return broken;
  for (int r = 0; r < kMaxPlayers; ++r) {
    const std::size_t i = std::size_t(r);
    const TRiderState& s = match.Rider(r);
    if (s.Score < last_score_[i]) return "score lowered";
    last_score_[i] = s.Score;
    if (match.Tick() != 1 && was_crashed_[i] && s.Crashed == 0)
      return "rider revived within a round";
    was_crashed_[i] = s.Crashed != 0;
  }
  return nullptr;
}

void TInvariantWatch::AfterRound(const TMatch& match) {
  // A lone rider's points count for one round only.
  if (match.Settings().Players == 1) last_score_.fill(0.0f);
}

#ifndef NDEBUG
void AssertTickInvariants(const TMatch& match, const TControlBoard& board) {
  const char* broken = BrokenTickInvariant(FactsOf(match, board));
  if (broken == nullptr) return;
  std::fprintf(stderr, "invariant broken in round %d, tick %d: %s\n", match.RoundIndex() + 1,
               match.Tick(), broken);
  std::abort();
}
#endif

}  // namespace vortelle
