/*
 * Runs both ends of a match over a transport. The host gathers machines through its lobby, waits
 * in At until the inputs for a point are in, then builds one bundle for it, archives it and sends
 * it out. The joiner asks, is welcomed, sends its inputs ahead by the delay and takes bundles
 * point by point through Follow. Network work happens inside these calls, so the caller has to
 * keep calling. On both ends a non-empty ended_ is the reason the match stopped, and the first
 * reason stays.
 */
#include "net/links.h"

#include <algorithm>

namespace vortelle::net {

namespace {
// Both ends space their beats by this, so loops that turn every few milliseconds do not flood the
// link.
constexpr int kBeatMs = 250;
}  // namespace

std::string OutOfStep(int round, int tick) {
  return "Out of step with the host in round " + std::to_string(round) + ", tick " +
         std::to_string(tick);
}

// ---- host ----------------------------------------------------------------------------------

THostLink::THostLink(ITransport& transport, std::uint8_t remote, TWelcome welcome)
    : transport_(transport), lobby_(transport, remote, std::move(welcome)) {}

void THostLink::SendAll(const std::string& bytes) {
  for (const THostMachine& m : lobby_.Machines())
    if (m.CanBeSentBundles()) transport_.Send(m.Peer, bytes);
}

// A mismatch from a player stops the match for all; one from a spectator removes that spectator
// alone.
void THostLink::OnHash(THostMachine& m, const THash& h) {
  const THashBook::TOwn* own = hashes_.Find(h);
  if (own == nullptr) {
    // Older than what is kept, or not played yet here: nothing to compare with.
    if (h.Kind == THashKind::Round) ++counters_.OutOfPlace;
    return;
  }
  if (own->Value == h.Value) return;
  if (m.Watch) {
    // A spectator out of step spoils only its own view: it is told so and let go.
    transport_.Send(m.Peer, Encode(TStop{net::OutOfStep(own->Round, own->Tick)}));
    Depart(m);
    return;
  }
  Stop(net::OutOfStep(own->Round, own->Tick));
}

// An empty ended_ means the match still runs, so the reason must not be empty.
void THostLink::Stop(const std::string& reason) {
  if (!ended_.empty()) return;
  ended_ = reason;
  SendAll(Encode(TStop{reason}));
}

void THostLink::Depart(THostMachine& m) {
  if (!m.Here()) return;
  // Read before LetGo: CountsForProgress is false once a machine has left, and its riders would
  // then not be taken over.
  const bool player = m.CountsForProgress();
  lobby_.LetGo(m);
  if (player) steps_.TakeOver(m.Riders, lobby_.Index(m));
}

void THostLink::Handle(TNetEvent& ev) {
  if (ev.Kind == TNetEventKind::Connected) {
    lobby_.Connect(ev.Peer);
    return;
  }
  THostMachine* m = lobby_.Find(ev.Peer);
  if (m == nullptr) {
    ++counters_.Strangers;
    return;
  }
  if (ev.Kind == TNetEventKind::Disconnected) {
    Depart(*m);
    return;
  }
  TDecoded d = Decode(ev.Data);
  if (!d.Message) {
    ++counters_.Undecodable;
    return;
  }
  m->LastHeard = transport_.NowMs();
  if (const auto* hello = std::get_if<THello>(&*d.Message)) {
    if (!lobby_.OnHello(*m, *hello)) ++counters_.OutOfPlace;
  } else if (const auto* input = std::get_if<TInput>(&*d.Message)) {
    counters_.OutOfPlace += std::uint64_t(steps_.TakeInput(*m, lobby_.Index(*m), *input));
  } else if (const auto* hash = std::get_if<THash>(&*d.Message)) {
    if (m->HasMatch())
      OnHash(*m, *hash);
    else
      ++counters_.OutOfPlace;
  } else if (std::holds_alternative<TBeat>(*d.Message)) {
    lobby_.OnBeat(*m);
  } else {
    ++counters_.OutOfPlace;  // what only a host sends
  }
}

// Waits for the first event only, then drains at most 256 more, so steady traffic cannot hold the
// caller here.
void THostLink::Service(int timeout_ms) {
  TNetEvent ev;
  if (transport_.Poll(ev, timeout_ms)) {
    Handle(ev);
    // Whatever else is already here, without waiting.
    for (int i = 0; i < 256 && transport_.Poll(ev, 0); ++i) Handle(ev);
  }
  const std::int64_t now = transport_.NowMs();
  for (THostMachine& m : lobby_.Machines())
    if (silence_.HelloOverdue(m, now)) {
      // Said nothing: it takes no place any longer.
      transport_.Disconnect(m.Peer);
      m.Leave();
    }
  // Late spectators catch up here: one that lacks 200 bundles gets 64, 64, 64 and 8 in four
  // passes.
  if (lobby_.Begun()) archive_.Pass(lobby_.Machines(), kArchiveSlice, transport_);
  transport_.Flush();
}

void THostLink::Beat() {
  const std::int64_t now = transport_.NowMs();
  if (now - last_beat_ < kBeatMs) return;
  last_beat_ = now;
  SendAll(Encode(TBeat{}));
}

void THostLink::CheckSilence() {
  const std::int64_t now = transport_.NowMs();
  // Either a decoded message or the transport's own report of the peer counts as a sign of life.
  for (THostMachine& m : lobby_.Machines())
    if (m.CanBeSentBundles() &&
        silence_.Silent(m, std::max(m.LastHeard, transport_.PeerHeardMs(m.Peer)), now))
      Depart(m);
}

// A machine may keep beating yet send no inputs, which CheckSilence does not notice. The wait is
// timed from the start of At, so it begins anew at each point.
void THostLink::CheckProgress(std::uint32_t point, std::int64_t waiting_since) {
  const std::int64_t now = transport_.NowMs();
  for (THostMachine& m : lobby_.Machines())
    if (silence_.Behind(m, point, waiting_since, now)) Depart(m);
}

// A negative timeout waits without end. Ready is asked before the clock, so a lobby that fills at
// the deadline still begins.
bool THostLink::Gather(int timeout_ms, const TLog& log) {
  const std::int64_t start = transport_.NowMs();
  while (true) {
    Service(10);
    if (lobby_.Ready(log)) break;
    if (timeout_ms >= 0 && transport_.NowMs() - start > timeout_ms) return false;
  }
  Begin();
  return true;
}

bool THostLink::Poll(const TLog& log) {
  Service(0);
  return lobby_.Ready(log);
}

void THostLink::Leave() {
  if (left_) return;
  left_ = true;
  // After Stop the machines have been sent a reason already.
  if (ended_.empty()) SendAll(Encode(TStop{"The host ended the match"}));
  transport_.Flush();
}

std::vector<THostLink::TMachineView> THostLink::Machines() const {
  std::vector<TMachineView> v;
  for (const THostMachine& m : lobby_.Machines())
    if (m.TakesPart()) v.push_back(TMachineView{transport_.PeerName(m.Peer), m.Peer, m.Riders, m.Watch});
  return v;
}

void THostLink::Idle() {
  Service(0);
  if (!lobby_.Begun()) return;
  CheckSilence();
  Beat();
  transport_.Flush();
}

void THostLink::Layout(const std::vector<record::TSize>& resizes,
                       const std::vector<record::TLabelChange>& labels) {
  steps_.Layout(resizes, labels);
}

void THostLink::NoteAnswer(const TAnswer& answer) {
  if (!steps_.NoteAnswer(answer)) Stop("The match asked more than a message can carry");
}

void THostLink::Local(std::uint32_t point, const std::vector<record::TBoardChange>& changes) {
  // At point 10 with a delay of 3 the host's changes go to point 13, as TJoinLink::Local does for
  // a joiner.
  steps_.Local(point + lobby_.Delay(), changes);
}

void THostLink::Publish(const TBundle& bundle) {
  // Archived first, so that the pass below can send it at once to a machine that has all the
  // earlier ones.
  archive_.Add(Encode(bundle));
  archive_.Pass(lobby_.Machines(), 1, transport_);  // the others get it in turn
  transport_.Flush();
}

// Returns null once the match has ended or the host leaves. AllIn is asked again on every turn,
// because a departure as well as an input can end the wait.
const TBundle* THostLink::At(std::uint32_t point, const TMatch* match, const TControlBoard& board) {
  const std::int64_t waiting_since = transport_.NowMs();
  while (true) {
    Service(0);
    CheckSilence();
    if (!ended_.empty() || left_) return nullptr;
    if (TSilence::AllIn(lobby_.Machines(), point)) break;
    CheckProgress(point, waiting_since);
    if (WantsOut()) {
      Leave();
      return nullptr;
    }
    Beat();
    Service(5);
  }
  const TBundle& bundle = steps_.Build(point, match, board);
  Publish(bundle);
  return &bundle;
}

// After the closing bundle a joiner takes the disconnect as the normal end. A stopped or left
// match gets none.
void THostLink::MatchOver() {
  if (!ended_.empty() || left_) return;
  Publish(steps_.Last());
}

// Serves the network for up to ms so that the last bundles can arrive, and ends early when no
// machine with the match remains.
void THostLink::Linger(int ms) {
  const std::int64_t until = transport_.NowMs() + ms;
  while (transport_.NowMs() < until) {
    const auto& machines = lobby_.Machines();
    if (std::none_of(machines.begin(), machines.end(),
                     [](const THostMachine& m) { return m.CanBeSentBundles(); }))
      break;
    Service(10);
    // A machine still taking in the last bundles keeps the host; one gone silent does not.
    CheckSilence();
    Beat();
  }
  // The match is over here: a spectator still behind gets the rest before the goodbye.
  archive_.Pass(lobby_.Machines(), archive_.Size(), transport_);
  for (THostMachine& m : lobby_.Machines())
    if (m.Here()) {
      transport_.Disconnect(m.Peer);
      m.Leave();
    }
}

// ---- joiner --------------------------------------------------------------------------------

TJoinLink::TJoinLink(ITransport& transport, int host_peer) : transport_(transport), host_(host_peer) {}

void TJoinLink::Send(const TMessage& m) {
  transport_.Send(host_, Encode(m));
  transport_.Flush();
}

// A message that does not fit the joiner's stage is counted and dropped, though it still refreshes
// last_heard_.
void TJoinLink::Handle(TNetEvent& ev) {
  if (ev.Peer != host_) {
    ++counters_.Strangers;
    return;
  }
  if (ev.Kind == TNetEventKind::Connected) return;
  if (ev.Kind == TNetEventKind::Disconnected) {
    // Once the last bundle is in, a disconnect is expected and sets no reason.
    if (!got_last_ && ended_.empty() && !left_) {
      ended_ = "The host left the match";
      host_left_ = true;
    }
    return;
  }
  TDecoded d = Decode(ev.Data);
  if (!d.Message) {
    ++counters_.Undecodable;
    return;
  }
  last_heard_ = transport_.NowMs();
  TMessage& msg = *d.Message;
  if (auto* w = std::get_if<TWelcome>(&msg)) {
    // A repeated welcome replaces the earlier one until Welcome() has put its delay to use.
    if (welcomed_ || !refused_.empty()) {
      ++counters_.OutOfPlace;
      return;
    }
    welcome_ = std::move(*w);
    return;
  }
  if (auto* r = std::get_if<TRefuse>(&msg)) {
    if (welcomed_ || welcome_) {
      ++counters_.OutOfPlace;
      return;
    }
    refused_ = r->Reason.empty() ? "refused" : r->Reason;
    return;
  }
  if (std::holds_alternative<TBeat>(msg)) {
    if (!welcome_) Send(TBeat{});  // the host measures the round trip
    return;
  }
  if (auto* s = std::get_if<TStop>(&msg)) {
    if (ended_.empty()) ended_ = s->Reason.empty() ? "The host stopped the match" : s->Reason;
    return;
  }
  if (auto* b = std::get_if<TBundle>(&msg)) {
    // Points must come without gaps, because Wait finds a bundle by its distance from first_: with
    // first_ at 7, point 9 is entry 2.
    if (!welcome_ || got_last_ || b->Point != next_) {
      ++counters_.OutOfPlace;
      return;
    }
    if (b->Last) got_last_ = true;
    if (bundles_.empty()) first_ = b->Point;
    bundles_.push_back(std::move(*b));
    ++next_;
    return;
  }
  ++counters_.OutOfPlace;  // what only a joiner sends
}

void TJoinLink::Ask(const THello& hello) {
  watch_ = hello.Watch;
  last_heard_ = transport_.NowMs();
  Send(hello);
}

// True means that some answer came, a refusal or an end included; false means that time ran out.
bool TJoinLink::Answered(int timeout_ms) {
  TNetEvent ev;
  const std::int64_t until = transport_.NowMs() + timeout_ms;
  while (!welcome_ && refused_.empty() && ended_.empty()) {
    const std::int64_t left = until - transport_.NowMs();
    if (!transport_.Poll(ev, int(std::clamp<std::int64_t>(left, 0, 50)))) {
      // Gives up only when the time is over and nothing is left to read, so an answer already here
      // still counts.
      if (left <= 0) return false;
      continue;
    }
    Handle(ev);
  }
  return true;
}

// Setting welcomed_ opens Local, the hashes and the beats of Idle, so this must come before them.
std::optional<TWelcome> TJoinLink::Welcome(std::string& error) {
  if (!welcome_) {
    error = !refused_.empty() ? refused_ : !ended_.empty() ? ended_ : "No answer from the host";
    return std::nullopt;
  }
  welcomed_ = true;
  delay_ = welcome_->Delay;
  // With a delay of 3, points 0 to 2 count as covered without inputs, and the first input sent is
  // for point 3.
  covered_ = delay_ - 1;
  last_heard_ = transport_.NowMs();
  return welcome_;
}

std::optional<TWelcome> TJoinLink::Join(const THello& hello, int timeout_ms, std::string& error) {
  Ask(hello);
  Answered(timeout_ms);
  return Welcome(error);
}

void TJoinLink::Idle() {
  TNetEvent ev;
  for (int i = 0; i < 256 && transport_.Poll(ev, 0); ++i) Handle(ev);
  const std::int64_t now = transport_.NowMs();
  if (welcomed_ && !left_ && now - last_beat_ >= kBeatMs) {
    last_beat_ = now;
    Send(TBeat{});
  }
}

const TBundle* TJoinLink::Wait(std::uint32_t point) {
  TNetEvent ev;
  const std::int64_t waiting_since = transport_.NowMs();
  auto here = [&] { return point >= first_ && point - first_ < bundles_.size(); };
  while (true) {
    // Looked at before ended_, so bundles already received are still handed out after the host
    // stops.
    if (here()) return &bundles_[point - first_];
    if (!ended_.empty()) return nullptr;
    if (got_last_) return nullptr;  // the host's match ended before this point
    // What already came is read before the host is judged silent: this machine may have been
    // busy, not the host quiet.
    if (transport_.Poll(ev, 5)) {
      Handle(ev);
      for (int i = 0; i < 256 && transport_.Poll(ev, 0); ++i) Handle(ev);
      if (here() || !ended_.empty()) continue;
    }
    const std::int64_t now = transport_.NowMs();
    // A host whose beats go on while its bundles stop is as gone as a silent one.
    if (now - std::max(last_heard_, transport_.PeerHeardMs(host_)) > limits_.SilenceMs ||
        now - waiting_since > limits_.HostStuckMs()) {
      ended_ = "The host left the match";
      host_left_ = true;
      return nullptr;
    }
    if (WantsOut()) {
      Leave();
      return nullptr;
    }
    if (now - last_beat_ >= kBeatMs) {
      last_beat_ = now;
      Send(TBeat{});
    }
  }
}

// Follow reaches this with no reason set when the host sent its last bundle but this match asks
// for a further point.
void TJoinLink::OutOfStep(const TMatch* match) {
  if (!ended_.empty()) return;
  ended_ = match != nullptr ? net::OutOfStep(match->RoundIndex() + 1, match->Tick())
                            : net::OutOfStep(0, 0);
}

void TJoinLink::Local(std::uint32_t point, const std::vector<record::TBoardChange>& changes) {
  if (watch_ || !welcomed_) return;
  // Sent even without changes, since the host waits for coverage: covered to 12, point 10 with a
  // delay of 3 sends 12 to 13.
  input_.From = covered_;
  input_.Through = point + delay_;
  input_.Changes.clear();
  for (const record::TBoardChange& c : changes) input_.Changes.push_back(TTimedChange{input_.Through, c});
  if (input_.Through <= input_.From) return;
  Send(input_);
  covered_ = input_.Through;
}

// Leaving early sets ended_, so that Wait returns null; Finish closes the link without giving a
// reason.
void TJoinLink::Leave() {
  if (left_) return;
  left_ = true;
  if (ended_.empty()) ended_ = "Left the match";
  transport_.Disconnect(host_);
}

const TBundle* TJoinLink::Follow(std::uint32_t point, const TMatch* match) {
  if (Wait(point) == nullptr) {
    OutOfStep(match);  // unless the link says why already
    return nullptr;
  }
  // Wait has found the point in the queue, so dropping the older bundles cannot empty it.
  while (first_ < point) {
    bundles_.pop_front();
    ++first_;
  }
  // Moved out of the queue, so the returned pointer stays good until a later Follow replaces the
  // bundle.
  current_ = std::move(bundles_.front());
  bundles_.pop_front();
  ++first_;
  return &current_;
}

void TJoinLink::RoundHash(int round, int, std::uint64_t hash) {
  if (welcomed_) Send(THash{THashKind::Round, std::uint32_t(round), hash});
}

void TJoinLink::RunningHash(std::uint32_t point, int, int, std::uint64_t hash) {
  if (welcomed_) Send(THash{THashKind::Running, point, hash});
}

void TJoinLink::Finish() {
  if (!left_) {
    left_ = true;
    transport_.Disconnect(host_);
  }
}

}  // namespace vortelle::net
