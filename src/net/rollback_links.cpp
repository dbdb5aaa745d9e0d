#include "net/rollback_links.h"

#include <algorithm>

#include "net/lockstep.h"

namespace vortelle::net {

namespace {
constexpr int kBeatMs = 250;
constexpr std::size_t kHashesKept = 64;
// How far past the agreed points a machine's inputs may reach; beyond is not a machine playing.
constexpr std::uint32_t kInputReach = 4 * kRollbackWindow;
}  // namespace

// ---- host ----------------------------------------------------------------------------------

TRollbackHostLink::TRollbackHostLink(ITransport& transport, std::vector<TMember> members,
                                     const TLinkLimits& limits)
    : transport_(transport) {
  silence_.SetLimits(limits);
  const std::int64_t now = transport_.NowMs();
  for (const TMember& m : members) {
    TMachine machine;
    machine.Peer = m.Peer;
    machine.Riders = m.Riders;
    machine.Accept(m.Riders == 0);
    machine.Welcome();
    machine.WelcomedAt = machine.LastHeard = now;
    machines_.push_back(std::move(machine));
  }
  last_beat_ = now;
}

TRollbackHostLink::TOwnPoint& TRollbackHostLink::At(std::uint32_t point) {
  if (point < own_base_) return gone_;  // forgotten: never composed again
  while (own_base_ + own_.size() <= point) own_.emplace_back();
  return own_[point - own_base_];
}

void TRollbackHostLink::Local(std::uint32_t point, const std::vector<record::TBoardChange>& changes) {
  TOwnPoint& o = At(point);
  o.Local = true;
  o.Changes = changes;
}

void TRollbackHostLink::Readings(std::uint32_t point, const std::vector<TAnswer>& answers) {
  TOwnPoint& o = At(point);
  o.Read = true;
  o.Answers = answers;
}

void TRollbackHostLink::Pilot(std::uint32_t point, const std::vector<record::TBoardChange>& changes) {
  TOwnPoint& o = At(point);
  o.Pilot = true;
  o.PilotChanges = changes;
}

std::uint8_t TRollbackHostLink::Taken(std::uint32_t point) const {
  std::uint8_t riders = 0;
  for (const TTake& t : taken_)
    if (t.From <= point) riders |= t.Riders;
  return riders;
}

const TBundle* TRollbackHostLink::Agreed(std::uint32_t point) {
  if (point < agreed_base_) return nullptr;
  if (point < composed_) return &agreed_[point - agreed_base_];
  if (point != composed_ || !ended_.empty()) return nullptr;
  const TOwnPoint& o = At(point);
  if ((!o.Local && point != 0) || !o.Pilot || !o.Read) return nullptr;
  for (const TMachine& m : machines_)
    if (m.CountsForProgress() && m.Coverage < point) return nullptr;

  // The last change of a field wins: the host's own, then each machine's, then the pilot's.
  TBoardFields fields = FieldsOf(o.Changes);
  for (TMachine& m : machines_) {
    for (const TTimedChange& t : m.Pending)
      if (t.Point == point) fields[std::size_t(t.Change.Field)] = t.Change.Value;
    std::erase_if(m.Pending, [point](const TTimedChange& t) { return t.Point <= point; });
  }
  for (const record::TBoardChange& c : o.PilotChanges) fields[std::size_t(c.Field)] = c.Value;

  TBundle& b = agreed_.emplace_back();
  b.Point = point;
  AppendChanges(fields, b.Board);
  b.Answers = o.Answers;
  const std::uint8_t taken = Taken(point);
  b.TakeOver = std::uint8_t(taken & ~announced_);
  announced_ |= taken;
  ++composed_;
  encoded_ = Encode(b);
  for (const TMachine& m : machines_)
    if (m.HasMatch()) transport_.Send(m.Peer, encoded_);
  transport_.Flush();
  return &b;
}

void TRollbackHostLink::Forget(std::uint32_t point) {
  while (own_base_ < point && !own_.empty()) {
    own_.pop_front();
    ++own_base_;
  }
  while (agreed_base_ < point && !agreed_.empty()) {
    agreed_.pop_front();
    ++agreed_base_;
  }
}

void TRollbackHostLink::Service(int timeout_ms) {
  TNetEvent ev;
  for (int wait = timeout_ms; transport_.Poll(ev, wait); wait = 0) Handle(ev);
  const std::int64_t now = transport_.NowMs();
  // A spectator holds no one up: the match lets it be.
  for (TMachine& m : machines_)
    if (m.CountsForProgress() && silence_.Silent(m, Heard(m), now)) Depart(m);
  if (now - last_beat_ >= kBeatMs) {
    last_beat_ = now;
    const std::string beat = Encode(TBeat{});
    for (const TMachine& m : machines_)
      if (m.HasMatch()) transport_.Send(m.Peer, beat);
  }
  transport_.Flush();
}

std::int64_t TRollbackHostLink::Heard(const TMachine& m) {
  return std::max(m.LastHeard, transport_.PeerHeardMs(m.Peer));
}

void TRollbackHostLink::Handle(TNetEvent& ev) {
  TMachine* m = nullptr;
  for (TMachine& c : machines_)
    if (c.Peer == ev.Peer && c.HasMatch()) m = &c;
  if (m == nullptr) {
    ++counters_.Strangers;
    return;
  }
  if (ev.Kind == TNetEventKind::Disconnected) {
    Depart(*m);
    return;
  }
  if (ev.Kind != TNetEventKind::Received) return;
  TDecoded d = Decode(ev.Data);
  if (!d.Message) {
    ++counters_.Undecodable;
    return;
  }
  m->LastHeard = transport_.NowMs();
  if (auto* in = std::get_if<TInput>(&*d.Message)) {
    if (m->Watch || in->Through < in->From || in->Through >= composed_ + kInputReach) {
      ++counters_.OutOfPlace;
      return;
    }
    m->Play();
    for (const TTimedChange& t : in->Changes) {
      // A datagram that came twice brings nothing new; another machine's field is not its own.
      if (t.Point <= m->Coverage || t.Point < composed_ || t.Point <= in->From || t.Point > in->Through ||
          !OwnsField(m->Riders, false, t.Change.Field)) {
        ++counters_.OutOfPlace;
        continue;
      }
      m->Pending.push_back(t);
    }
    m->Coverage = std::max(m->Coverage, in->Through);
  } else if (auto* h = std::get_if<THash>(&*d.Message)) {
    m->Hashes.push_back(*h);
    if (m->Hashes.size() > kHashesKept) m->Hashes.erase(m->Hashes.begin());
    Compare(*m);
  } else if (!std::holds_alternative<TBeat>(*d.Message)) {
    ++counters_.OutOfPlace;
  }
}

void TRollbackHostLink::Depart(TMachine& m) {
  if (!m.HasMatch()) return;
  m.Leave();
  m.Pending.clear();
  // Its riders are the pilot's from the next step composed: every machine plays it the same.
  if (!m.Watch && ended_.empty()) taken_.push_back(TTake{composed_, m.Riders});
  transport_.Disconnect(m.Peer);
}

void TRollbackHostLink::SendHash(const THash& hash) {
  own_hashes_.push_back(hash);
  if (own_hashes_.size() > kHashesKept) own_hashes_.erase(own_hashes_.begin());
  for (TMachine& m : machines_)
    if (m.HasMatch()) Compare(m);
}

void TRollbackHostLink::Compare(TMachine& m) {
  for (auto it = m.Hashes.begin(); it != m.Hashes.end();) {
    const auto own = std::find_if(own_hashes_.begin(), own_hashes_.end(), [&](const THash& h) {
      return h.Kind == it->Kind && h.Index == it->Index;
    });
    if (own == own_hashes_.end()) {
      ++it;
      continue;
    }
    if (own->Value != it->Value) {
      const std::string where = it->Kind == THashKind::Round
                                    ? "in round " + std::to_string(it->Index + 1)
                                    : "at message point " + std::to_string(it->Index);
      if (m.Watch) {
        // A spectator out of step spoils nothing for the players: it is let go.
        transport_.Send(m.Peer, Encode(TStop{"Out of step with the host " + where}));
        Depart(m);
        return;
      }
      Stop("Out of step with the host " + where);
      return;
    }
    it = m.Hashes.erase(it);
  }
}

void TRollbackHostLink::Stop(const std::string& reason) {
  if (!ended_.empty()) return;
  ended_ = reason;
  const std::string bytes = Encode(TStop{reason});
  for (const TMachine& m : machines_)
    if (m.HasMatch()) transport_.Send(m.Peer, bytes);
  transport_.Flush();
}

void TRollbackHostLink::Leave() { Stop("The host ended the match"); }

void TRollbackHostLink::Linger(int ms) {
  // Served as in the match, beats and silence included: a joiner still taking in its last steps
  // keeps the host, one that went silent is let go, and the goodbye waits for the rest.
  const std::int64_t until = transport_.NowMs() + ms;
  while (transport_.NowMs() < until &&
         std::any_of(machines_.begin(), machines_.end(), [](const TMachine& m) { return m.HasMatch(); })) {
    Service(10);
    // The match holds no spectator up, but one gone silent would hold the goodbye.
    const std::int64_t now = transport_.NowMs();
    for (TMachine& m : machines_)
      if (m.Watch && silence_.Silent(m, Heard(m), now)) Depart(m);
  }
  for (TMachine& m : machines_)
    if (m.HasMatch()) {
      transport_.Disconnect(m.Peer);
      m.Leave();
    }
}

// ---- joiner --------------------------------------------------------------------------------

TRollbackJoinLink::TRollbackJoinLink(ITransport& transport, int host_peer, const TLinkLimits& limits)
    : transport_(transport), host_(host_peer), limits_(limits) {
  last_heard_ = last_step_ = last_beat_ = transport_.NowMs();
}

void TRollbackJoinLink::Local(std::uint32_t point, const std::vector<record::TBoardChange>& changes) {
  if (!input_open_) {
    input_.From = point - 1;
    input_.Changes.clear();
    input_open_ = true;
  }
  input_.Through = point;
  for (const record::TBoardChange& c : changes) input_.Changes.push_back(TTimedChange{point, c});
  // Sent at once: every millisecond here is a millisecond of the others' prediction.
  Flush();
}

void TRollbackJoinLink::Flush() {
  if (!input_open_ || left_) return;
  transport_.Send(host_, Encode(input_));
  transport_.Flush();
  input_open_ = false;
}

const TBundle* TRollbackJoinLink::Agreed(std::uint32_t point) {
  if (point < first_) return nullptr;
  if (point >= next_) {
    // A host that went away ends the match only where a step it would have sent is wanted:
    // the steps that came before its goodbye are the match's to its end, or as far as they go.
    if (gone_ && ended_.empty() && !left_) ended_ = "The host left the match";
    return nullptr;
  }
  return &steps_[point - first_];
}

void TRollbackJoinLink::Forget(std::uint32_t point) {
  while (first_ < point && !steps_.empty()) {
    steps_.pop_front();
    ++first_;
  }
}

void TRollbackJoinLink::SendHash(const THash& hash) {
  if (left_) return;
  transport_.Send(host_, Encode(hash));
  transport_.Flush();
}

void TRollbackJoinLink::Service(int timeout_ms) {
  TNetEvent ev;
  for (int wait = timeout_ms; transport_.Poll(ev, wait); wait = 0) Handle(ev);
  const std::int64_t now = transport_.NowMs();
  // Anything of the host's counts, not only its messages: under loss a message can wait
  // seconds behind one the network is still sending again, the host there all along.
  const std::int64_t heard = std::max(last_heard_, transport_.PeerHeardMs(host_));
  if (!left_ && (now - heard > limits_.SilenceMs || now - last_step_ > limits_.HostStuckMs()))
    gone_ = true;
  if (!left_ && now - last_beat_ >= kBeatMs) {
    last_beat_ = now;
    transport_.Send(host_, Encode(TBeat{}));
    transport_.Flush();
  }
}

void TRollbackJoinLink::Handle(TNetEvent& ev) {
  if (ev.Peer != host_) {
    ++counters_.Strangers;
    return;
  }
  if (ev.Kind == TNetEventKind::Disconnected) {
    gone_ = true;
    return;
  }
  if (ev.Kind != TNetEventKind::Received) return;
  TDecoded d = Decode(ev.Data);
  if (!d.Message) {
    ++counters_.Undecodable;
    return;
  }
  const std::int64_t now = transport_.NowMs();
  last_heard_ = now;
  if (auto* b = std::get_if<TBundle>(&*d.Message)) {
    if (b->Point != next_) {  // a datagram that came twice
      ++counters_.OutOfPlace;
      return;
    }
    steps_.push_back(std::move(*b));
    ++next_;
    last_step_ = now;
  } else if (auto* s = std::get_if<TStop>(&*d.Message)) {
    if (ended_.empty()) ended_ = s->Reason.empty() ? "The host stopped the match" : s->Reason;
  } else if (!std::holds_alternative<TBeat>(*d.Message)) {
    ++counters_.OutOfPlace;
  }
}

void TRollbackJoinLink::Leave() {
  if (left_) return;
  Flush();
  left_ = true;
  if (ended_.empty()) ended_ = "Left the match";
  transport_.Disconnect(host_);
}

void TRollbackJoinLink::Finish() {
  if (left_) return;
  Flush();
  left_ = true;
  transport_.Disconnect(host_);
}

}  // namespace vortelle::net
