#pragma once
#include <cstdint>
#include <deque>
#include <vector>

#include "net/messages.h"

namespace vortelle::net {

// The host's own arena hashes, to compare the others' with: every round's, and the latest
// running ones.
class THashBook {
 public:
  struct TOwn {
    std::uint32_t Index;
    int Round, Tick;  // where it was taken, for the message
    std::uint64_t Value;
  };
  void Round(int round, int ticks, std::uint64_t hash);
  void Running(std::uint32_t point, int round, int tick, std::uint64_t hash);
  // The host's hash of the same kind and index; null when it is older than what is kept or not
  // played here yet.
  const TOwn* Find(const THash& hash) const;

 private:
  std::vector<TOwn> rounds_;
  std::deque<TOwn> running_;
};

}  // namespace vortelle::net
