#include "sim/net_sim.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "engine/players.h"
#include "maps/map_access.h"
#include "net/closed_door.h"
#include "net/links.h"
#include "net/lockstep.h"
#include "net/rollback.h"
#include "net/rollback_links.h"
#include "net_enet/enet_transport.h"
#include "record/codec.h"
#include "record/hosts.h"
#include "sim/sim_host.h"
#include "sim/sim_run.h"

namespace vortelle::sim {

namespace {

using namespace vortelle::net;

// The version this machine says it is; tests may pretend to be another.
std::string OurVersion() {
  // A variable that is set but empty counts as not set.
  const char* pretend = std::getenv("VORTELLE_NET_PRETEND_VERSION");
  return pretend != nullptr && *pretend != '\0' ? pretend : record::ProgramVersion();
}

// The host listens on every interface unless told otherwise (tests keep to loopback).
std::string BindAddress() {
  const char* bind = std::getenv("VORTELLE_NET_BIND");
  return bind != nullptr && *bind != '\0' ? bind : "0.0.0.0";
}

void PrintLeft(std::uint8_t riders, int round, int tick) {
  std::printf("left: riders %s round %d tick %d\n", RiderList(riders).c_str(), round, tick);
  // Flushed at once, because stdout to a pipe or file is buffered and a reader would otherwise see
  // the line late.
  std::fflush(stdout);
}

void PrintCounters(const TNetCounters& c, const ITransport& t) {
  // The casts make the arguments match %llu whatever integer type the counters have.
  std::fprintf(stderr,
               "vortelle-sim: net: sent %llu bytes, received %llu bytes; dropped %llu undecodable, "
               "%llu out of place, %llu from strangers\n",
               (unsigned long long)t.BytesSent(), (unsigned long long)t.BytesReceived(),
               (unsigned long long)c.Undecodable, (unsigned long long)c.OutOfPlace,
               (unsigned long long)c.Strangers);
}

// A joiner's platform: the virtual clock's waits, the trace, the map the host sent, and a
// seeded pilot that presses its riders' keys now and then.
class TJoinerHost : public TSimHost {
 public:
  // The board must be the one the lockstep host and the match use, since the pilot's key presses
  // are written straight into it. An autopilot seed of 0 starts the random numbers from 7, not
  // from 0.
  TJoinerHost(std::uint32_t start, int width, std::FILE* trace, TControlBoard& board,
              std::string map, const TNetSimOptions& o, std::uint8_t riders, bool bullets)
      : TSimHost(start, width, trace),
        board_(board),
        map_(std::move(map)),
        autopilot_(o.Autopilot),
        random_(std::uint64_t(o.AutopilotSeed) * 0x9E3779B97F4A7C15ull + 7),
        riders_(riders),
        bullets_(bullets) {}

  void ProcessMessages() override {
    // The test for no riders also protects PickRider, which needs at least one to choose from.
    if (!autopilot_ || riders_ == 0) return;
    if (random_.Below(16) == 0) {
      // A quarter turn either way: turning back is running into one's own trail.
      const int r = PickRider();
      const TPlayerConst& p = kPlayers[std::size_t(r)];
      const char now = board_.DirectPLbl[std::size_t(r)];
      // A rider moving left or right is offered up or down, and one moving up or down is offered
      // left or right.
      const bool across = now == p.Left || now == p.Right;
      const char left_or_up = across ? p.Up : p.Left, right_or_down = across ? p.Down : p.Right;
      board_.DirectPLbl[std::size_t(r)] = random_.Below(2) == 0 ? left_or_up : right_or_down;
    }
    if (bullets_ && random_.Below(40) == 0) {
      const int r = PickRider();
      board_.BulletLbl[std::size_t(r)] = kPlayers[std::size_t(r)].Fire;
    }
  }
  // A custom map is placed from the bytes in the welcome; the file name in the settings is only
  // passed along with them. Other maps go the usual way through TSimHost.
  void PlaceMap(TArena& arena, const TMatchSettings& settings) override {
    if (settings.MapChoice == kCustomMapChoice)
      MapAccess().PlaceBytes(arena, settings.CustomMapFile, map_);
    else
      TSimHost::PlaceMap(arena, settings);
  }

 private:
  // Packs the riders in the mask into a list and draws from that: mask 5 gives {0, 2}, and a draw
  // of 1 picks rider index 2. The mask must have one of its low four bits set.
  int PickRider() {
    int n = 0;
    int riders[4];
    for (int r = 0; r < 4; ++r)
      if ((riders_ >> r) & 1) riders[n++] = r;
    return riders[random_.Below(n)];
  }
  TControlBoard& board_;
  std::string map_;
  bool autopilot_;
  TNetRandom random_;
  std::uint8_t riders_;
  bool bullets_;
};

// Writes the recorded match to file (nothing without a recorder); false, said on stderr, when
// it cannot be kept.
bool KeepReplay(record::TRecordingHost* recorder, const std::string& file) {
  if (recorder == nullptr) return true;
  const record::TReplay& replay = recorder->Finish();
  // A recorder that already has a reason not to be kept skips the write, and that reason is
  // reported. An empty string means success from either source.
  const std::string why = recorder->Unkeepable().empty() ? record::WriteReplayFile(file, replay)
                                                         : recorder->Unkeepable();
  if (why.empty()) return true;
  std::fprintf(stderr, "vortelle-sim: no replay written: %s\n", why.c_str());
  return false;
}

// Plays the match; 1 when it ended in a fault, said on stderr.
int PlayMatch(TMatch& match) {
  // Faults are caught here so that the callers still wind up the link, try to keep the replay and
  // print their counters.
  try {
    match.Run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vortelle-sim: %s\n", e.what());
    return 1;
  }
  return 0;
}

// The input delay a machine's own keys get under rollback; tests may pin 0 to 2.
std::uint32_t RollbackDelay() {
  if (const char* d = std::getenv("VORTELLE_NET_DELAY"); d != nullptr && *d != '\0')
    return std::min<std::uint32_t>(std::uint32_t(std::strtoul(d, nullptr, 10)), kMaxRollbackDelay);
  return kRollbackOwnDelay;
}

// Plays the match under rollback; 1 when it ended in a fault, said on stderr.
int PlayRollback(TRollbackHost& host, TMatch& match) {
  try {
    host.Run(match);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vortelle-sim: %s\n", e.what());
    return 1;
  }
  const TRollbackCounters& c = host.Counters();
  std::fprintf(stderr,
               "vortelle-sim: rollback: %llu corrections, %llu points played again, deepest %u, "
               "%llu waits a window ahead\n",
               (unsigned long long)c.Corrections, (unsigned long long)c.Replayed, c.Deepest,
               (unsigned long long)c.Waits);
  return 0;
}

// Writes the agreed points of a rollback match; false, said on stderr, when it cannot.
bool KeepRollbackReplay(record::TReplay& replay, const std::string& map, const std::string& file) {
  if (file.empty()) return true;
  replay.Start.Map = map;
  const std::string why = record::WriteReplayFile(file, replay);
  if (why.empty()) return true;
  std::fprintf(stderr, "vortelle-sim: no replay written: %s\n", why.c_str());
  return false;
}

int RunHost(const TNetSimOptions& o) {
  const auto start = std::chrono::steady_clock::now();
  const TSimOptions& so = o.Sim;
  if (!so.SeedGiven) std::fprintf(stderr, "vortelle-sim: --seed %u\n", so.Seed);
  std::string error;
  std::unique_ptr<TEnetTransport> transport = TEnetTransport::Listen(BindAddress(), o.Port, error);
  if (!transport) {
    std::fprintf(stderr, "vortelle-sim: %s\n", error.c_str());
    return 1;
  }
  if (o.Impairment.Any()) transport->Impair(o.Impairment, std::uint64_t(so.Seed) + 1);

  TArena arena(so.Width, so.Height);
  TPlayLabels labels(arena, nullptr);
  TControlBoard board;
  TWelcome welcome;
  static_cast<record::TMatchStart&>(welcome) =
      record::TakeStart(so.Settings, so.Seed, "", arena, labels, board);
  welcome.Version = OurVersion();
  if (so.Settings.MapChoice == kCustomMapChoice) {
    try {
      welcome.Map = MapAccess().ReadFile(so.Settings.CustomMapFile);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "vortelle-sim: %s\n", e.what());
      return 1;
    }
    if (welcome.Map.size() > kMaxWelcomeMapBytes) {
      std::fprintf(stderr, "vortelle-sim: the map file is too large to send\n");
      return 1;
    }
  }

  // What a game search on the port is told.
  auto announce = [&](bool started) {
    transport->Announce(AnnouncementText(welcome.Version, o.Remote, so.Settings.Players, started));
  };
  announce(false);
  welcome.Rollback = !o.Lockstep;
  THostLink link(*transport, o.Remote, welcome);
  // Tests pin the input delay, so that the same match can be played twice.
  if (!o.Lockstep)
    link.FixDelay(RollbackDelay());
  else if (const char* d = std::getenv("VORTELLE_NET_DELAY"); d != nullptr && *d != '\0')
    link.FixDelay(std::uint32_t(std::strtoul(d, nullptr, 10)));
  std::fprintf(stderr, "vortelle-sim: hosting on port %u, waiting for riders %s\n",
               unsigned(transport->Port()), RiderList(o.Remote).c_str());
  link.Gather(-1, [](const std::string& line) { std::fprintf(stderr, "vortelle-sim: %s\n", line.c_str()); });
  std::fprintf(stderr, "vortelle-sim: input delay %u\n", link.Delay());
  announce(true);

  TSimHost sim(so.Seed, so.Width, so.Trace ? stdout : nullptr);
  if (!o.Lockstep) {
    // The lobby's work is done: from here the rollback link has the machines.
    std::vector<TRollbackHostLink::TMember> members;
    std::vector<int> peers;
    for (const THostLink::TMachineView& m : link.Machines()) {
      members.push_back({m.Peer, m.Watch ? std::uint8_t(0) : m.Riders});
      peers.push_back(m.Peer);
    }
    // Whoever comes now is told it is too late, as the window does.
    TClosedDoor door(*transport, std::move(peers), kLateForRollback);
    TRollbackHostLink roll(door, std::move(members));
    TRollbackHost host(sim, arena, labels, board, roll, 0, true);
    host.SetDelay(link.Delay());
    host.SetOnTakeOver(PrintLeft);
    host.Begin(so.Settings, std::int64_t(so.Seed), "");
    TMatch match(host, arena, labels, board, so.Settings);
    int status = PlayRollback(host, match);
    // Under loss a joiner's last steps can take seconds to get through (the network sends a
    // lost one again only as often as its oldest unanswered one): the host stays while the
    // joiner is heard from, as long as a joiner waits for a step itself, and no longer than
    // until every machine has said goodbye.
    roll.Linger(TLinkLimits{}.HostStuckMs());
    if (!roll.Ended().empty()) {
      std::fprintf(stderr, "vortelle-sim: %s\n", roll.Ended().c_str());
      status = 1;
    }
    if (!KeepRollbackReplay(host.Replay(), welcome.Map, so.RecordFile)) status = 1;
    PrintCounters(roll.Counters(), *transport);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    PrintSummary(stdout, sim.Totals(), seconds);
    return status;
  }
  TLockstepHost lock(sim, arena, labels, board, link, 0, true);
  lock.SetDelay(link.Delay());
  lock.SetOnTakeOver(PrintLeft);
  std::unique_ptr<record::TRecordingHost> recorder;
  IMatchHost* top = &lock;
  if (!so.RecordFile.empty()) {
    recorder = std::make_unique<record::TRecordingHost>(lock, arena, labels, board, MapAccess());
    recorder->Begin(so.Settings, std::int64_t(so.Seed), "");
    top = recorder.get();
  }
  TMatch match(*top, arena, labels, board, so.Settings);
  lock.SetMatch(&match);
  int status = PlayMatch(match);
  link.MatchOver();
  // As under rollback: the last bundles may take seconds to get through a lossy network.
  link.Linger(TLinkLimits{}.HostStuckMs());
  if (!link.Ended().empty()) {
    std::fprintf(stderr, "vortelle-sim: %s\n", link.Ended().c_str());
    status = 1;
  }
  if (!KeepReplay(recorder.get(), so.RecordFile)) status = 1;
  PrintCounters(link.Counters(), *transport);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  PrintSummary(stdout, sim.Totals(), seconds);
  return status;
}

int RunJoin(const TNetSimOptions& o, const TLabelRasterFn& label_raster) {
  const auto start = std::chrono::steady_clock::now();
  std::string error;
  std::unique_ptr<TEnetTransport> transport = TEnetTransport::Connect(
      o.Address, o.Port, 5000, o.Impairment, std::uint64_t(o.AutopilotSeed) * 31u + 17u, error);
  if (!transport) {
    std::fprintf(stderr, "vortelle-sim: %s\n", error.c_str());
    return 1;
  }
  TJoinLink link(*transport, 0);
  THello hello;
  hello.Version = OurVersion();
  hello.Take = o.Take;
  hello.Watch = o.Watch;
  const std::optional<TWelcome> welcome = link.Join(hello, 600000, error);
  if (!welcome) {
    std::fprintf(stderr, "vortelle-sim: %s\n", error.c_str());
    return 1;
  }
  if (!o.Watch)
    std::fprintf(stderr, "vortelle-sim: steering riders %s, input delay %u\n",
                 RiderList(welcome->Riders).c_str(), unsigned(welcome->Delay));

  error.clear();
  ITextRaster* raster = label_raster ? label_raster(welcome->LabelFont, error) : nullptr;
  if (!error.empty()) {
    std::fprintf(stderr, "vortelle-sim: %s\n", error.c_str());
    link.Leave();
    return 1;
  }
  TArena arena(welcome->Client.Width, welcome->Client.Height);
  TPlayLabels labels(arena, raster);
  TControlBoard board;
  record::ApplyStart(*welcome, arena, labels, board);
  TJoinerHost sim(std::uint32_t(welcome->StartTime), welcome->Client.Width, o.Sim.Trace ? stdout : nullptr,
                  board, welcome->Map, o, welcome->Riders, welcome->Settings.BulletsOn());
  if (welcome->Rollback) {
    TRollbackJoinLink roll(*transport, 0);
    TRollbackHost host(sim, arena, labels, board, roll, welcome->Riders, false);
    host.SetDelay(welcome->Delay);
    // A spectator has no keys to answer: it plays agreed steps only.
    host.SetSpeculate(!o.Watch);
    host.SetOnTakeOver(PrintLeft);
    host.Begin(welcome->Settings, welcome->StartTime, welcome->LabelFont);
    TMatch match(host, arena, labels, board, welcome->Settings);
    int status = PlayRollback(host, match);
    roll.Finish();
    if (roll.Ended() == "The host left the match") {
      std::printf("The host left the match\n");
      std::fflush(stdout);
      status = 3;
    } else if (!roll.Ended().empty()) {
      std::fprintf(stderr, "vortelle-sim: %s\n", roll.Ended().c_str());
      status = 1;
    }
    if (!KeepRollbackReplay(host.Replay(), welcome->Map, o.Sim.RecordFile)) status = 1;
    PrintCounters(roll.Counters(), *transport);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    PrintSummary(stdout, sim.Totals(), seconds);
    return status;
  }
  TLockstepHost lock(sim, arena, labels, board, link, welcome->Riders, false);
  lock.SetDelay(welcome->Delay);
  lock.SetOnTakeOver(PrintLeft);
  // The joiner's replay: its custom map is the bytes the host sent, never a file here.
  std::unique_ptr<record::TRecordingHost> recorder;
  IMatchHost* top = &lock;
  if (!o.Sim.RecordFile.empty()) {
    recorder = std::make_unique<record::TRecordingHost>(lock, arena, labels, board,
                                                        SentMapAccess(welcome->Map));
    recorder->Begin(welcome->Settings, welcome->StartTime, welcome->LabelFont);
    top = recorder.get();
  }
  TMatch match(*top, arena, labels, board, welcome->Settings);
  lock.SetMatch(&match);
  int status = PlayMatch(match);
  link.Finish();
  if (link.HostLeft()) {
    std::printf("The host left the match\n");
    std::fflush(stdout);
    status = 3;
  } else if (!link.Ended().empty()) {
    std::fprintf(stderr, "vortelle-sim: %s\n", link.Ended().c_str());
    status = 1;
  }
  if (!KeepReplay(recorder.get(), o.Sim.RecordFile)) status = 1;
  PrintCounters(link.Counters(), *transport);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  PrintSummary(stdout, sim.Totals(), seconds);
  return status;
}

}  // namespace

int RunNetSim(const TNetSimOptions& options, const TLabelRasterFn& label_raster) {
  return options.Host ? RunHost(options) : RunJoin(options, label_raster);
}

}  // namespace vortelle::sim
