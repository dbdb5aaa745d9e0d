/*
 * Copies the match's changing parts into a state record and puts them back.
 */
#include "engine/match.h"

namespace vortelle {

void TMatch::Save(TMatchState& out) {
  out.Core = core_;
  out.Random = random_.State();
  out.Board = board_;
  labels_.Save(out.Labels);
  if (expert_) expert_->Save(out.Expert);
  out.Arena = arena_.Mark();
}

bool TMatch::Restore(const TMatchState& state) {
  // The rewind may be refused, so it goes first: on false nothing else has changed.
  if (!arena_.RewindTo(state.Arena)) return false;
  core_ = state.Core;
  random_.Seed(state.Random);
  board_ = state.Board;
  labels_.Restore(state.Labels);
  if (expert_) expert_->Restore(state.Expert);
  return true;
}

}  // namespace vortelle
