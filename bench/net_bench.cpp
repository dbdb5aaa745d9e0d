// Network play at the default pace on the loopback interface, with the real ENet transport: the
// host plays in real time (one tick every 500/60 ms), its own rider and each joiner's riders are
// steered by a seeded pilot. Prints what a key on a joining machine waits until the tick that
// takes it, the bytes each machine sends and receives per second, and the host's CPU time.
//   net_bench [players 1-4] [spectators 0-32] [seconds]
//   net_bench rollback [players 2-4] [own delay 0-2] [seconds] [loss=P,delay=MS,jitter=MS]
// The second plays rollback, every machine at the pace, with the impairment on every machine's
// side (a round trip of twice the delay); it prints the key-to-tick figures of every machine.
//   net_bench cost local [seconds]
//   net_bench cost rollback [players 2-4] [own delay 0-2] [seconds] [loss=P,delay=MS,jitter=MS]
// "cost" plays the heavy match instead: 1920 x 1080, four riders of which those past the
// machines' are Expert computer riders, Strong bullets. "local" and "rollback" print each
// machine's pace: ticks a second of the time between a tick and the next of the same round.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/players.h"
#include "net/links.h"
#include "net/lockstep.h"
#include "net/rollback.h"
#include "net/rollback_links.h"
#include "net_enet/enet_transport.h"
#include "record/stream.h"
#include "sim/sim_host.h"

namespace {

using namespace vortelle;
using namespace vortelle::net;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The heavy match of the cost figures, instead of the light one.
bool g_cost = false;
// main sets g_cost before the first arena or thread is made, so the size cannot change in mid-run.
int Width() { return g_cost ? 1920 : 1016; }
int Height() { return g_cost ? 1080 : 700; }

// RUSAGE_THREAD covers the calling thread alone, user and system time together. The joiners are
// threads of this same process and stay out of the host's figure, provided both readings of a
// difference come from the host's own thread.
double ThreadCpuMs() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

// A machine's platform: the pace in real time (the host) or none (joiners wait on bundles), a
// pilot that turns its riders now and then, and on joiners the times of its keys and of the ticks
// that took them.
class BenchHost : public sim::TSimHost {
 public:
  // riders is a bit mask with bit r for rider r, and 0 makes a host that presses no keys. The
  // board is kept by reference: it must be the one the match plays on and must outlive this
  // object.
  BenchHost(TControlBoard& board, std::uint8_t riders, std::uint64_t seed, bool paced, Clock::time_point end)
      : TSimHost(1000, Width(), nullptr), board_(board), riders_(riders), random_(seed), paced_(paced), end_(end) {}

  // Sleeps to absolute deadlines, so a late wake-up does not add up. With 8.33 ms ticks the
  // deadlines are 8.33, 16.67 and 25 ms after the start; waking at 9 ms still leaves the next one
  // at 16.67.
  void PaceWait(double ms) override {
    TSimHost::PaceWait(ms);
    if (!paced_) return;
    const auto now = Clock::now();
    // The first wait starts the schedule from now, and so does one more than 100 ms behind.
    // Without that restart a stall of 250 ms would be followed by some 30 ticks with no sleep
    // between them.
    if (!running_ || now > deadline_ + std::chrono::milliseconds(100)) deadline_ = now;
    running_ = true;
    deadline_ += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(ms));
    std::this_thread::sleep_until(deadline_);
  }
  // Turning false at end_ is what bounds a run in time, as the settings ask for 1000 rounds.
  // Joiners get time_point::max(), so their own clock never stops them and the end has to come
  // from the host.
  bool PlayVisible() override { return Clock::now() < end_; }
  void OnTickEnd(const TMatch& match) override {
    // The pace: from one tick's end to the next one's in the same round (a round's set-up and
    // its banner are left out; their waits are not the pace's).
    const auto at = Clock::now();
    // Only directly following ticks of one round count, so a round of 120 ticks adds 119
    // intervals. The test of ticks_ keeps the unset last_end_ out of the first one.
    if (ticks_ > 0 && match.RoundIndex() == round_ && match.Tick() == tick_ + 1) {
      ticking_ms_ += Ms(at - last_end_);
      ++paced_ticks_;
    }
    ++ticks_;
    round_ = match.RoundIndex();
    tick_ = match.Tick();
    last_end_ = at;
    // The tick that just ran read the board as it is now.
    for (std::size_t i = 0; i < waiting_.size();) {
      const Key& k = waiting_[i];
      // A key counts as taken once the board holds its direction at a tick's end. Erasing moves
      // the next key into place i, which is why i advances only in the other branch.
      if (std::uint8_t(board_.DirectPLbl[std::size_t(k.rider)]) == k.value) {
        delays_.push_back(Ms(Clock::now() - k.at));
        waiting_.erase(waiting_.begin() + long(i));
      } else {
        ++i;
      }
    }
  }
  void ProcessMessages() override {
    // About one call in 30 presses a key. A machine without riders must leave here, because the
    // search below would never find a set bit.
    if (riders_ == 0 || random_.Below(30) != 0) return;
    // Draws any of the four riders, then walks upward, wrapping at 4, to one this machine steers:
    // with only bit 2 set, a draw of 3 passes 0 and 1 and ends at 2.
    int r = random_.Below(4);
    while (((riders_ >> r) & 1) == 0) r = (r + 1) % 4;
    const TPlayerConst& p = kPlayers[std::size_t(r)];
    const char now = board_.DirectPLbl[std::size_t(r)];
    const bool across = now == p.Left || now == p.Right;
    // The new direction is square to the one on the board: Left or Right gives Up or Down, and the
    // reverse. The board's value therefore really changes, and a key can't be matched by the
    // direction that was there before it.
    const char to = random_.Below(2) == 0 ? (across ? p.Up : p.Left) : (across ? p.Down : p.Right);
    board_.DirectPLbl[std::size_t(r)] = to;
    // The new key has just replaced this rider's earlier one on the board. Left waiting, the old
    // key could be matched much later by an equal press and report a far too long delay; so at
    // most one key per rider waits.
    waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(), [&](const Key& k) { return k.rider == r; }),
                   waiting_.end());
    waiting_.push_back(Key{r, std::uint8_t(to), Clock::now()});
  }
  // Ticks a second while ticking; 0 before two ticks of a round.
  double Pace() const { return ticking_ms_ > 0 ? 1000.0 * double(paced_ticks_) / ticking_ms_ : 0.0; }
  // Milliseconds in the order the keys were taken, not sorted; read once the match has ended.
  std::vector<double> delays_;
  long long ticks_ = 0, paced_ticks_ = 0;
  double ticking_ms_ = 0;

 private:
  struct Key {
    int rider;
    std::uint8_t value;
    Clock::time_point at;
  };
  TControlBoard& board_;
  std::uint8_t riders_;
  TNetRandom random_;
  bool paced_;
  Clock::time_point end_;
  // Holds a real time only once running_ is true.
  Clock::time_point deadline_{};
  bool running_ = false;
  std::vector<Key> waiting_;
  int round_ = -1, tick_ = -1;
  Clock::time_point last_end_{};
};

// players is the number of human riders, one to a machine. In the heavy match the field is always
// four: with players 2, riders 0 and 1 stay Human and riders 2 and 3 become Expert computers.
TMatchSettings Settings(int players) {
  TMatchSettings s;
  s.Players = players;
  s.Rounds = 1000;
  s.Speed = 60;
  // With Speed 60 this gives the tick of 500/60 = 8.33 ms, so a machine that keeps up shows a pace
  // near 120 ticks a second.
  s.SpeedRatio = 500;
  s.BulletsIndex = 0;
  s.MapChoice = 0;
  s.PremadeMap = "Blank";
  s.KindText.fill("Human");
  if (g_cost) {
    s.Players = 4;
    s.BulletsIndex = 1;
    s.StrengthText = "Strong";
    for (std::size_t r = std::size_t(players); r < 4; ++r) {
      s.KindText[r] = "Computer";
      s.DifficultyText[r] = "Expert";
      s.DifficultyIndex[r] = 3;
    }
  }
  return s;
}

// Every rider but the host's first is steered from another machine.
std::uint8_t Remote(int players) {
  // Bit 0 stays clear for the host's own rider: players 3 gives binary 110, and players 1 gives 0.
  // The joiners' Take bits must add up to this mask.
  std::uint8_t remote = 0;
  for (int r = 1; r < players; ++r) remote = std::uint8_t(remote | (1 << r));
  return remote;
}

// Joiners build their arena and match from this, so it must carry the same settings and size that
// the host plays with.
TWelcome BenchWelcome(const TMatchSettings& settings) {
  TWelcome w;
  w.Version = record::ProgramVersion();
  w.Settings = settings;
  w.StartTime = 1000;
  w.Client.Width = Width();
  w.Client.Height = Height();
  return w;
}

// Each joiner thread fills its own entry under the mutex, and the main thread reads them after
// joining the threads. A rollback run leaves sent, received and seconds at zero.
struct JoinerOut {
  std::vector<double> delays;
  std::uint64_t sent = 0, received = 0;
  double seconds = 0;
  std::string ended;
  int ticks = 0;
  double pace = 0;
};

}  // namespace

// The same pilot and pace without the network: what a key waits in a match on one machine.
std::vector<double> LocalBaseline(int seconds) {
  TArena arena(Width(), Height());
  TPlayLabels labels(arena, nullptr);
  TControlBoard board;
  // Only rider 0 is piloted; the second human rider of Settings(2) gets no keys from this host.
  BenchHost host(board, 0x1, 7, true, Clock::now() + std::chrono::seconds(seconds));
  TMatch match(host, arena, labels, board, Settings(2));
  match.Run();
  std::printf("local pace_ticks_per_s %.2f ticks %lld\n", host.Pace(), host.ticks_);
  std::vector<double> d = host.delays_;
  // The caller picks the median and p90 by index, so the result must be sorted. It is empty if no
  // key was taken in time.
  std::sort(d.begin(), d.end());
  return d;
}

// Rollback: every machine plays at the pace and answers its own keys after its own delay.
int RollbackMain(int players, std::uint32_t own_delay, int seconds, const TImpairment& im) {
  std::string error;
  // Port 0 lets the system choose a free port, which Port() then tells the joiners.
  auto host_t = TEnetTransport::Listen("127.0.0.1", 0, error);
  if (!host_t) {
    std::fprintf(stderr, "net_bench: %s\n", error.c_str());
    return 1;
  }
  // The host's seed 5 and the joiners' 11 + j keep the impairments of the machines from all
  // following one sequence.
  host_t->Impair(im, 5);
  const std::uint16_t port = host_t->Port();
  const TMatchSettings settings = Settings(players);
  const std::uint8_t remote = Remote(players);
  TWelcome w = BenchWelcome(settings);
  w.Rollback = true;
  std::atomic<bool> started{false};
  std::mutex mu;
  std::vector<JoinerOut> outs(std::size_t(players - 1));
  // Entry 0 is the host and entry j + 1 is joiner j, while outs has joiners only.
  std::vector<TRollbackCounters> rolls(static_cast<std::size_t>(players));
  std::vector<std::thread> joiners;
  for (int j = 0; j < players - 1; ++j) {
    joiners.emplace_back([&, j] {
      std::string err;
      auto t = TEnetTransport::Connect("127.0.0.1", port, 10000, im, 11 + std::uint64_t(j), err);
      if (!t) return;
      TJoinLink lobby(*t, 0);
      THello hello;
      hello.Version = record::ProgramVersion();
      // Joiner j asks for rider j + 1, so joiner 0 sends binary 10; rider 0 is the host's.
      hello.Take = std::uint8_t(1 << (j + 1));
      auto wel = lobby.Join(hello, 20000, err);
      if (!wel) return;
      TArena arena(wel->Client.Width, wel->Client.Height);
      TPlayLabels labels(arena, nullptr);
      TControlBoard board = wel->Board;
      while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      BenchHost inner(board, wel->Riders, 100 + std::uint64_t(j), true, Clock::time_point::max());
      // The lobby link served only for joining; the match goes on over the same transport through
      // this link.
      TRollbackJoinLink link(*t, 0);
      TRollbackHost host(inner, arena, labels, board, link, wel->Riders, false);
      host.SetDelay(own_delay);
      TMatch match(host, arena, labels, board, wel->Settings);
      host.Run(match);
      link.Finish();
      std::lock_guard lock_out(mu);
      outs[std::size_t(j)].delays = inner.delays_;
      outs[std::size_t(j)].ended = link.Ended();
      outs[std::size_t(j)].pace = inner.Pace();
      outs[std::size_t(j)].ticks = int(inner.ticks_);
      rolls[std::size_t(j) + 1] = host.Counters();
    });
  }
  TArena arena(Width(), Height());
  TPlayLabels labels(arena, nullptr);
  TControlBoard board;
  THostLink lobby(*host_t, remote, w);
  // The lobby's delay is at least 1, even when the own delay given to the rollback host below is
  // 0.
  lobby.FixDelay(std::max<std::uint32_t>(own_delay, 1));
  if (!lobby.Gather(30000, {})) {
    std::fprintf(stderr, "net_bench: the joiners did not come\n");
    return 1;
  }
  std::vector<TRollbackHostLink::TMember> members;
  // The machines and their riders are known only after Gather, so the rollback link is built from
  // them here.
  for (const THostLink::TMachineView& m : lobby.Machines()) members.push_back({m.Peer, m.Riders});
  TRollbackHostLink link(*host_t, members);
  // Joiners poll this flag before they start, so none plays before the host's rollback link
  // exists.
  started = true;
  BenchHost inner(board, 0x1, 7, true, Clock::now() + std::chrono::seconds(seconds));
  TRollbackHost host(inner, arena, labels, board, link, 0x1, true);
  host.SetDelay(own_delay);
  TMatch match(host, arena, labels, board, settings);
  // Time and CPU are taken around the run alone, leaving out the gathering before and the
  // lingering after.
  const double cpu0 = ThreadCpuMs();
  const auto t0 = Clock::now();
  host.Run(match);
  const double wall_s = Ms(Clock::now() - t0) / 1000.0;
  const double cpu_ms = ThreadCpuMs() - cpu0;
  // Must come before the joins: the joiners' threads finish only when their matches end, and their
  // own clocks never end them.
  link.Linger(3000);
  for (std::thread& t : joiners) t.join();
  rolls[0] = host.Counters();
  // Takes a copy, so sorting leaves the caller's order alone. Percentiles are plain elements: of
  // 11 delays the median is index 5 and p90 is index 9.
  auto print = [](const char* who, std::vector<double> d) {
    std::sort(d.begin(), d.end());
    if (d.empty()) return;
    std::printf("%s key_to_tick_ms median %.2f p90 %.2f max %.2f keys %zu\n", who, d[d.size() / 2],
                d[std::size_t(0.9 * double(d.size() - 1))], d.back(), d.size());
  };
  std::vector<double> joined;
  for (const JoinerOut& o : outs) joined.insert(joined.end(), o.delays.begin(), o.delays.end());
  std::printf("rollback players %d own_delay %u delay_ms %d jitter_ms %d loss %.3f seconds %.1f\n", players,
              own_delay, im.DelayMs, im.JitterMs, im.Loss, wall_s);
  print("host", inner.delays_);
  print("joiners", joined);
  std::printf("host pace_ticks_per_s %.2f ticks %lld\n", inner.Pace(), inner.ticks_);
  // The host is machine 1, so joiner j is printed as j + 2.
  for (std::size_t j = 0; j < outs.size(); ++j)
    std::printf("machine %zu pace_ticks_per_s %.2f ticks %d\n", j + 2, outs[j].pace, outs[j].ticks);
  for (std::size_t m = 0; m < rolls.size(); ++m)
    std::printf("machine %zu corrections_per_min %.1f points_again %llu deepest %u waits %llu\n", m + 1,
                60.0 * double(rolls[m].Corrections) / wall_s, (unsigned long long)rolls[m].Replayed,
                rolls[m].Deepest, (unsigned long long)rolls[m].Waits);
  for (std::size_t j = 0; j < outs.size(); ++j)
    if (!outs[j].ended.empty()) std::printf("machine %zu ended: %s\n", j + 2, outs[j].ended.c_str());
  // 1000 ms of CPU per second is one full core, hence the division by 10: 250 ms over a 10 s run
  // is 25 ms per second, or 2.5%.
  std::printf("host_cpu_ms_per_s %.1f (%.1f%% of one core)\n", cpu_ms / wall_s, cpu_ms / wall_s / 10.0);
  return 0;
}

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "cost") {
    // Dropping the word moves the other arguments down one place, so the tests below read the same
    // positions with or without it.
    g_cost = true;
    --argc;
    ++argv;
  }
  if (argc > 1 && std::string(argv[1]) == "rollback") {
    TImpairment im;
    if (argc > 5) {
      std::string why;
      const std::optional<TImpairment> parsed = ParseImpairment(argv[5], why);
      if (!parsed) {
        std::fprintf(stderr, "net_bench: %s\n", why.c_str());
        return 1;
      }
      im = *parsed;
    }
    // A word that is no number reads as 0 and is clamped to the lowest allowed value; an argument
    // left out takes the default instead.
    return RollbackMain(argc > 2 ? std::clamp(std::atoi(argv[2]), 2, 4) : 2,
                        argc > 3 ? std::uint32_t(std::clamp(std::atoi(argv[3]), 0, 2)) : 1,
                        argc > 4 ? std::clamp(std::atoi(argv[4]), 1, 600) : 10, im);
  }
  if (argc > 1 && std::string(argv[1]) == "local") {
    const std::vector<double> d = LocalBaseline(argc > 2 ? std::clamp(std::atoi(argv[2]), 1, 600) : 10);
    if (d.empty()) return 1;
    std::printf("local key_to_tick_ms median %.2f p90 %.2f max %.2f keys %zu\n", d[d.size() / 2],
                d[std::size_t(0.9 * double(d.size() - 1))], d.back(), d.size());
    return 0;
  }
  const int players = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 4) : 2;
  const int spectators = argc > 2 ? std::clamp(std::atoi(argv[2]), 0, 32) : 0;
  const int seconds = argc > 3 ? std::clamp(std::atoi(argv[3]), 1, 600) : 10;
  std::string error;
  auto host_t = TEnetTransport::Listen("127.0.0.1", 0, error);
  if (!host_t) {
    std::fprintf(stderr, "net_bench: %s\n", error.c_str());
    return 1;
  }
  const std::uint16_t port = host_t->Port();
  const TMatchSettings settings = Settings(players);
  const std::uint8_t remote = Remote(players);
  const TWelcome w = BenchWelcome(settings);
  std::atomic<bool> started{false};
  Clock::time_point end{};
  std::mutex mu;
  // Playing joiners come first, then spectators: players 3 and spectators 2 put the players in
  // entries 0 and 1 and the watchers in 2 and 3.
  std::vector<JoinerOut> outs(std::size_t(players - 1 + spectators));
  std::vector<std::thread> joiners;
  for (int j = 0; j < players - 1 + spectators; ++j) {
    joiners.emplace_back([&, j] {
      std::string err;
      auto t = TEnetTransport::Connect("127.0.0.1", port, 10000, {}, 1, err);
      if (!t) {
        std::lock_guard lock_out(mu);
        outs[std::size_t(j)].ended = "connect: " + err;
        return;
      }
      TJoinLink link(*t, 0);
      THello hello;
      hello.Version = record::ProgramVersion();
      hello.Watch = j >= players - 1;
      hello.Take = hello.Watch ? 0 : std::uint8_t(1 << (j + 1));
      auto wel = link.Join(hello, 20000, err);
      if (!wel) {
        std::lock_guard lock_out(mu);
        outs[std::size_t(j)].ended = "join: " + err;
        return;
      }
      TArena arena(wel->Client.Width, wel->Client.Height);
      TPlayLabels labels(arena, nullptr);
      TControlBoard board = wel->Board;
      while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      // Not paced, unlike a rollback joiner: a sleep of its own would add to the wait on the
      // host's bundles.
      BenchHost inner(board, wel->Riders, 100 + std::uint64_t(j), false, Clock::time_point::max());
      TLockstepHost lock(inner, arena, labels, board, link, wel->Riders, false);
      lock.SetDelay(wel->Delay);
      TMatch match(lock, arena, labels, board, wel->Settings);
      // The match needs the lockstep host to be built, and that host needs the match, so the
      // pointer is handed over here, before Run.
      lock.SetMatch(&match);
      const auto t0 = Clock::now();
      match.Run();
      link.Finish();
      std::lock_guard lock_out(mu);
      JoinerOut& o = outs[std::size_t(j)];
      o.delays = inner.delays_;
      o.sent = t->BytesSent();
      o.received = t->BytesReceived();
      o.seconds = Ms(Clock::now() - t0) / 1000.0;
      o.ended = link.Ended();
      o.ticks = match.Tick();
    });
  }

  TArena arena(1016, 700);
  TPlayLabels labels(arena, nullptr);
  TControlBoard board;
  THostLink link(*host_t, remote, w);
  if (!link.Gather(30000, {})) {
    std::fprintf(stderr, "net_bench: the joiners did not come\n");
    return 1;
  }
  // Counted from the end of the gathering, so slow joiners don't shorten the measured play.
  end = Clock::now() + std::chrono::seconds(seconds);
  started = true;
  BenchHost inner(board, 0x1, 7, true, end);
  TLockstepHost lock(inner, arena, labels, board, link, 0x1, true);
  lock.SetDelay(link.Delay());
  lock.SetOnTakeOver([](std::uint8_t riders, int round, int tick) {
    std::printf("left: riders %s round %d tick %d\n", RiderList(riders).c_str(), round, tick);
  });
  TMatch match(lock, arena, labels, board, settings);
  lock.SetMatch(&match);
  const double cpu0 = ThreadCpuMs();
  const auto t0 = Clock::now();
  // Starting values, subtracted after the run so that the lobby's traffic is not counted.
  const std::uint64_t sent0 = host_t->BytesSent(), recv0 = host_t->BytesReceived();
  match.Run();
  const double wall_s = Ms(Clock::now() - t0) / 1000.0;
  const double cpu_ms = ThreadCpuMs() - cpu0;
  // Read before MatchOver and Linger, whose traffic belongs to no tick.
  const std::uint64_t sent = host_t->BytesSent() - sent0, recv = host_t->BytesReceived() - recv0;
  link.MatchOver();
  link.Linger(3000);
  for (std::thread& t : joiners) t.join();

  std::vector<double> delays;
  for (const JoinerOut& o : outs) delays.insert(delays.end(), o.delays.begin(), o.delays.end());
  std::sort(delays.begin(), delays.end());
  // Needs delays sorted: of 101 delays, q = 0.9 picks index 90. With no delays it gives 0.
  auto pct = [&](double q) { return delays.empty() ? 0.0 : delays[std::size_t(q * double(delays.size() - 1))]; };
  std::printf("players %d spectators %d input_delay_ticks %u seconds %.1f\n", players, spectators,
              link.Delay(), wall_s);
  std::printf("key_to_tick_ms median %.2f p90 %.2f max %.2f keys %zu\n", pct(0.5), pct(0.9),
              delays.empty() ? 0.0 : delays.back(), delays.size());
  // Kept apart from the joiners' delays, which include the way over the network.
  std::vector<double> own = inner.delays_;
  std::sort(own.begin(), own.end());
  if (!own.empty())
    std::printf("host_own_key_to_tick_ms median %.2f keys %zu\n", own[own.size() / 2], own.size());
  std::printf("host_bytes_per_s sent %.0f received %.0f\n", double(sent) / wall_s, double(recv) / wall_s);
  // Prints every playing joiner but only the first spectator: players 3 with 8 spectators gives
  // joiner_1, joiner_2 and spectator_3.
  for (std::size_t j = 0; j < outs.size() && j < std::size_t(players - 1) + (spectators > 0 ? 1 : 0); ++j)
    std::printf("%s_%zu_bytes_per_s sent %.0f received %.0f\n", j < std::size_t(players - 1) ? "joiner" : "spectator",
                j + 1, outs[j].seconds > 0 ? double(outs[j].sent) / outs[j].seconds : 0.0,
                outs[j].seconds > 0 ? double(outs[j].received) / outs[j].seconds : 0.0);
  int troubled = 0;
  // The count rises only for machines with a reason to print, so at most five such lines appear
  // however many spectators there are.
  for (std::size_t j = 0; j < outs.size(); ++j)
    if (!outs[j].ended.empty() && troubled++ < 5)
      std::printf("machine %zu ended: %s\n", j + 1, outs[j].ended.c_str());
  std::printf("host_cpu_ms_per_s %.1f (%.1f%% of one core)\n", cpu_ms / wall_s, cpu_ms / wall_s / 10.0);
  return 0;
}
