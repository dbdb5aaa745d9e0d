/*
 * Moves one rider by at most one pixel per call. A living rider earns points, takes its heading
 * from the control board or a computer player, notes a wish to fire, paints its pixel and steps;
 * anything but black under the new head is a crash. A crashed rider instead wipes its own trail,
 * led back along it by UnwindStep. The riders share one arena, so a move is judged by the pixels
 * already there.
 */
#include "computer/fire.h"
#include "computer/steer.h"
#include "engine/match.h"
#include "engine/scoring.h"
#include "engine/unwind.h"

namespace vortelle {

namespace {

// The other riders, in rider order, leaving out the rider itself.
constexpr std::array<std::array<int, 3>, 4> kOthers{{{1, 2, 3}, {0, 2, 3}, {0, 1, 3}, {0, 1, 2}}};

}  // namespace

TExpertView TMatch::ExpertView() const {
  TExpertView v;
  v.Round = core_.RoundIndex;
  v.Tick = core_.Tick;
  v.Players = players_;
  v.BulletsOn = bullets_on_;
  v.StrongBullets = strength_ == TStrength::Strong;
  for (std::size_t r = 0; r < 4; ++r) {
    const TRiderState& s = core_.Riders[r];
    v.Heads[r] = {s.X, s.Y};
    v.Riding[r] = TakesPart(int(r), players_) && s.Crashed == 0;
    v.Bullets[r].OnBoard = board_.AliveLbl[r];
    v.Bullets[r].Flying = board_.AliveLbl[r] && s.Bullet.StepCount != 0;
    v.Bullets[r].Heading = s.Bullet.Heading;
    v.Bullets[r].Head = {s.Bullet.X, s.Bullet.Y};
  }
  return v;
}

void TMatch::RiderStep(int rider) {
  const std::size_t r = std::size_t(rider);
  TRiderState& s = core_.Riders[r];
  const TPlayerConst& p = kPlayers[r];
  const bool was_alive = s.Crashed == 0;
  char heading;

  if (was_alive) {
    s.Score = AddPoints(s.Score, kSurvivalPoints);
    bool wants_fire;
    if (human_[r]) {
      heading = board_.DirectPLbl[r];
      wants_fire = board_.BulletLbl[r] == p.Fire;
    } else if (steer_level_[r] == kExpertLevel) {
      const TExpertView view = ExpertView();
      heading = expert_->Steer(arena_, random_, rider, view, core_.Preferred);
      wants_fire = expert_->Fire(arena_, rider, view, heading) == 1;
    } else {
      heading = ComputerSteer(arena_, random_, rider, s.X, s.Y, steer_level_[r], core_.Preferred);
      std::array<TPoint, 3> others;
      for (std::size_t i = 0; i < 3; ++i) {
        const TRiderState& o = core_.Riders[std::size_t(kOthers[r][i])];
        others[i] = {o.X, o.Y};
      }
      wants_fire = ComputerFire(arena_, rider, s.X, s.Y, others, fire_level_[r], heading) == 1;
    }
    if (wants_fire && s.Bullet.Cooldown == 0) {
      s.FireRequest = 1;
      // A shot still in flight keeps its own position and heading; only an idle bullet starts from
      // the head.
      if (s.Bullet.StepCount == 0) {
        s.Bullet.Heading = heading;
        s.Bullet.X = s.X;
        s.Bullet.Y = s.Y;
      }
    } else {
      s.FireRequest = 0;
    }
    arena_.Write(s.X, s.Y, p.Color);
  } else {
    // Only the rider's own colour is wiped, so a pixel that has since changed colour stays.
    if (arena_.Read(s.X, s.Y) == p.Color) arena_.Write(s.X, s.Y, clBlack);
    heading = UnwindStep(arena_, s.X, s.Y, p);
  }

  // A letter that isn't one of the rider's four gives a zero step: a living rider then reads the
  // pixel it just painted and crashes.
  const TPoint step = StepOf(p, heading);
  s.X += step.X;
  s.Y += step.Y;
  if (!was_alive || arena_.Read(s.X, s.Y) == clBlack) return;

  // Crash: the head goes back onto the trail pixel it just painted.
  s.X -= step.X;
  s.Y -= step.Y;
  host_.OnMatchEvent(TMatchEvent::Crash, rider);
  if (players_ == 1) {
    labels_.SetLeft(TPlayLabel::GameOverLbl, host_.PlayWidth() / 2 - 57);
    labels_.Show(TPlayLabel::GameOverLbl);
    host_.OnMatchEvent(TMatchEvent::GameOver, -1);
    // Alone, the first crash ends the round here, with Crashed and CrashCount left as they were;
    // otherwise EndOfRoundTest weighs the count against the number of players.
    core_.RoundOver = 1;
  } else {
    ++core_.CrashCount;
    s.Crashed = 1;
  }
}

}  // namespace vortelle
