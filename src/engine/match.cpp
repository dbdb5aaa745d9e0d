/*
 * Runs a match as a state machine whose position is core_.Phase: Advance loops over the phases
 * until a step has passed a message point or the match has ended. A round goes through its set-up
 * and banner, the board's reset, its ticks and its outcome. A tick is split in two so that a pause
 * can hold between the riders' steps and the rest. The host, arena, labels and control board are
 * held by reference and must outlive the match.
 */
#include "engine/match.h"

#include <string>

#include "bullets/bullet.h"
#include "computer/expert_releases.h"
#include "engine/invariants.h"

namespace vortelle {

namespace {

constexpr int kRoundWaitMs = 2000;

}  // namespace

TMatch::TMatch(IMatchHost& host, TArena& arena, TPlayLabels& labels, TControlBoard& board,
               const TMatchSettings& settings)
    : host_(host),
      arena_(arena),
      labels_(labels),
      board_(board),
      settings_(settings),
      players_(settings.Players),
      bullets_on_(settings.BulletsOn()),
      strength_(settings.Strength()) {
  for (int r = 0; r < kMaxPlayers; ++r) {
    human_[std::size_t(r)] = settings.IsHuman(r);
    fire_level_[std::size_t(r)] = settings.FireLevel(r);
    steer_level_[std::size_t(r)] = settings.SteerLevel(r);
    // The first computer rider at Expert level creates the one TExpert, and later ones find it
    // there; a human rider's steer level does not count.
    if (!human_[std::size_t(r)] && steer_level_[std::size_t(r)] == kExpertLevel && !expert_) {
      expert_ = std::make_unique<TExpert>(ExpertTuningOf(settings.ExpertRelease));
      expert_->Reserve(arena.ClientWidth(), arena.ClientHeight());
    }
  }
}

inline bool TMatch::StartTick() {
  ++core_.Tick;
  if (!host_.PlayVisible()) return false;
  host_.PaceWait(core_.SpeedFactor);
  // Live bullets step here and again in FinishTick, and a rider whose FireRequest is 1 adds a step
  // after its turn, so a bullet can step three times in one tick.
  if (bullets_on_) StepLiveBullets();

  random_.Seed(host_.CalendarSeconds());
  if (core_.Tick == 1) {
    for (int r = 0; r < kMaxPlayers; ++r) {
      // For draws of 0 or more, d runs from 0 to 139 and the columns take 41, 30, 30 and 39 of
      // those values: 85, say, picks column 2. Riders who take no part draw as well, so the number
      // of players shifts nobody's draw.
      const int d = random_.Draw() % 140;
      const int column = d <= 40 ? 0 : d <= 70 ? 1 : d <= 100 ? 2 : 3;
      core_.Preferred[std::size_t(r)] =
          kPlayers[std::size_t(r)].PreferredByDraw[std::size_t(column)];
    }
  }

  for (int r = 0; r < kMaxPlayers; ++r) {
    // Stopping at the first rider who takes no part relies on those who do coming first.
    if (!TakesPart(r, players_)) break;
    RiderStep(r);
    if (bullets_on_ && core_.Riders[std::size_t(r)].FireRequest == 1) StepAfterTurn(r);
  }
  return true;
}

inline bool TMatch::FinishTick() {
  // Setting 'e' uses the request up. The tick is cut short here, before its scores and OnTickEnd.
  if (board_.QuitLbl == 'q') {
    board_.QuitLbl = 'e';
    core_.Phase = TMatchPhase::Ended;
    return false;
  }
  if (bullets_on_) StepLiveBullets();
  if (players_ != 1) EndOfRoundTest();
  ShowScores();
  AssertTickInvariants(*this, board_);
  host_.OnTickEnd(*this);
  host_.ProcessMessages();
  // Tested after the messages, since handling them may have closed the window; a round that ended
  // in this tick then gets no outcome wait.
  if (!host_.PlayVisible()) {
    core_.Phase = TMatchPhase::Ended;
    return false;
  }
  core_.Phase = core_.RoundOver != 0 ? TMatchPhase::RoundOutcome : TMatchPhase::Ticking;
  return true;
}

bool TMatch::Advance() {
  // A case that breaks has passed no message point yet, so the loop goes straight on to the new
  // phase.
  for (;;) {
    switch (core_.Phase) {
      case TMatchPhase::MatchStart:
        StartMatch();
        core_.Phase = NextRoundOrEnd();
        break;
      case TMatchPhase::RoundStart:
        // A map that cannot be placed ends the match: say so before the host is asked.
        core_.Phase = TMatchPhase::Ended;
        StartRound();
        core_.Phase = TMatchPhase::BoardReset;
        return true;
      case TMatchPhase::BoardReset:
        ResetBoard();
        core_.Phase = TMatchPhase::Ticking;
        return true;
      case TMatchPhase::Ticking:
        if (!StartTick()) {
          core_.Phase = TMatchPhase::Ended;
          return false;
        }
        if (board_.PauseLbl != 'p') return FinishTick();
        labels_.SetLeft(TPlayLabel::PauseLbl, host_.PlayWidth() / 2 - 38);
        labels_.Show(TPlayLabel::PauseLbl);
        core_.Phase = TMatchPhase::Paused;
        break;
      case TMatchPhase::Paused:
        if (board_.PauseLbl == 'p') {
          host_.ProcessMessagesWhilePaused();
          // A window closed during the pause lifts it, so the next call runs FinishTick, which
          // finds the play window gone and ends the match.
          if (!host_.PlayVisible()) board_.PauseLbl = 'o';
          return true;
        }
        labels_.Hide(TPlayLabel::PauseLbl);
        return FinishTick();
      case TMatchPhase::RoundOutcome:
        CloseRound();
        // With Rounds at 3, CloseRound raises RoundIndex to 1, 2 and then 3, and 3 < 3 fails,
        // which leads to GameOver.
        core_.Phase = NextRoundOrEnd();
        break;
      case TMatchPhase::GameOver:
        ShowGameOver();
        core_.Phase = TMatchPhase::Ended;
        return false;
      case TMatchPhase::Ended:
        return false;
    }
  }
}

void TMatch::StartMatch() {
  for (TRiderState& r : core_.Riders) r.Score = 0.0f;
  host_.SetSettingsVisible(false);
  for (int r = 1; r < kMaxPlayers; ++r) {
    labels_.Hide(kNameLabels[std::size_t(r)]);
    labels_.Hide(kScoreLabels[std::size_t(r)]);
  }
  // The hiding above comes first because the labels may still show the riders of an earlier,
  // larger match; rider 0's pair is left as it is.
  for (int r = 1; r < kMaxPlayers; ++r) {
    if (!TakesPart(r, players_)) continue;
    labels_.Show(kNameLabels[std::size_t(r)]);
    labels_.Show(kScoreLabels[std::size_t(r)]);
  }
  core_.Rounds = settings_.Rounds;
  core_.RoundIndex = 0;
  // A quit left pending from before the match (Esc between matches) would end this one at its
  // first tick with the Settings window hidden. A pending pause is kept.
  if (board_.QuitLbl == 'q') board_.QuitLbl = 'e';
}

void TMatch::ShowGameOver() {
  labels_.SetLeft(TPlayLabel::GameOverLbl, host_.PlayWidth() / 2 - 57);
  labels_.Show(TPlayLabel::GameOverLbl);
  host_.OnMatchEvent(TMatchEvent::GameOver, -1);
  if (host_.PlayVisible()) host_.SetSettingsVisible(true);
}

void TMatch::StartRound() {
  board_.AliveLbl.fill(false);
  labels_.Hide(TPlayLabel::GameOverLbl);
  labels_.Hide(TPlayLabel::WinLbl);
  labels_.Hide(TPlayLabel::BonusLbl);
  labels_.SetCaption(TPlayLabel::BonusLbl, "Bonus: 10 Points!");

  arena_.Clear();
  host_.PlaceMap(arena_, settings_);
  // The frame goes over the picture, so a map cannot leave a gap in the border, and ComposeMap
  // follows once both are in the map layer.
  DrawFrame();
  arena_.ComposeMap();

  const int cw = arena_.ClientWidth(), ch = arena_.ClientHeight();
  for (int r = 0; r < kMaxPlayers; ++r) {
    TRiderState& s = core_.Riders[std::size_t(r)];
    s.X = s.Y = 0;
    if (TakesPart(r, players_)) {
      const TPoint p = StartPosition(r, cw, ch);
      s.X = p.X;
      s.Y = p.Y;
    }
  }
  core_.SpeedFactor = settings_.SpeedFactor();

  // The banner.
  labels_.SetLeft(TPlayLabel::Label5, cw / 2 - 31);
  labels_.SetLeft(TPlayLabel::RoundLbl, labels_.Get(TPlayLabel::Label5).Left + 62);
  labels_.SetCaption(TPlayLabel::RoundLbl, std::to_string(core_.RoundIndex + 1));
  labels_.Show(TPlayLabel::Label5);
  labels_.Show(TPlayLabel::RoundLbl);
  host_.ProcessMessages();
}

void TMatch::ResetBoard() {
  host_.OnMatchEvent(TMatchEvent::RoundBanner, -1);
  host_.Sleep(kRoundWaitMs);
  labels_.Hide(TPlayLabel::Label5);
  labels_.Hide(TPlayLabel::RoundLbl);

  // Keys pressed during the banner are handled after this reset and count from the first tick.
  for (int r = 0; r < kMaxPlayers; ++r) {
    board_.DirectPLbl[std::size_t(r)] = kPlayers[std::size_t(r)].StartHeading;
    board_.BulletLbl[std::size_t(r)] = 'b';
  }
  host_.ProcessMessages();

  core_.RoundOver = 0;
  // StartTick counts before it plays, so the first tick is 1, the value that triggers the
  // preference draws.
  core_.Tick = 0;
  core_.CrashCount = 0;
  core_.Winner = 0;
  for (int r = 0; r < kMaxPlayers; ++r) {
    TRiderState& s = core_.Riders[std::size_t(r)];
    s.Crashed = 0;
    s.FireRequest = 0;
    s.Bullet.StepCount = 0;
    s.Bullet.Cooldown = 0;
    core_.Preferred[std::size_t(r)] = kPlayers[std::size_t(r)].InitialPreferred;
  }
}

void TMatch::CloseRound() {
  // Told first, while the score and RoundIndex still belong to the round that ended.
  host_.OnRoundOver(*this);
  host_.Sleep(kRoundWaitMs);
  // A one-rider match counts points per round; the label keeps them until the next first tick.
  if (players_ == 1) core_.Riders[0].Score = 0.0f;
  labels_.Hide(TPlayLabel::WinLbl);
  labels_.Hide(TPlayLabel::BonusLbl);
  ++core_.RoundIndex;
}

void TMatch::DrawFrame() {
  const int w = arena_.MapPictureWidth(), h = arena_.MapPictureHeight();
  for (int x = 0; x < w; ++x) arena_.WriteMapPixel(x, 0, clBlue);
  for (int y = 0; y < h; ++y) arena_.WriteMapPixel(0, y, clBlue);
  for (int x = 0; x < w; ++x) arena_.WriteMapPixel(x, h - 1, clBlue);
  for (int y = 0; y < h; ++y) arena_.WriteMapPixel(w - 1, y, clBlue);
}

TBulletResult TMatch::StepBullet(int rider) {
  TBulletState& b = core_.Riders[std::size_t(rider)].Bullet;
  // Read before BulletStep, which can change it: a launch shows only as the difference between the
  // two.
  const bool was_alive = board_.AliveLbl[std::size_t(rider)];
  // A bullet the loop's count keeps flying after it struck strikes again and again while it
  // cools down; only its first impact is reported.
  const bool first_flight = was_alive && b.StepCount != 0 && b.Cooldown == 0;
  const TBulletResult result = BulletStep(rider, b, arena_, board_, strength_);
  // Only a launch brings a bullet to life, and only a strike ends a flight step with the count
  // back at 0.
  if (!was_alive && board_.AliveLbl[std::size_t(rider)])
    host_.OnMatchEvent(TMatchEvent::BulletLaunch, rider);
  else if (first_flight && b.StepCount == 0)
    host_.OnMatchEvent(TMatchEvent::BulletStrike, rider);
  return result;
}

void TMatch::StepLiveBullets() {
  for (int r = 0; r < kMaxPlayers; ++r)
    if (board_.AliveLbl[std::size_t(r)]) StepBullet(r);
}

void TMatch::StepAfterTurn(int rider) {
  // A refused Weak launch leaves the bullet ready, so the count that follows a step is skipped.
  if (StepBullet(rider) == TBulletResult::Refused) return;
  // A strike leaves 0, which this turns into 1; that is why StepBullet also looks at Cooldown to
  // tell a first flight.
  ++core_.Riders[std::size_t(rider)].Bullet.StepCount;
}

}  // namespace vortelle
