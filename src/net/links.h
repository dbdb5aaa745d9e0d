#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "net/archive.h"
#include "net/host_hashes.h"
#include "net/host_machine.h"
#include "net/lobby.h"
#include "net/lockstep.h"
#include "net/messages.h"
#include "net/silence.h"
#include "net/step_builder.h"
#include "net/transport.h"

namespace vortelle::net {

// Datagrams dropped, by why.
struct TNetCounters {
  std::uint64_t Undecodable = 0;  // damaged, too large, not ours, another protocol
  std::uint64_t OutOfPlace = 0;   // well formed but not expected here and now
  std::uint64_t Strangers = 0;    // from a machine that is not part of the match
};

// "Out of step with the host in round <n>, tick <t>"
std::string OutOfStep(int round, int tick);

// The host machine's side, a façade over its parts: the lobby (the machines and their way in),
// the step builder (the bundles), silence and progress (who counts as gone), the hash book and
// the archive for late spectators. It services the transport and hands each message to the
// part it is for.
class THostLink : public ILockstepLink {
 public:
  // remote: riders steered from other machines (bit r = rider r + 1); welcome: the match as the
  // machines that join receive it (Riders and Delay are filled in per machine).
  THostLink(ITransport& transport, std::uint8_t remote, TWelcome welcome);
  void SetLimits(const TLinkLimits& limits) { silence_.SetLimits(limits); }

  using TLog = TLobby::TLog;
  // Before the match: takes machines until every remote rider has one. log gets one line per
  // machine taken or refused. timeout_ms < 0: waits as long as it takes. Then Begin.
  bool Gather(int timeout_ms, const TLog& log);
  // Gather for an event loop: handles what came, without waiting. True once every remote rider
  // has a machine whose round trip is known.
  bool Poll(const TLog& log);
  // Starts the match: fixes the input delay and sends every machine that takes part the match.
  void Begin() { lobby_.Begin(); }
  bool Begun() const { return lobby_.Begun(); }
  // Before Begin: the match as the machines receive it, and the riders steered from elsewhere.
  // A machine holding a rider that is no longer remote is let go with the reason.
  void SetWelcome(TWelcome welcome) { lobby_.SetWelcome(std::move(welcome)); }
  void SetRemote(std::uint8_t remote) { lobby_.SetRemote(remote); }
  std::uint8_t Remote() const { return lobby_.Remote(); }
  // Remote riders no machine has taken yet.
  std::uint8_t Missing() const { return lobby_.Missing(); }
  struct TMachineView {
    std::string Name;  // where it is
    int Peer = -1;     // the transport's number for it
    std::uint8_t Riders = 0;
    bool Watch = false;
  };
  // The machines taking part now.
  std::vector<TMachineView> Machines() const;
  std::uint32_t Delay() const { return lobby_.Delay(); }
  // Fixes the input delay instead of measuring it (0: measure); before Gather. A rollback game's
  // is never measured: it is each machine's own, 0 unless fixed.
  void FixDelay(std::uint32_t delay) { lobby_.FixDelay(delay); }
  // After the match: waits up to ms for the others' last hashes and goodbyes, as long as they
  // are heard from.
  void Linger(int ms);
  const TNetCounters& Counters() const { return counters_; }

  void NoteAnswer(const TAnswer& answer) override;
  void Local(std::uint32_t point, const std::vector<record::TBoardChange>& changes) override;
  void Layout(const std::vector<record::TSize>& resizes,
              const std::vector<record::TLabelChange>& labels) override;
  void Idle() override;
  // The host's player ends the match during a wait: every machine is told so.
  void Leave() override;
  const TBundle* At(std::uint32_t point, const TMatch* match, const TControlBoard& board) override;
  void RoundHash(int round, int ticks, std::uint64_t hash) override { hashes_.Round(round, ticks, hash); }
  void RunningHash(std::uint32_t point, int round, int tick, std::uint64_t hash) override {
    hashes_.Running(point, round, tick, hash);
  }
  void MatchOver() override;
  const std::string& Ended() const override { return ended_; }

 private:
  void Service(int timeout_ms);
  void Handle(TNetEvent& event);
  void OnHash(THostMachine& m, const THash& hash);
  // m is gone: let go, and its riders steered by the stand-in pilot if it played.
  void Depart(THostMachine& m);
  void Stop(const std::string& reason);
  // Sends every machine with the match the same datagram.
  void SendAll(const std::string& bytes);
  void CheckSilence();
  void CheckProgress(std::uint32_t point, std::int64_t waiting_since);
  void Beat();
  // A bundle built: into the archive, and the newest to those who have the rest.
  void Publish(const TBundle& bundle);

  ITransport& transport_;
  TLobby lobby_;
  TStepBuilder steps_;
  TSilence silence_;
  THashBook hashes_;
  TArchive archive_;
  bool left_ = false;
  std::string ended_;
  TNetCounters counters_;
  std::int64_t last_beat_ = 0;
};

// A joining machine's side: says hello, receives the match and the bundles, sends its riders'
// inputs and its hashes, and notices when the host is gone.
class TJoinLink : public ILockstepLink {
 public:
  TJoinLink(ITransport& transport, int host_peer);
  void SetLimits(const TLinkLimits& limits) { limits_ = limits; }

  // Waits up to timeout_ms for the host's answer; empty with the reason when refused or unheard.
  std::optional<TWelcome> Join(const THello& hello, int timeout_ms, std::string& error);
  // Join for an event loop: Ask, then Answered now and then until it is true, then Welcome.
  void Ask(const THello& hello);
  bool Answered(int timeout_ms);
  // After Answered: the match, or empty with the reason.
  std::optional<TWelcome> Welcome(std::string& error);
  bool HostLeft() const { return host_left_; }
  // The answer is a welcome to a rollback match: what comes next is for a rollback link.
  bool RollbackWelcome() const { return welcome_ && welcome_->Rollback; }
  // Bundles that came and wait to be played: a spectator who came late has many.
  std::size_t Waiting() const { return bundles_.size(); }
  // After the match: says goodbye.
  void Finish();
  const TNetCounters& Counters() const { return counters_; }

  void Local(std::uint32_t point, const std::vector<record::TBoardChange>& changes) override;
  void Idle() override;
  void Leave() override;
  const TBundle* Follow(std::uint32_t point, const TMatch* match) override;
  void OutOfStep(const TMatch* match) override;
  void RoundHash(int round, int ticks, std::uint64_t hash) override;
  void RunningHash(std::uint32_t point, int round, int tick, std::uint64_t hash) override;
  void MatchOver() override {}
  const std::string& Ended() const override { return ended_; }

 private:
  const TBundle* Wait(std::uint32_t point);
  void Handle(TNetEvent& event);
  void Send(const TMessage& m);

  ITransport& transport_;
  const int host_;
  TLinkLimits limits_;
  bool welcomed_ = false;
  bool watch_ = false;
  std::uint32_t delay_ = 2;
  std::uint32_t covered_ = 1;
  std::string ended_;
  bool host_left_ = false;
  bool got_last_ = false;
  bool left_ = false;
  TNetCounters counters_;
  std::optional<TWelcome> welcome_;
  std::string refused_;
  std::deque<TBundle> bundles_;
  std::uint32_t first_ = 0;  // the point of bundles_.front()
  std::uint32_t next_ = 0;   // the point of the next bundle to come
  TBundle current_;
  std::int64_t last_heard_ = 0;
  std::int64_t last_beat_ = 0;
  TInput input_;
};

}  // namespace vortelle::net
