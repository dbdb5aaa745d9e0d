#include "engine/match.h"

namespace vortelle {

void TMatch::Save(TMatchState& out) {
  out.Phase = phase_;
  out.Riders = riders_;
  out.Preferred = preferred_;
  out.Random = random_.State();
  out.Rounds = rounds_;
  out.RoundIndex = round_index_;
  out.RoundOver = round_over_;
  out.Tick = tick_;
  out.CrashCount = crash_count_;
  out.Winner = winner_;
  out.SpeedFactor = speed_factor_;
  out.ShownScores = shown_scores_;
  out.Board = board_;
  labels_.Save(out.Labels);
  if (expert_) expert_->Save(out.Expert);
  out.Arena = arena_.Mark();
}

bool TMatch::Restore(const TMatchState& state) {
  if (!arena_.RewindTo(state.Arena)) return false;
  phase_ = state.Phase;
  riders_ = state.Riders;
  preferred_ = state.Preferred;
  random_.Seed(state.Random);
  rounds_ = state.Rounds;
  round_index_ = state.RoundIndex;
  round_over_ = state.RoundOver;
  tick_ = state.Tick;
  crash_count_ = state.CrashCount;
  winner_ = state.Winner;
  speed_factor_ = state.SpeedFactor;
  shown_scores_ = state.ShownScores;
  board_ = state.Board;
  labels_.Restore(state.Labels);
  if (expert_) expert_->Restore(state.Expert);
  return true;
}

}  // namespace vortelle
