/*
 * Each machine's Archived count marks its place in the shared bundle list, so Pass resumes there
 * and sends bundles in order without repeats.
 */
#include "net/archive.h"

#include <algorithm>

namespace vortelle::net {

void TArchive::Pass(std::vector<THostMachine>& machines, std::size_t slice, ITransport& transport) const {
  for (THostMachine& m : machines) {
    if (!m.CanBeSentBundles()) continue;
    const std::size_t end = std::min(bundles_.size(), m.Archived + slice);
    for (; m.Archived < end; ++m.Archived) transport.Send(m.Peer, bundles_[m.Archived]);
  }
}

}  // namespace vortelle::net
