#include "computer/expert.h"

namespace vortelle {

// Each field a decision leaves for the next beside its place in the memory, once for both
// directions.
template <typename Self, typename Memory, typename F>
void TExpert::EachRemembered(Self& self, Memory& memory, F f) {
  f(self.count_, memory.Count);  // same size every tick: the vector's storage is reused
  f(self.refresh_next_, memory.RefreshNext);
  f(self.prepared_round_, memory.PreparedRound);
  f(self.round_start_, memory.RoundStart);
  f(self.seen_heads_, memory.SeenHeads);
  f(self.seen_bullets_, memory.SeenBullets);
  f(self.head_step_, memory.HeadStep);
  f(self.minds_, memory.Minds);
  f(self.forbidden_, memory.Forbidden);
  f(self.nforbidden_, memory.NForbidden);
}

void TExpert::Save(TMemory& out) const {
  EachRemembered(*this, out, [](const auto& mine, auto& saved) { saved = mine; });
}

void TExpert::Restore(const TMemory& memory) {
  EachRemembered(*this, memory, [](auto& mine, const auto& saved) { mine = saved; });
  // The free areas follow from the counts alone; they are worked out again at the next use
  // rather than saved with every tick.
  labels_dirty_ = true;
}

}  // namespace vortelle
