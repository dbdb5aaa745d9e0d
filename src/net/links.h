#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "net/lockstep.h"
#include "net/messages.h"
#include "net/pilot.h"
#include "net/transport.h"

namespace vortelle::net {

// How long a machine may say nothing before it counts as gone.
inline constexpr int kSilenceMs = 2000;
// A machine that was just welcomed sets its match up first: its first word may take longer.
inline constexpr int kFirstWordMs = 10000;
// A new connection must say who it is within this time, or it is let go.
inline constexpr int kHelloMs = 5000;
// Bundles of the match so far sent to a late spectator per pass over the machines.
inline constexpr std::size_t kArchiveSlice = 64;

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

// Datagrams dropped, by why.
struct TNetCounters {
  std::uint64_t Undecodable = 0;  // damaged, too large, not ours, another protocol
  std::uint64_t OutOfPlace = 0;   // well formed but not expected here and now
  std::uint64_t Strangers = 0;    // from a machine that is not part of the match
};

// "Out of step with the host in round <n>, tick <t>"
std::string OutOfStep(int round, int tick);
// "riders 1,3" for a mask.
std::string RiderList(std::uint8_t riders);

// The host machine's side: takes the machines that join, gathers every machine's inputs per
// message point, composes and sends the bundles, compares the hashes and steers the riders of
// machines that went away.
class THostLink : public ILockstepLink {
 public:
  // remote: riders steered from other machines (bit r = rider r + 1); welcome: the match as the
  // machines that join receive it (Riders and Delay are filled in per machine).
  THostLink(ITransport& transport, std::uint8_t remote, TWelcome welcome);
  void SetLimits(const TLinkLimits& limits) { limits_ = limits; }

  using TLog = std::function<void(const std::string&)>;
  // Before the match: takes machines until every remote rider has one. log gets one line per
  // machine taken or refused. timeout_ms < 0: waits as long as it takes. Then Begin.
  bool Gather(int timeout_ms, const TLog& log);
  // Gather for an event loop: handles what came, without waiting. True once every remote rider
  // has a machine whose round trip is known.
  bool Poll(const TLog& log);
  // Starts the match: fixes the input delay and sends every machine that takes part the match.
  void Begin();
  bool Begun() const { return started_; }
  // Before Begin: the match as the machines receive it, and the riders steered from elsewhere.
  // A machine holding a rider that is no longer remote is let go with the reason.
  void SetWelcome(TWelcome welcome) { welcome_ = std::move(welcome); }
  void SetRemote(std::uint8_t remote);
  std::uint8_t Remote() const { return remote_; }
  // Remote riders no machine has taken yet.
  std::uint8_t Missing() const { return std::uint8_t(remote_ & ~granted_); }
  struct TMachineView {
    std::string Name;  // where it is
    std::uint8_t Riders = 0;
    bool Watch = false;
  };
  // The machines taking part now.
  std::vector<TMachineView> Machines() const;
  std::uint32_t Delay() const { return delay_; }
  // Fixes the input delay instead of measuring it (0: measure); before Gather.
  void FixDelay(std::uint32_t delay) { fixed_delay_ = delay; }
  // After the match: waits up to ms for the others' last hashes and goodbyes.
  void Linger(int ms);
  const TNetCounters& Counters() const { return counters_; }

  void NoteAnswer(const TAnswer& answer) override;
  std::optional<std::int64_t> Answer(std::uint32_t, std::size_t, record::TAnswerKind,
                                     const TMatch*) override {
    return std::nullopt;
  }
  void Local(std::uint32_t point, const std::vector<record::TBoardChange>& changes) override;
  void Layout(const std::vector<record::TSize>& resizes,
              const std::vector<record::TLabelChange>& labels) override;
  void Idle() override;
  // The host's player ends the match during a wait: every machine is told so.
  void Leave() override;
  const TBundle* At(std::uint32_t point, const TMatch* match, const TControlBoard& board) override;
  void RoundHash(int round, int ticks, std::uint64_t hash) override;
  void RunningHash(std::uint32_t point, int round, int tick, std::uint64_t hash) override;
  void MatchOver() override;
  const std::string& Ended() const override { return ended_; }

 private:
  struct TMachine {
    int Peer = -1;
    bool Hello = false;     // said who it is
    bool Accepted = false;  // takes part (a player or a spectator)
    bool Welcomed = false;  // has the match
    bool Active = true;     // still connected
    bool Watch = false;
    std::uint8_t Riders = 0;
    std::uint32_t Coverage = 0;  // its inputs are in for every point up to here
    bool Playing = false;        // has sent inputs
    std::int64_t Connected = 0;  // when it came, for its hello
    std::int64_t WelcomedAt = 0;
    std::size_t Archived = 0;    // bundles of history_ it has been sent
    std::int64_t LastHeard = 0;
    std::int64_t PingSent = -1;
    int RttMs = -1;
    std::string Refused;  // why it was turned away
  };
  struct TPending {
    std::uint32_t Point;
    record::TBoardChange Change;
    int Machine;  // -1: the host's own
  };
  struct TOwnHash {
    std::uint32_t Index;
    int Round, Tick;
    std::uint64_t Value;
  };

  TMachine* Find(int peer);
  void Service(int timeout_ms);
  void Handle(TNetEvent& event);
  void OnHello(TMachine& m, const THello& hello);
  void OnInput(TMachine& m, int index, const TInput& input);
  void OnHash(TMachine& m, const THash& hash);
  void Depart(TMachine& m);
  void Refuse(TMachine& m, const std::string& reason);
  void Welcome(TMachine& m);
  void Stop(const std::string& reason);
  void CheckSilence();
  void CheckHellos();
  // Machines whose inputs have not reached `point` within the limit since the host began to
  // wait for it (or since their welcome, for their first inputs) are gone.
  void CheckProgress(std::uint32_t point, std::int64_t waiting_since);
  // Sends each machine up to `slice` more bundles of the match so far, in order: the newest to
  // those that have the rest, the next slice to a spectator who came late.
  void SendArchive(std::size_t slice);
  void Pending(std::uint32_t point, const record::TBoardChange& change, int machine);
  void Beat();
  bool Ready(const TLog& log);

  ITransport& transport_;
  std::uint8_t remote_;
  TWelcome welcome_;
  TLinkLimits limits_;
  std::uint8_t granted_ = 0;
  bool started_ = false;
  bool left_ = false;
  std::uint32_t delay_ = 2;
  std::uint32_t fixed_delay_ = 0;
  std::string ended_;
  TNetCounters counters_;
  std::vector<TMachine> machines_;
  std::vector<TPending> pending_;
  std::vector<TAnswer> section_;
  TBundle out_;
  std::vector<record::TSize> layout_resizes_;
  std::vector<record::TLabelChange> layout_labels_;
  std::size_t told_ = 0;  // machines the log has been told of
  std::string encoded_;
  std::vector<std::string> history_;  // every bundle sent, for spectators who come late
  std::uint8_t taken_ = 0, newly_taken_ = 0;
  TStandInPilot pilot_;
  TControlBoard next_board_;
  std::vector<TOwnHash> rounds_;
  std::deque<TOwnHash> running_;
  std::int64_t last_beat_ = 0;
  std::uint32_t next_point_ = 0;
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
  // Bundles that came and wait to be played: a spectator who came late has many.
  std::size_t Waiting() const { return bundles_.size(); }
  // After the match: says goodbye.
  void Finish();
  const TNetCounters& Counters() const { return counters_; }

  void NoteAnswer(const TAnswer&) override {}
  std::optional<std::int64_t> Answer(std::uint32_t point, std::size_t k, record::TAnswerKind kind,
                                     const TMatch* match) override;
  void Local(std::uint32_t point, const std::vector<record::TBoardChange>& changes) override;
  void Idle() override;
  void Leave() override;
  const TBundle* At(std::uint32_t point, const TMatch* match, const TControlBoard& board) override;
  void RoundHash(int round, int ticks, std::uint64_t hash) override;
  void RunningHash(std::uint32_t point, int round, int tick, std::uint64_t hash) override;
  void MatchOver() override {}
  const std::string& Ended() const override { return ended_; }

 private:
  const TBundle* Wait(std::uint32_t point);
  void Handle(TNetEvent& event);
  void Send(const TMessage& m);
  void OutOfStepAt(const TMatch* match);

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
