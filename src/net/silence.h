#pragma once
#include <cstdint>
#include <vector>

#include "net/host_machine.h"

namespace vortelle::net {

// How long a machine may say nothing before it counts as gone.
inline constexpr int kSilenceMs = 2000;
// A machine that was just welcomed sets its match up first: its first word may take longer.
inline constexpr int kFirstWordMs = 10000;
// A new connection must say who it is within this time, or it is let go.
inline constexpr int kHelloMs = 5000;

// How long a link waits for the others before it takes them for gone; tests shorten them.
struct TLinkLimits {
  int SilenceMs = kSilenceMs;      // nothing at all came
  int FirstWordMs = kFirstWordMs;  // a machine just welcomed: its first inputs
  int HelloMs = kHelloMs;          // a new connection: its hello
  // No inputs for the point the host waits for: the machine may be in its round's banner (as
  // long as the silence limit) while the host is already past its own.
  int ProgressMs = 2 * kSilenceMs;
  // A joiner waiting for the host's next bundle: the host may itself wait that long for another
  // machine's first inputs and then for its progress, so only longer means the host is stuck.
  int HostStuckMs() const { return FirstWordMs + ProgressMs; }
};

// Who counts as gone on the host, and when. It only judges; the host's link lets them go.
class TSilence {
 public:
  void SetLimits(const TLinkLimits& limits) { limits_ = limits; }
  const TLinkLimits& Limits() const { return limits_; }

  // A connection that has not said who it is in time.
  bool HelloOverdue(const THostMachine& m, std::int64_t now) const;
  // A machine with the match from which nothing at all came since `heard` (its messages or the
  // transport's own traffic). A spectator is only let go for it.
  bool Silent(const THostMachine& m, std::int64_t heard, std::int64_t now) const;
  // A player whose inputs have not reached `point`, for which the host has waited since
  // `waiting_since`: beats and acknowledgements say a machine is there, not that it plays.
  bool Behind(const THostMachine& m, std::uint32_t point, std::int64_t waiting_since,
              std::int64_t now) const;
  // Every player's inputs are in for `point`: its bundle can be composed.
  static bool AllIn(const std::vector<THostMachine>& machines, std::uint32_t point);

 private:
  TLinkLimits limits_;
};

}  // namespace vortelle::net
