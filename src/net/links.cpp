#include "net/links.h"

#include <algorithm>
#include <cmath>

#include "engine/players.h"

namespace vortelle::net {

namespace {
constexpr int kBeatMs = 250;
constexpr std::size_t kRunningKept = 64;
constexpr std::uint32_t kMaxDelay = 30;
}  // namespace

std::string OutOfStep(int round, int tick) {
  return "Out of step with the host in round " + std::to_string(round) + ", tick " +
         std::to_string(tick);
}

std::string RiderList(std::uint8_t riders) {
  std::string s;
  for (int r = 0; r < 4; ++r) {
    if (((riders >> r) & 1) == 0) continue;
    if (!s.empty()) s += ',';
    s += char('1' + r);
  }
  return s;
}

// ---- host ----------------------------------------------------------------------------------

THostLink::THostLink(ITransport& transport, std::uint8_t remote, TWelcome welcome)
    : transport_(transport), remote_(remote), welcome_(std::move(welcome)) {
  section_.reserve(kMaxAnswers);
  pending_.reserve(64);
}

THostLink::TMachine* THostLink::Find(int peer) {
  for (TMachine& m : machines_)
    if (m.Peer == peer && m.Here()) return &m;
  return nullptr;
}

void THostLink::Refuse(TMachine& m, const std::string& reason) {
  transport_.Send(m.Peer, Encode(TRefuse{reason}));
  transport_.Disconnect(m.Peer);
  m.Leave();
  m.Refused = reason;
}

void THostLink::Welcome(TMachine& m) {
  welcome_.Riders = m.Riders;
  welcome_.Delay = std::uint8_t(delay_);
  transport_.Send(m.Peer, Encode(welcome_));
  m.Welcome();
  m.Coverage = delay_ - 1;
  m.LastHeard = m.WelcomedAt = transport_.NowMs();
  // A spectator who comes late gets the match so far, a slice at a time (SendArchive).
  m.Archived = 0;
}

void THostLink::SendArchive(std::size_t slice) {
  for (TMachine& m : machines_) {
    if (!m.CanBeSentBundles()) continue;
    const std::size_t end = std::min(history_.size(), m.Archived + slice);
    for (; m.Archived < end; ++m.Archived) transport_.Send(m.Peer, history_[m.Archived]);
  }
}

void THostLink::OnHello(TMachine& m, const THello& hello) {
  if (!m.AwaitsHello()) {
    ++counters_.OutOfPlace;
    return;
  }
  const std::string version_problem = VersionMismatch(welcome_.Version, hello.Version);
  if (!version_problem.empty()) {
    Refuse(m, "Cannot join: " + version_problem);
    return;
  }
  if (hello.Watch) {
    int watching = 0;
    for (const TMachine& o : machines_) watching += o.TakesPart() && o.Watch;
    if (watching >= kMaxSpectators) {
      Refuse(m, "Cannot join: the game has all the spectators it takes");
      return;
    }
    m.Accept(true);
    if (started_) Welcome(m);
    return;
  }
  if (started_) {
    Refuse(m, "Cannot join: the match has begun");
    return;
  }
  std::uint8_t want = hello.Take;
  const std::uint8_t free = std::uint8_t(remote_ & ~granted_);
  if (want == 0) want = std::uint8_t(free & -free);  // the first free rider
  if (want == 0 || (want & ~free) != 0) {
    Refuse(m, "Cannot join: riders " + RiderList(want ? want : remote_) +
                  " are not free in this game");
    return;
  }
  m.Riders = want;
  m.Accept(false);
  granted_ |= want;
  m.PingSent = transport_.NowMs();
  transport_.Send(m.Peer, Encode(TBeat{}));
}

void THostLink::Pending(std::uint32_t point, const record::TBoardChange& change, int machine) {
  // The last change of a field at a point is what the board ends with there; keeping only that
  // one bounds what a machine can put into a bundle, so no machine's input pushes out another's.
  for (TPending& p : pending_)
    if (p.Point == point && p.Machine == machine && p.Change.Field == change.Field) {
      p.Change.Value = change.Value;
      return;
    }
  pending_.push_back(TPending{point, change, machine});
}

void THostLink::OnInput(TMachine& m, int index, const TInput& in) {
  // An honest machine is never further ahead than the input delay allows.
  if (!m.CountsForProgress() || in.Through <= m.Coverage || in.From != m.Coverage ||
      in.Through > next_point_ + 2 * kMaxDelay) {
    ++counters_.OutOfPlace;
    return;
  }
  for (const TTimedChange& c : in.Changes) {
    // A machine changes only its own riders' fields; anything else is dropped.
    if (!OwnsField(m.Riders, false, c.Change.Field) || c.Point < next_point_) {
      ++counters_.OutOfPlace;
      continue;
    }
    Pending(c.Point, c.Change, index);
  }
  m.Coverage = in.Through;
  m.Play();
}

void THostLink::OnHash(TMachine& m, const THash& h) {
  const TOwnHash* own = nullptr;
  if (h.Kind == THashKind::Round) {
    if (h.Index < rounds_.size()) own = &rounds_[h.Index];
  } else {
    for (const TOwnHash& o : running_)
      if (o.Index == h.Index) own = &o;
  }
  if (own == nullptr) {
    // Older than what is kept, or not played yet here: nothing to compare with.
    if (h.Kind == THashKind::Round) ++counters_.OutOfPlace;
    return;
  }
  if (own->Value == h.Value) return;
  if (m.Watch) {
    // A spectator out of step spoils only its own view: it is told so and let go.
    transport_.Send(m.Peer, Encode(TStop{OutOfStep(own->Round, own->Tick)}));
    Depart(m);
    return;
  }
  Stop(OutOfStep(own->Round, own->Tick));
}

void THostLink::Stop(const std::string& reason) {
  if (!ended_.empty()) return;
  ended_ = reason;
  const std::string bytes = Encode(TStop{reason});
  for (TMachine& m : machines_)
    if (m.CanBeSentBundles()) transport_.Send(m.Peer, bytes);
}

void THostLink::Depart(TMachine& m) {
  if (!m.Here()) return;
  const bool player = m.CountsForProgress(), holds_riders = m.TakesPart() && !m.Watch;
  m.Leave();
  transport_.Disconnect(m.Peer);
  if (player) {
    newly_taken_ |= std::uint8_t(m.Riders & ~taken_);
    const int index = int(&m - machines_.data());
    std::erase_if(pending_, [&](const TPending& p) { return p.Machine == index; });
  }
  if (!started_ && holds_riders) granted_ &= std::uint8_t(~m.Riders);
}

void THostLink::Handle(TNetEvent& ev) {
  if (ev.Kind == TNetEventKind::Connected) {
    int count = 0;
    for (const TMachine& m : machines_) count += m.Here();
    TMachine fresh;
    fresh.Peer = ev.Peer;
    fresh.LastHeard = fresh.Connected = transport_.NowMs();
    // A slot of a machine that came and went without taking part is used again, so machines
    // that keep coming cost nothing; those that took part keep theirs (inputs name them).
    auto slot = std::find_if(machines_.begin(), machines_.end(),
                             [](const TMachine& m) { return m.SlotFree(); });
    TMachine& m = slot != machines_.end() ? (*slot = fresh) : machines_.emplace_back(fresh);
    if (count >= 4 + kMaxSpectators) Refuse(m, "Cannot join: the game is full");
    return;
  }
  TMachine* m = Find(ev.Peer);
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
    OnHello(*m, *hello);
  } else if (const auto* input = std::get_if<TInput>(&*d.Message)) {
    OnInput(*m, int(m - machines_.data()), *input);
  } else if (const auto* hash = std::get_if<THash>(&*d.Message)) {
    if (m->HasMatch())
      OnHash(*m, *hash);
    else
      ++counters_.OutOfPlace;
  } else if (std::holds_alternative<TBeat>(*d.Message)) {
    if (m->PingSent >= 0 && m->RttMs < 0) m->RttMs = int(transport_.NowMs() - m->PingSent);
  } else {
    ++counters_.OutOfPlace;  // what only a host sends
  }
}

void THostLink::Service(int timeout_ms) {
  TNetEvent ev;
  if (transport_.Poll(ev, timeout_ms)) {
    Handle(ev);
    // Whatever else is already here, without waiting.
    for (int i = 0; i < 256 && transport_.Poll(ev, 0); ++i) Handle(ev);
  }
  CheckHellos();
  if (started_) SendArchive(kArchiveSlice);
  transport_.Flush();
}

void THostLink::CheckHellos() {
  const std::int64_t now = transport_.NowMs();
  for (TMachine& m : machines_)
    if (m.AwaitsHello() && now - m.Connected > limits_.HelloMs) {
      // Said nothing: it takes no place any longer.
      transport_.Disconnect(m.Peer);
      m.Leave();
    }
}

void THostLink::Beat() {
  const std::int64_t now = transport_.NowMs();
  if (now - last_beat_ < kBeatMs) return;
  last_beat_ = now;
  const std::string bytes = Encode(TBeat{});
  for (TMachine& m : machines_)
    if (m.CanBeSentBundles()) transport_.Send(m.Peer, bytes);
}

void THostLink::CheckSilence() {
  const std::int64_t now = transport_.NowMs();
  for (TMachine& m : machines_) {
    if (!m.CanBeSentBundles()) continue;
    const std::int64_t heard = std::max(m.LastHeard, transport_.PeerHeardMs(m.Peer));
    // A spectator is only let go; it has its match to set up and maybe a long way to catch up.
    if (now - heard > (m.HasPlayed() ? limits_.SilenceMs : limits_.FirstWordMs)) Depart(m);
  }
}

void THostLink::CheckProgress(std::uint32_t point, std::int64_t waiting_since) {
  const std::int64_t now = transport_.NowMs();
  for (TMachine& m : machines_) {
    if (!m.CountsForProgress() || m.Coverage >= point) continue;
    // Beats and acknowledgements say a machine is there, not that it plays: only its inputs
    // move the match on.
    const std::int64_t since = m.HasPlayed() ? waiting_since : m.WelcomedAt;
    if (now - since > (m.HasPlayed() ? limits_.ProgressMs : limits_.FirstWordMs)) Depart(m);
  }
}

bool THostLink::Ready(const TLog& log) {
  for (; told_ < machines_.size(); ++told_) {
    const TMachine& m = machines_[told_];
    if (m.AwaitsHello()) break;
    if (!log) continue;
    if (m.TookPart())
      log(m.Watch ? "joined: a spectator" : "joined: riders " + RiderList(m.Riders));
    else if (!m.Refused.empty())
      log("refused a machine: " + m.Refused);
  }
  bool measured = true;
  for (const TMachine& m : machines_)
    if (m.TakesPart() && !m.Watch && m.RttMs < 0) measured = false;
  return granted_ == remote_ && measured;
}

bool THostLink::Gather(int timeout_ms, const TLog& log) {
  const std::int64_t start = transport_.NowMs();
  while (true) {
    Service(10);
    if (Ready(log)) break;
    if (timeout_ms >= 0 && transport_.NowMs() - start > timeout_ms) return false;
  }
  Begin();
  return true;
}

bool THostLink::Poll(const TLog& log) {
  Service(0);
  return Ready(log);
}

void THostLink::Leave() {
  if (left_) return;
  left_ = true;
  if (ended_.empty()) {
    const std::string bytes = Encode(TStop{"The host ended the match"});
    for (TMachine& m : machines_)
      if (m.CanBeSentBundles()) transport_.Send(m.Peer, bytes);
  }
  transport_.Flush();
}

void THostLink::SetRemote(std::uint8_t remote) {
  if (started_) return;
  remote_ = std::uint8_t(remote & 0x0F);
  for (TMachine& m : machines_)
    if (m.TakesPart() && !m.Watch && (m.Riders & ~remote_) != 0) {
      granted_ &= std::uint8_t(~m.Riders);
      Refuse(m, "The host now steers riders " + RiderList(std::uint8_t(m.Riders & ~remote_)) +
                    " another way");
    }
}

std::vector<THostLink::TMachineView> THostLink::Machines() const {
  std::vector<TMachineView> v;
  for (const TMachine& m : machines_)
    if (m.TakesPart()) v.push_back(TMachineView{transport_.PeerName(m.Peer), m.Riders, m.Watch});
  return v;
}

void THostLink::Begin() {
  if (started_) return;
  // The input delay: a change must reach the host before the host needs it, at the pace the
  // match would keep on a screen.
  int rtt = 0;
  for (const TMachine& m : machines_)
    if (m.TakesPart() && !m.Watch) rtt = std::max(rtt, m.RttMs);
  const double tick_ms = std::max(1.0, welcome_.Settings.SpeedFactor());
  delay_ = std::uint32_t(std::clamp(1.0 + std::ceil(double(rtt) / tick_ms), 1.0, double(kMaxDelay)));
  if (fixed_delay_ != 0) delay_ = std::min(fixed_delay_, kMaxDelay);
  started_ = true;
  for (TMachine& m : machines_)
    if (m.TakesPart()) Welcome(m);
  transport_.Flush();
}

void THostLink::Idle() {
  Service(0);
  if (!started_) return;
  CheckSilence();
  Beat();
  transport_.Flush();
}

void THostLink::Layout(const std::vector<record::TSize>& resizes,
                       const std::vector<record::TLabelChange>& labels) {
  layout_resizes_.insert(layout_resizes_.end(), resizes.begin(), resizes.end());
  layout_labels_.insert(layout_labels_.end(), labels.begin(), labels.end());
}

void THostLink::NoteAnswer(const TAnswer& answer) {
  if (section_.size() >= kMaxAnswers) {
    Stop("The match asked more than a message can carry");
    return;
  }
  section_.push_back(answer);
}

void THostLink::Local(std::uint32_t point, const std::vector<record::TBoardChange>& changes) {
  for (const record::TBoardChange& c : changes) Pending(point + delay_, c, -1);
}

const TBundle* THostLink::At(std::uint32_t point, const TMatch* match, const TControlBoard& board) {
  const std::int64_t waiting_since = transport_.NowMs();
  while (true) {
    Service(0);
    CheckSilence();
    if (!ended_.empty() || left_) return nullptr;
    bool ready = true;
    for (const TMachine& m : machines_)
      if (m.CountsForProgress() && m.Coverage < point) ready = false;
    if (ready) break;
    CheckProgress(point, waiting_since);
    if (WantsOut()) {
      Leave();
      return nullptr;
    }
    Beat();
    Service(5);
  }
  out_.Clear();
  out_.Point = point;
  out_.Answers.swap(section_);
  section_.clear();
  for (const TPending& p : pending_)
    if (p.Point == point) out_.Board.push_back(p.Change);
  out_.Resizes.swap(layout_resizes_);
  layout_resizes_.clear();
  out_.Labels.swap(layout_labels_);
  layout_labels_.clear();
  // More than a bundle carries: the last size is what matters most.
  if (out_.Resizes.size() > kMaxResizes)
    out_.Resizes.erase(out_.Resizes.begin(), out_.Resizes.end() - std::ptrdiff_t(kMaxResizes));
  std::erase_if(pending_, [&](const TPending& p) { return p.Point <= point; });
  if (newly_taken_ != 0) {
    out_.TakeOver = newly_taken_;
    taken_ |= newly_taken_;
    newly_taken_ = 0;
  }
  if (taken_ != 0 && match != nullptr) {
    next_board_ = board;
    for (const record::TBoardChange& c : out_.Board) record::SetBoardValue(next_board_, c.Field, c.Value);
    pilot_.Steer(*match, next_board_, taken_, point, out_.Board);
  }
  if (out_.Board.size() > kMaxChanges) out_.Board.resize(kMaxChanges);
  encoded_ = Encode(out_);
  history_.push_back(encoded_);
  SendArchive(1);  // the newest to those who have the rest; the others get it in turn
  transport_.Flush();
  next_point_ = point + 1;
  return &out_;
}

void THostLink::RoundHash(int round, int ticks, std::uint64_t hash) {
  if (round >= 0 && std::size_t(round) == rounds_.size())
    rounds_.push_back(TOwnHash{std::uint32_t(round), round + 1, ticks, hash});
}

void THostLink::RunningHash(std::uint32_t point, int round, int tick, std::uint64_t hash) {
  running_.push_back(TOwnHash{point, round, tick, hash});
  if (running_.size() > kRunningKept) running_.pop_front();
}

void THostLink::MatchOver() {
  if (!ended_.empty() || left_) return;
  out_.Clear();
  out_.Point = next_point_;
  out_.Last = true;
  out_.Answers.swap(section_);
  section_.clear();
  encoded_ = Encode(out_);
  history_.push_back(encoded_);
  SendArchive(1);  // the newest to those who have the rest; the others get it in turn
  transport_.Flush();
}

void THostLink::Linger(int ms) {
  const std::int64_t until = transport_.NowMs() + ms;
  while (transport_.NowMs() < until) {
    bool anyone = false;
    for (const TMachine& m : machines_) anyone = anyone || m.CanBeSentBundles();
    if (!anyone) break;
    Service(10);
  }
  // The match is over here: a spectator still behind gets the rest before the goodbye.
  SendArchive(history_.size());
  for (TMachine& m : machines_)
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

void TJoinLink::Handle(TNetEvent& ev) {
  if (ev.Peer != host_) {
    ++counters_.Strangers;
    return;
  }
  if (ev.Kind == TNetEventKind::Connected) return;
  if (ev.Kind == TNetEventKind::Disconnected) {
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

bool TJoinLink::Answered(int timeout_ms) {
  TNetEvent ev;
  const std::int64_t until = transport_.NowMs() + timeout_ms;
  while (!welcome_ && refused_.empty() && ended_.empty()) {
    const std::int64_t left = until - transport_.NowMs();
    if (!transport_.Poll(ev, int(std::clamp<std::int64_t>(left, 0, 50)))) {
      if (left <= 0) return false;
      continue;
    }
    Handle(ev);
  }
  return true;
}

std::optional<TWelcome> TJoinLink::Welcome(std::string& error) {
  if (!welcome_) {
    error = !refused_.empty() ? refused_ : !ended_.empty() ? ended_ : "No answer from the host";
    return std::nullopt;
  }
  welcomed_ = true;
  delay_ = welcome_->Delay;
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

void TJoinLink::OutOfStepAt(const TMatch* match) {
  if (!ended_.empty()) return;
  ended_ = match != nullptr ? OutOfStep(match->RoundIndex() + 1, match->Tick()) : OutOfStep(0, 0);
}

std::optional<std::int64_t> TJoinLink::Answer(std::uint32_t point, std::size_t k,
                                               record::TAnswerKind kind, const TMatch* match) {
  const TBundle* b = Wait(point);
  if (b == nullptr) {
    if (ended_.empty()) OutOfStepAt(match);
    return std::nullopt;
  }
  if (k >= b->Answers.size() || b->Answers[k].Kind != kind) {
    OutOfStepAt(match);
    return std::nullopt;
  }
  return b->Answers[k].Value;
}

void TJoinLink::Local(std::uint32_t point, const std::vector<record::TBoardChange>& changes) {
  if (watch_ || !welcomed_) return;
  input_.From = covered_;
  input_.Through = point + delay_;
  input_.Changes.clear();
  for (const record::TBoardChange& c : changes) input_.Changes.push_back(TTimedChange{input_.Through, c});
  if (input_.Through <= input_.From) return;
  Send(input_);
  covered_ = input_.Through;
}

void TJoinLink::Leave() {
  if (left_) return;
  left_ = true;
  if (ended_.empty()) ended_ = "Left the match";
  transport_.Disconnect(host_);
}

const TBundle* TJoinLink::At(std::uint32_t point, const TMatch* match, const TControlBoard&) {
  const TBundle* b = Wait(point);
  if (b == nullptr) {
    if (ended_.empty()) OutOfStepAt(match);
    return nullptr;
  }
  if (b->Last) {
    OutOfStepAt(match);  // the host's match had no such point
    return nullptr;
  }
  while (first_ < point) {
    bundles_.pop_front();
    ++first_;
  }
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
