#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "bullets/bullet.h"
#include "computer/expert.h"
#include "engine/arena.h"
#include "engine/host.h"
#include "engine/labels.h"
#include "engine/players.h"
#include "engine/random.h"
#include "engine/rider_state.h"
#include "engine/settings.h"
#include "input/control_board.h"

namespace vortelle {

// Where a match stands between two calls of Advance.
enum class TMatchPhase : std::uint8_t {
  MatchStart,    // Go! pressed, nothing done yet
  RoundStart,    // next: the round's set-up and its banner
  BoardReset,    // the banner is up: next, its wait and the board's reset
  Ticking,       // next: a tick, from its start
  Paused,        // a tick stopped after the riders' steps, until the pause ends
  RoundOutcome,  // the round ended: next, the outcome's wait
  GameOver,      // the last round closed: next, "Game Over!"
  Ended,         // over, quit or abandoned
};

// What the match itself carries from one message point to the next: where it stands, the riders
// and their bullets, the scores, the round and its tick.
struct TMatchCore {
  TMatchPhase Phase = TMatchPhase::MatchStart;
  std::array<TRiderState, 4> Riders{};
  std::array<char, 4> Preferred{};
  int Rounds = 0;
  int RoundIndex = 0;
  int RoundOver = 0;
  int Tick = 0;
  int CrashCount = 0;
  int Winner = 0;
  double SpeedFactor = 0.0;
  std::array<int, 4> ShownScores{-1, -1, -1, -1};  // what the score labels say; -1 not yet
};

// Everything a match holds besides the arena, as a value: its core, the generator, the board,
// the labels, the Expert riders' memory and the arena's mark of the same moment. Saving into the
// same state again allocates nothing.
struct TMatchState {
  TMatchCore Core;
  std::uint32_t Random = 0;
  TControlBoard Board;
  TPlayLabels::TSaved Labels;
  TExpert::TMemory Expert;  // empty unless a rider plays at Expert
  TArena::TMark Arena;
};

// One match, from Go! to its end. Everything it changes besides the arena, the labels and the
// control board lives in this object and goes with it.
//
// The match keeps where it stands as data and moves on when told: each Advance plays up to and
// including the next message point (the host's ProcessMessages or ProcessMessagesWhilePaused),
// so whoever owns the loop sets its pace.
class TMatch {
 public:
  TMatch(IMatchHost& host, TArena& arena, TPlayLabels& labels, TControlBoard& board,
         const TMatchSettings& settings);

  // Plays on to the next message point and through it; false once the match is over (the call
  // that ends it may have passed a message point first). Throws what the host's PlaceMap
  // throws (a custom map that cannot be used); the match is then over.
  bool Advance();

  // Plays all rounds; returns when the match is over, quit or abandoned.
  void Run() {
    while (Advance()) {
    }
  }

  TMatchPhase Phase() const { return core_.Phase; }

  // Going back, between two calls of Advance. Save marks the arena, so that from then on it
  // logs its changes. Restore puts the match, the board and the labels back and rewinds the
  // arena to the mark; false, and nothing changes, when the arena no longer holds it (a
  // round's set-up or a resize came since, or a Release past it). States live within a round.
  void Save(TMatchState& out);
  bool Restore(const TMatchState& state);
  // No state saved before this one will be restored: the arena forgets what only they need.
  void Release(const TMatchState& state) { arena_.Release(state.Arena); }

  const TRiderState& Rider(int rider) const { return core_.Riders[std::size_t(rider)]; }
  const std::array<char, 4>& Preferred() const { return core_.Preferred; }
  const TMatchSettings& Settings() const { return settings_; }
  const TArena& Arena() const { return arena_; }
  int RoundIndex() const { return core_.RoundIndex; }
  int Tick() const { return core_.Tick; }
  int CrashCount() const { return core_.CrashCount; }
  bool RoundOver() const { return core_.RoundOver != 0; }
  // The winner of the round that ended last: 1 to 4, or 0 for none and for one-rider rounds.
  int Winner() const { return core_.Winner; }
  double SpeedFactor() const { return core_.SpeedFactor; }

 private:
  // What follows the match's start or a round's close: another round, or "Game Over!".
  TMatchPhase NextRoundOrEnd() const {
    return core_.RoundIndex < core_.Rounds ? TMatchPhase::RoundStart : TMatchPhase::GameOver;
  }
  void StartMatch();
  void StartRound();  // up to the banner's message point
  void ResetBoard();  // from the banner's wait to the first tick
  // A tick's two halves, either side of the pause; inline, so that a tick stays one call.
  inline bool StartTick();   // up to the pause test; false: the match ends now
  inline bool FinishTick();  // from the quit test through its message point; sets the phase
  void CloseRound();
  void ShowGameOver();
  void DrawFrame();
  void RiderStep(int rider);
  TBulletResult StepBullet(int rider);  // one step, reported to the host
  void StepLiveBullets();
  void StepAfterTurn(int rider);
  void EndOfRoundTest();
  void ShowScores();
  TExpertView ExpertView() const;

  IMatchHost& host_;
  TArena& arena_;
  TPlayLabels& labels_;
  TControlBoard& board_;
  const TMatchSettings settings_;

  // Read once at Go!: none of them can change while a match runs.
  const int players_;
  const bool bullets_on_;
  const TStrength strength_;
  std::array<bool, 4> human_{};
  std::array<int, 4> fire_level_{};
  std::array<int, 4> steer_level_{};

  TMatchCore core_;
  TRandom random_;
  std::unique_ptr<TExpert> expert_;  // only when a rider plays at Expert
};

}  // namespace vortelle
