#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "net/host_machine.h"
#include "net/transport.h"

namespace vortelle::net {

// Bundles of the match so far sent to a late spectator per pass over the machines.
inline constexpr std::size_t kArchiveSlice = 64;

// Every bundle the host sent, so that a spectator who comes late gets the match so far. Each
// machine's place in it is its THostMachine::Archived, set back to the start at its welcome.
class TArchive {
 public:
  void Add(std::string bundle) { bundles_.push_back(std::move(bundle)); }
  std::size_t Size() const { return bundles_.size(); }
  // Sends each machine with the match up to `slice` more bundles, in order: the newest to those
  // that have the rest, the next slice to one that came late.
  void Pass(std::vector<THostMachine>& machines, std::size_t slice, ITransport& transport) const;

 private:
  std::vector<std::string> bundles_;
};

}  // namespace vortelle::net
