#include "computer/expert.h"

namespace vortelle {

void TExpert::Save(TMemory& out) const {
  out.Count = count_;  // same size every tick: the vector's storage is reused
  out.RefreshNext = refresh_next_;
  out.PreparedRound = prepared_round_;
  out.RoundStart = round_start_;
  out.SeenHeads = seen_heads_;
  out.SeenBullets = seen_bullets_;
  out.HeadStep = head_step_;
  out.Minds = minds_;
  out.Forbidden = forbidden_;
  out.NForbidden = nforbidden_;
}

void TExpert::Restore(const TMemory& memory) {
  count_ = memory.Count;
  refresh_next_ = memory.RefreshNext;
  prepared_round_ = memory.PreparedRound;
  round_start_ = memory.RoundStart;
  seen_heads_ = memory.SeenHeads;
  seen_bullets_ = memory.SeenBullets;
  head_step_ = memory.HeadStep;
  minds_ = memory.Minds;
  forbidden_ = memory.Forbidden;
  nforbidden_ = memory.NForbidden;
  // The free areas follow from the counts alone; they are worked out again at the next use
  // rather than saved with every tick.
  labels_dirty_ = true;
}

}  // namespace vortelle
