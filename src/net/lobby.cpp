/*
 * Keeps the host's table of machines and takes each from connection to welcome: a connection gets
 * a slot, its hello is answered with riders, a spectator's place or a refusal, and the next beat
 * of a riding machine gives its round trip. granted_ holds the riders taken so far and is compared
 * with remote_ to tell when the match can start. Begin then fixes the delay from the slowest
 * riding machine and welcomes those taking part; after it, spectators alone are still accepted.
 */
#include "net/lobby.h"

#include <algorithm>
#include <cmath>

namespace vortelle::net {

std::string RiderList(std::uint8_t riders) {
  std::string s;
  for (int r = 0; r < 4; ++r) {
    if (((riders >> r) & 1) == 0) continue;
    if (!s.empty()) s += ',';
    s += char('1' + r);
  }
  return s;
}

TLobby::TLobby(ITransport& transport, std::uint8_t remote, TWelcome welcome)
    : transport_(transport), remote_(remote), welcome_(std::move(welcome)) {}

// The pointer leads into machines_, so it must not be kept across a Connect, which may grow the
// vector and move its elements.
THostMachine* TLobby::Find(int peer) {
  for (THostMachine& m : machines_)
    if (m.Peer == peer && m.Here()) return &m;
  return nullptr;
}

void TLobby::Connect(int peer) {
  int count = 0;
  for (const THostMachine& m : machines_) count += m.Here();
  THostMachine fresh;
  fresh.Peer = peer;
  fresh.LastHeard = fresh.Connected = transport_.NowMs();
  // A slot of a machine that came and went without taking part is used again, so machines
  // that keep coming cost nothing; those that took part keep theirs (inputs name them).
  auto slot = std::find_if(machines_.begin(), machines_.end(),
                           [](const THostMachine& m) { return m.SlotFree(); });
  THostMachine& m = slot != machines_.end() ? (*slot = fresh) : machines_.emplace_back(fresh);
  if (count >= 4 + kMaxSpectators) Refuse(m, "Cannot join: the game is full");
}

// Leaves granted_ alone: Connect and OnHello refuse before riders are granted, and SetRemote takes
// them back itself.
void TLobby::Refuse(THostMachine& m, const std::string& reason) {
  transport_.Send(m.Peer, Encode(TRefuse{reason}));
  transport_.Disconnect(m.Peer);
  m.Leave();
  m.Refused = reason;
}

void TLobby::LetGo(THostMachine& m) {
  const bool holds_riders = m.TakesPart() && !m.Watch;
  m.Leave();
  transport_.Disconnect(m.Peer);
  if (!started_ && holds_riders) granted_ &= std::uint8_t(~m.Riders);
}

void TLobby::Welcome(THostMachine& m) {
  welcome_.Riders = m.Riders;
  welcome_.Delay = std::uint8_t(delay_);
  transport_.Send(m.Peer, Encode(welcome_));
  m.Welcome();
  // A change made at point 0 acts at point delay_, so earlier points need no input from m: a delay
  // of 3 covers points 0 to 2. The test keeps an unsigned 0 from wrapping.
  m.Coverage = delay_ > 0 ? delay_ - 1 : 0;
  m.LastHeard = m.WelcomedAt = transport_.NowMs();
  // A spectator who comes late gets the match so far, a slice at a time (TArchive).
  m.Archived = 0;
}

bool TLobby::OnHello(THostMachine& m, const THello& hello) {
  if (!m.AwaitsHello()) return false;
  const std::string version_problem = VersionMismatch(welcome_.Version, hello.Version);
  if (!version_problem.empty()) {
    Refuse(m, "Cannot join: " + version_problem);
    return true;
  }
  if (hello.Watch) {
    int watching = 0;
    for (const THostMachine& o : machines_) watching += o.TakesPart() && o.Watch;
    if (watching >= kMaxSpectators) {
      Refuse(m, "Cannot join: the game has all the spectators it takes");
      return true;
    }
    m.Accept(true);
    if (started_) Welcome(m);
    return true;
  }
  if (started_) {
    Refuse(m, "Cannot join: the match has begun");
    return true;
  }
  std::uint8_t want = hello.Take;
  const std::uint8_t free = std::uint8_t(remote_ & ~granted_);
  // Keeps the lowest set bit: with riders 3 and 4 free (1100) it gives 0100, rider 3. With none
  // free it stays 0 and is refused below.
  if (want == 0) want = std::uint8_t(free & -free);  // the first free rider
  if (want == 0 || (want & ~free) != 0) {
    Refuse(m, "Cannot join: riders " + RiderList(want ? want : remote_) + " are not free in this game");
    return true;
  }
  m.Riders = want;
  m.Accept(false);
  granted_ |= want;
  m.PingSent = transport_.NowMs();
  transport_.Send(m.Peer, Encode(TBeat{}));
  return true;
}

void TLobby::OnBeat(THostMachine& m) {
  // The first beat after the ping sets the round trip; later ones leave it as it is.
  if (m.PingSent >= 0 && m.RttMs < 0) m.RttMs = int(transport_.NowMs() - m.PingSent);
}

bool TLobby::Ready(const TLog& log) {
  for (; told_ < machines_.size(); ++told_) {
    const THostMachine& m = machines_[told_];
    // Stops at the first machine still to say hello, so those in later slots are told of after it.
    if (m.AwaitsHello()) break;
    if (!log) continue;
    if (m.TookPart())
      log(m.Watch ? "joined: a spectator" : "joined: riders " + RiderList(m.Riders));
    else if (!m.Refused.empty())
      log("refused a machine: " + m.Refused);
  }
  bool measured = true;
  for (const THostMachine& m : machines_)
    if (m.TakesPart() && !m.Watch && m.RttMs < 0) measured = false;
  return granted_ == remote_ && measured;
}

void TLobby::SetRemote(std::uint8_t remote) {
  if (started_) return;
  remote_ = std::uint8_t(remote & 0x0F);
  for (THostMachine& m : machines_)
    if (m.TakesPart() && !m.Watch && (m.Riders & ~remote_) != 0) {
      // All of m's riders are freed, not just the lost one: if it holds 2 and 3 and only 3 stays
      // remote, rider 3 is missing again.
      granted_ &= std::uint8_t(~m.Riders);
      Refuse(m, "The host now steers riders " + RiderList(std::uint8_t(m.Riders & ~remote_)) +
                    " another way");
    }
}

void TLobby::Begin() {
  if (started_) return;
  // The input delay: a change must reach the host before the host needs it, at the pace the
  // match would keep on a screen.
  int rtt = 0;
  for (const THostMachine& m : machines_)
    if (m.TakesPart() && !m.Watch) rtt = std::max(rtt, m.RttMs);
  const double tick_ms = std::max(1.0, welcome_.Settings.SpeedFactor());
  // A round trip of 45 ms at 20 ms a tick gives 1 + 3 = 4 points, if kMaxDelay allows.
  delay_ = std::uint32_t(std::clamp(1.0 + std::ceil(double(rtt) / tick_ms), 1.0, double(kMaxDelay)));
  if (fixed_delay_ != 0) delay_ = std::min(fixed_delay_, kMaxDelay);
  // A rollback game's delay is each machine's own, not the round trip's.
  if (welcome_.Rollback) delay_ = std::min(fixed_delay_, kMaxRollbackDelay);
  started_ = true;
  for (THostMachine& m : machines_)
    if (m.TakesPart()) Welcome(m);
  transport_.Flush();
}

}  // namespace vortelle::net
