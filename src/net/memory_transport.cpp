/*
 * Passes events between endpoints in one process by putting them in the receiver's Inbox with a
 * due time. Send, Connect, Inject and Disconnect go through Deliver, which sets that time; Poll
 * hands an event out once the clock reaches it. One mutex guards the boxes and one condition
 * variable wakes the pollers. An endpoint's id is its index in boxes_, and Send does nothing until
 * Connect has linked the pair.
 */
#include "net/memory_transport.h"

#include <algorithm>
#include <chrono>

namespace vortelle::net {

namespace {
// A lost datagram is sent again after this long, as a reliable channel would.
constexpr int kResendMs = 15;
}  // namespace

TMemoryNet::TMemoryNet() { start_ = Now(); }
TMemoryNet::~TMemoryNet() = default;

std::int64_t TMemoryNet::Now() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

TMemoryNet::TEndpoint& TMemoryNet::Add(const TImpairment& impairment, std::uint64_t seed) {
  std::lock_guard lock(mu_);
  auto box = std::make_unique<TBox>();
  const int id = int(boxes_.size());
  // The constructor is private and std::make_unique is no friend, hence the plain new. Being on
  // the heap, the endpoint stays put when boxes_ grows.
  box->Endpoint.reset(new TEndpoint(*this, id));
  box->Impairment = impairment;
  box->Random = TNetRandom(seed);
  boxes_.push_back(std::move(box));
  // Older boxes grow too, because both vectors are indexed by the other machine's id.
  for (auto& b : boxes_) {
    b->LastDue.resize(boxes_.size(), 0);
    b->Linked.resize(boxes_.size(), false);
  }
  return *boxes_.back()->Endpoint;
}

void TMemoryNet::Connect(TEndpoint& a, TEndpoint& b) {
  std::lock_guard lock(mu_);
  boxes_[std::size_t(a.id_)]->Linked[std::size_t(b.id_)] = true;
  boxes_[std::size_t(b.id_)]->Linked[std::size_t(a.id_)] = true;
  Deliver(b.id_, a.id_, TNetEvent{TNetEventKind::Connected, b.id_, {}}, false);
  Deliver(a.id_, b.id_, TNetEvent{TNetEventKind::Connected, a.id_, {}}, false);
}

// Peers get no Disconnected event, and what the machine had already sent stays in their inboxes.
void TMemoryNet::Kill(TEndpoint& e) {
  std::lock_guard lock(mu_);
  TBox& box = *boxes_[std::size_t(e.id_)];
  box.Dead = true;
  box.Inbox.clear();
  cv_.notify_all();
}

void TMemoryNet::Inject(TEndpoint& to, int from, std::string bytes) {
  std::lock_guard lock(mu_);
  Deliver(from, to.id_, TNetEvent{TNetEventKind::Received, from, std::move(bytes)}, false);
}

void TMemoryNet::Deliver(int from, int to, TNetEvent event, bool impair) {
  TBox& box = *boxes_[std::size_t(to)];
  if (box.Dead) return;
  const std::int64_t now = Now();
  std::int64_t due = now;
  bool twice = false;
  std::int64_t twice_due = now;
  if (impair && box.Impairment.Any()) {
    // Each try may be lost; a reliable sender tries again until one gets through.
    for (int tries = 0; tries < 50; ++tries) {
      // Two losses and then a delay of 5 make the event due at now + 15 + 15 + 5 = now + 35. After
      // 50 losses the loop gives up and the event is queued for now + 750.
      const TImpairDecision d = Decide(box.Impairment, box.Random);
      if (d.Drop) {
        due += kResendMs;
        continue;
      }
      due += d.DelayMs;
      twice = d.Duplicate;
      twice_due = now + d.DuplicateDelayMs;
      break;
    }
  }
  // With LastDue at 100, an event computed for 80 waits until 100, and order_ settles the tie. A
  // sender id without a slot, possible through Inject, skips this.
  if (from >= 0 && std::size_t(from) < box.LastDue.size()) {
    due = std::max(due, box.LastDue[std::size_t(from)]);
    box.LastDue[std::size_t(from)] = due;
  }
  box.Received += event.Data.size();
  // The copy does not move LastDue, so later datagrams may overtake it. It is pushed first because
  // the next line moves event away.
  if (twice) box.Inbox.push_back(TItem{std::max(due, twice_due), order_++, event});
  box.Inbox.push_back(TItem{due, order_++, std::move(event)});
  cv_.notify_all();
}

void TMemoryNet::TEndpoint::Send(int peer, std::string_view bytes) {
  std::lock_guard lock(net_.mu_);
  TBox& self = *net_.boxes_[std::size_t(id_)];
  if (self.Dead || peer < 0 || std::size_t(peer) >= net_.boxes_.size() || !self.Linked[std::size_t(peer)])
    return;
  self.Sent += bytes.size();
  net_.Deliver(id_, peer, TNetEvent{TNetEventKind::Received, id_, std::string(bytes)}, true);
}

bool TMemoryNet::TEndpoint::Poll(TNetEvent& event, int timeout_ms) {
  std::unique_lock lock(net_.mu_);
  const std::int64_t until = net_.Now() + std::max(timeout_ms, 0);
  while (true) {
    TBox& self = *net_.boxes_[std::size_t(id_)];
    const std::int64_t now = net_.Now();
    if (self.Dead) {
      // A dead machine hears nothing, however long it listens.
      if (now < until) net_.cv_.wait_for(lock, std::chrono::milliseconds(until - now));
      return false;
    }
    auto best = self.Inbox.end();
    for (auto it = self.Inbox.begin(); it != self.Inbox.end(); ++it)
      if (best == self.Inbox.end() || it->Due < best->Due ||
          (it->Due == best->Due && it->Order < best->Order))
        best = it;
    if (best != self.Inbox.end() && best->Due <= now) {
      event = std::move(best->Event);
      self.Inbox.erase(best);
      return true;
    }
    if (now >= until) return false;
    // Sleep until the deadline or the earliest due event: at 100, with until 150 and an event due
    // at 120, that is 20 ms. Deliver notifies, so a newer, earlier event is picked up too.
    std::int64_t wake = until;
    if (best != self.Inbox.end()) wake = std::min(wake, best->Due);
    net_.cv_.wait_for(lock, std::chrono::milliseconds(std::max<std::int64_t>(wake - now, 1)));
  }
}

void TMemoryNet::TEndpoint::Disconnect(int peer) {
  std::lock_guard lock(net_.mu_);
  TBox& self = *net_.boxes_[std::size_t(id_)];
  // Both directions are cut below, so a second call from either side stops here. The caller itself
  // gets no event.
  if (peer < 0 || std::size_t(peer) >= net_.boxes_.size() || !self.Linked[std::size_t(peer)]) return;
  self.Linked[std::size_t(peer)] = false;
  net_.boxes_[std::size_t(peer)]->Linked[std::size_t(id_)] = false;
  // After what was sent before it.
  net_.Deliver(id_, peer, TNetEvent{TNetEventKind::Disconnected, id_, {}}, false);
}

std::int64_t TMemoryNet::TEndpoint::NowMs() { return net_.Now(); }

std::uint64_t TMemoryNet::TEndpoint::BytesSent() const {
  std::lock_guard lock(net_.mu_);
  return net_.boxes_[std::size_t(id_)]->Sent;
}

std::uint64_t TMemoryNet::TEndpoint::BytesReceived() const {
  std::lock_guard lock(net_.mu_);
  // Counted by Deliver on queueing, so it includes data not yet polled; a duplicate adds nothing.
  return net_.boxes_[std::size_t(id_)]->Received;
}

}  // namespace vortelle::net
