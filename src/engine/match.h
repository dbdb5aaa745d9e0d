#pragma once
#include <array>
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

// One match, from Go! to its end. Everything it changes besides the arena, the labels and the
// control board lives in this object and goes with it.
class TMatch {
 public:
  TMatch(IMatchHost& host, TArena& arena, TPlayLabels& labels, TControlBoard& board,
         const TMatchSettings& settings);

  // Plays all rounds; returns when the match is over, quit or abandoned. Throws what the
  // host's PlaceMap throws (a custom map that cannot be used).
  void Run();

  const TRiderState& Rider(int rider) const { return riders_[std::size_t(rider)]; }
  const std::array<char, 4>& Preferred() const { return preferred_; }
  const TMatchSettings& Settings() const { return settings_; }
  const TArena& Arena() const { return arena_; }
  int RoundIndex() const { return round_index_; }
  int Tick() const { return tick_; }
  int CrashCount() const { return crash_count_; }
  bool RoundOver() const { return round_over_ != 0; }
  // The winner of the round that ended last: 1 to 4, or 0 for none and for one-rider rounds.
  int Winner() const { return winner_; }
  double SpeedFactor() const { return speed_factor_; }

 private:
  bool PlayRound();  // false: the match ends now
  bool PlayTick();   // false: the match ends now
  void DrawFrame();
  void RiderStep(int rider);
  TBulletResult StepBullet(int rider);  // one step, reported to the host
  void StepLiveBullets();
  void StepAfterTurn(int rider);
  void Pause();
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

  std::array<TRiderState, 4> riders_{};
  std::array<char, 4> preferred_{};
  TRandom random_;
  int rounds_ = 0;
  int round_index_ = 0;
  int round_over_ = 0;
  int tick_ = 0;
  int crash_count_ = 0;
  int winner_ = 0;
  double speed_factor_ = 0.0;
  std::array<int, 4> shown_scores_{-1, -1, -1, -1};  // what the score labels say; -1 not yet
  std::unique_ptr<TExpert> expert_;  // only when a rider plays at Expert
};

}  // namespace vortelle
