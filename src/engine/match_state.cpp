#include "engine/match.h"

namespace vortelle {

// Each field of the match beside its place in the state, once for both directions, so that a
// field cannot be saved and then forgotten on the way back.
template <typename State, typename F>
void TMatch::EachField(State& state, F f) {
  f(phase_, state.Phase);
  f(riders_, state.Riders);
  f(preferred_, state.Preferred);
  f(rounds_, state.Rounds);
  f(round_index_, state.RoundIndex);
  f(round_over_, state.RoundOver);
  f(tick_, state.Tick);
  f(crash_count_, state.CrashCount);
  f(winner_, state.Winner);
  f(speed_factor_, state.SpeedFactor);
  f(shown_scores_, state.ShownScores);
  f(board_, state.Board);
}

void TMatch::Save(TMatchState& out) {
  EachField(out, [](const auto& mine, auto& saved) { saved = mine; });
  out.Random = random_.State();
  labels_.Save(out.Labels);
  if (expert_) expert_->Save(out.Expert);
  out.Arena = arena_.Mark();
}

bool TMatch::Restore(const TMatchState& state) {
  if (!arena_.RewindTo(state.Arena)) return false;
  EachField(state, [](auto& mine, const auto& saved) { mine = saved; });
  random_.Seed(state.Random);
  labels_.Restore(state.Labels);
  if (expert_) expert_->Restore(state.Expert);
  return true;
}

}  // namespace vortelle
