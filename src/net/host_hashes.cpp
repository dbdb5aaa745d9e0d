/*
 * Keeps host hashes for lookup: rounds directly by index, running ones by searching the latest 64.
 */
#include "net/host_hashes.h"

namespace vortelle::net {

namespace {
constexpr std::size_t kRunningKept = 64;
}  // namespace

void THashBook::Round(int round, int ticks, std::uint64_t hash) {
  // A position equals its round index: with two stored, round 2 enters and round 3 is ignored.
  if (round >= 0 && std::size_t(round) == rounds_.size())
    rounds_.push_back(TOwn{std::uint32_t(round), round + 1, ticks, hash});
}

void THashBook::Running(std::uint32_t point, int round, int tick, std::uint64_t hash) {
  running_.push_back(TOwn{point, round, tick, hash});
  if (running_.size() > kRunningKept) running_.pop_front();
}

const THashBook::TOwn* THashBook::Find(const THash& h) const {
  if (h.Kind == THashKind::Round) return h.Index < rounds_.size() ? &rounds_[h.Index] : nullptr;
  const TOwn* own = nullptr;
  // The search runs on, so the newest duplicate wins.
  for (const TOwn& o : running_)
    if (o.Index == h.Index) own = &o;
  return own;
}

}  // namespace vortelle::net
