#pragma once
// Whole lockstep machines for the network tests: a host's and a joiner's match over any
// transport, each on a seeded pilot, and what they printed and kept.
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/labels.h"
#include "engine/players.h"
#include "net/links.h"
#include "net/impair.h"
#include "net/lockstep.h"
#include "net/memory_transport.h"
#include "record/stream.h"
#include "sim/sim_host.h"

namespace vortelle::net {

// The trace lines a machine printed.
class Trace {
 public:
  Trace() { f_ = open_memstream(&buf_, &len_); }
  ~Trace() {
    if (f_ != nullptr) std::fclose(f_);
    std::free(buf_);
  }
  std::FILE* File() { return f_; }
  std::vector<std::string> Lines() {
    std::fflush(f_);
    std::vector<std::string> out;
    std::istringstream in(std::string(buf_, len_));
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }

 private:
  std::FILE* f_ = nullptr;
  char* buf_ = nullptr;
  std::size_t len_ = 0;
};

// A joiner's platform: TSimHost's clock and trace, a seeded pilot pressing its riders' keys, and
// a hook at every message point.
class PilotHost : public sim::TSimHost {
 public:
  PilotHost(std::FILE* trace, TControlBoard& board, std::uint8_t riders, std::uint64_t seed)
      : TSimHost(0, 0, trace), board_(board), riders_(riders), random_(seed) {}
  std::function<void(int)> at_point;
  std::function<void()> at_round_over;
  std::function<void(int)> at_sleep;
  // What the match reported, for sounds: "<event> <rider>" each.
  std::vector<std::string> events;
  void OnMatchEvent(TMatchEvent event, int rider) override {
    events.push_back(std::to_string(int(event)) + " " + std::to_string(rider));
  }
  void Sleep(int ms) override {
    TSimHost::Sleep(ms);
    if (at_sleep) at_sleep(ms);
  }
  void OnRoundOver(const TMatch& match) override {
    TSimHost::OnRoundOver(match);
    if (at_round_over) at_round_over();
  }
  int pause_at = -1, resume_at = -1;
  void ProcessMessages() override {
    if (at_point) at_point(points_);
    // P, and later any key, as the key handler writes them.
    if (points_ == pause_at) board_.PauseLbl = 'p';
    if (points_ == resume_at && board_.PauseLbl == 'p') board_.PauseLbl = 'o';
    ++points_;
    if (riders_ == 0 || random_.Below(12) != 0) return;
    int r = random_.Below(4);
    while (((riders_ >> r) & 1) == 0) r = (r + 1) % 4;
    const TPlayerConst& p = kPlayers[std::size_t(r)];
    const char keys[4] = {p.Left, p.Right, p.Up, p.Down};
    board_.DirectPLbl[std::size_t(r)] = keys[random_.Below(4)];
  }

 private:
  TControlBoard& board_;
  std::uint8_t riders_;
  TNetRandom random_;
  int points_ = 0;
};

struct Result {
  std::vector<std::string> lines;
  std::string ended;
  bool host_left = false;
  TNetCounters counters;
  record::TReplay replay;
  std::vector<std::string> events;
  // The arena and the labels as the match left them.
  int width = 0, height = 0;
  std::array<TPlayLabels::State, kPlayLabelCount> labels{};
  // When the match returned from its loop.
  std::chrono::steady_clock::time_point over{};
};

// A machine's play window as a test's platform sees it.
struct Window {
  TArena& arena;
  TPlayLabels& labels;
  std::function<void(int, int)> note_resize;  // where the window tells of a resize
};

// What a machine's platform does besides pressing its pilot's keys.
struct Platform {
  // Inside the platform's message handling at each message point.
  std::function<void(int point, Window&)> at_point;
  // After each of the platform's waits (the lockstep host waits in slices).
  std::function<void(int ms)> at_sleep;
  bool draws_labels = false;  // labels put text pixels on the arena
  // How long this machine's link waits for the others.
  TLinkLimits limits{};
  // The window's events during the match's waits (TLockstepHost::SetWaitEvents): may press keys
  // on the board; false when the window is gone.
  std::function<bool(TControlBoard&)> wait_events{};
};

void KeepEnd(Result& res, const TArena& arena, const TPlayLabels& labels);
// Riders past the given kind letters ('h' human, else computer) are computers; Hard, bullets Med,
// the Border map.
TMatchSettings Settings(int players, const char* kinds, int rounds);
// "left: riders <list> round <n> tick <t>", as vortelle-sim prints it.
void PrintLeft(std::FILE* f, std::uint8_t riders, int round, int tick);
// The host's whole match at 160 x 120: gathers the machines, plays, lingers; at_point and
// at_round_over run inside its platform.
Result RunHost(ITransport& t, const TMatchSettings& s, std::uint8_t remote, std::uint32_t delay,
               std::function<void(int)> at_point = {}, std::function<void()> at_round_over = {},
               const Platform& platform = {});
// A joiner's whole match: joins, plays with a seeded pilot on its riders' keys.
Result RunJoiner(ITransport& t, int host, const THello& hello, std::uint64_t seed,
                 std::function<void(int)> at_point = {}, int pause_at = -1, int resume_at = -1,
                 const Platform& platform = {});
// The round lines vortelle-sim's replay prints for the replay.
std::vector<std::string> ReplayLines(const record::TReplay& replay, ITextRaster* raster = nullptr);
std::vector<std::string> RoundsOnly(std::vector<std::string> lines);
THello Hello(std::uint8_t take, bool watch = false);

// A host with one player machine (rider 1 of "hcc") and a spectator who connects at the host's
// message point late_at; host_transport is the host's end of net as the host's link sees it.
struct LateWatch {
  Result host, played, watched;
  bool came = false;  // the spectator came before the match ended
  int spectator = -1;  // its peer number on the host
};
LateWatch WatchLate(TMemoryNet& net, TMemoryNet::TEndpoint& host_end, ITransport& host_transport,
                    int late_at, int rounds);

}  // namespace vortelle::net
