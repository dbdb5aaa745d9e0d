#include "net/silence.h"

namespace vortelle::net {

bool TSilence::HelloOverdue(const THostMachine& m, std::int64_t now) const {
  return m.AwaitsHello() && now - m.Connected > limits_.HelloMs;
}

bool TSilence::Silent(const THostMachine& m, std::int64_t heard, std::int64_t now) const {
  // Its first word may take longer: it sets its match up first, and may have a long way to catch up.
  return m.CanBeSentBundles() &&
         now - heard > (m.HasPlayed() ? limits_.SilenceMs : limits_.FirstWordMs);
}

bool TSilence::Behind(const THostMachine& m, std::uint32_t point, std::int64_t waiting_since,
                      std::int64_t now) const {
  if (!m.CountsForProgress() || m.Coverage >= point) return false;
  // Its first inputs are counted from its welcome.
  const std::int64_t since = m.HasPlayed() ? waiting_since : m.WelcomedAt;
  return now - since > (m.HasPlayed() ? limits_.ProgressMs : limits_.FirstWordMs);
}

bool TSilence::AllIn(const std::vector<THostMachine>& machines, std::uint32_t point) {
  for (const THostMachine& m : machines)
    if (m.CountsForProgress() && m.Coverage < point) return false;
  return true;
}

}  // namespace vortelle::net
