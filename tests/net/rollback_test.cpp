// Rollback matches between two and four machines on the in-memory network: every machine plays
// its own keys at once and goes back where the host's agreed steps say otherwise. Whatever the
// delays, losses and timing, every machine must end with the same round lines (arena hashes
// included) as the playback of its own replay, and report each sound once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <deque>
#include <thread>

#include "engine/match.h"
#include "machines.h"
#include "net/rollback.h"
#include "net/rollback_links.h"
#include "record/hosts.h"

namespace vortelle::net {
namespace {

struct Machine {
  Result res;
  TRollbackCounters counters;
  bool killed = false;
};

// The events the playback of a replay reports, in order.
std::vector<std::string> PlaybackEvents(const record::TReplay& replay) {
  TArena arena(160, 120);
  TPlayLabels labels(arena, nullptr);
  TControlBoard board;
  Trace trace;
  PilotHost sim(trace.File(), board, 0, 1);
  record::TMapAccess maps;
  maps.PlacePremade = [&sim](TArena& a, const TMatchSettings& s) { sim.PlaceMap(a, s); };
  record::TReplaySteps steps(replay);
  record::TStepHost play(steps, sim, arena, labels, board, maps);
  play.Begin(replay.Start);
  TMatch match(play, arena, labels, board, replay.Start.Settings);
  match.Run();
  play.Finish();
  EXPECT_EQ(play.Divergence(), "");
  return sim.events;
}

// What a machine does besides its pilot's keys.
struct Extra {
  std::function<void(int)> at_point;  // in its platform at each point it plays the first time
  int pause_at = -1;                  // presses P there, and again 30 points later
  bool watch = false;                 // a spectator: plays agreed steps only
};

// One machine's whole match at 160 x 120 over `link`.
Machine Play(IRollbackLink& link, bool is_host, std::uint8_t riders, const TMatchSettings& s,
             std::uint64_t seed, std::uint32_t delay, const Extra& extra = {}) {
  TArena arena(160, 120);
  TPlayLabels labels(arena, nullptr);
  TControlBoard board;
  Trace trace;
  PilotHost sim(trace.File(), board, riders, seed);
  sim.at_point = extra.at_point;
  sim.pause_at = extra.pause_at;
  sim.resume_at = extra.pause_at < 0 ? -1 : extra.pause_at + 30;
  TRollbackHost host(sim, arena, labels, board, link, riders, is_host);
  host.SetDelay(delay);
  host.SetSpeculate(!extra.watch);
  host.SetOnTakeOver([&](std::uint8_t r, int round, int tick) { PrintLeft(trace.File(), r, round, tick); });
  host.Begin(s, 5000, "");
  TMatch match(host, arena, labels, board, s);
  host.Run(match);
  Machine m;
  m.res.lines = trace.Lines();
  m.res.ended = host.EndReason();
  m.res.replay = host.Replay();
  m.res.events = sim.events;
  m.counters = host.Counters();
  KeepEnd(m.res, arena, labels);
  return m;
}

struct Row {
  const char* name;
  int machines;        // the host and machines - 1 joiners, one human rider each
  const char* kinds;   // riders past the machines' are computers
  int players;
  const char* level;   // the computer riders' level
  std::uint32_t delay; // every machine's own input delay
  TImpairment net;
  int kill_at;         // the last joiner is killed at this message point; -1: never
  int pause_at = -1;   // the first joiner pauses the match here for 30 points
  bool spectator = false;  // one more machine watches
  std::uint64_t first_seed = 1;
};

TMatchSettings RowSettings(const Row& row) {
  TMatchSettings s = Settings(row.players, row.kinds, 2);
  for (int r = 0; r < 4; ++r) {
    s.DifficultyText[std::size_t(r)] = row.level;
    s.DifficultyIndex[std::size_t(r)] = std::string(row.level) == "Expert" ? 3 : 2;
  }
  return s;
}

std::vector<Machine> RunMatch(const Row& row, std::uint64_t seed) {
  TMemoryNet net;
  TLinkLimits limits;
  limits.SilenceMs = 300;
  limits.FirstWordMs = 3000;
  limits.ProgressMs = 600;
  auto& host_end = net.Add(row.net, seed * 7 + 1);
  std::vector<TMemoryNet::TEndpoint*> joiners;
  std::vector<TRollbackHostLink::TMember> members;
  for (int j = 1; j < row.machines; ++j) {
    auto& e = net.Add(row.net, seed * 7 + 1 + std::uint64_t(j));
    net.Connect(host_end, e);
    joiners.push_back(&e);
    members.push_back({e.Id(), std::uint8_t(1u << j)});
  }
  TMemoryNet::TEndpoint* watcher = nullptr;
  if (row.spectator) {
    watcher = &net.Add(row.net, seed * 7);
    net.Connect(host_end, *watcher);
    members.push_back({watcher->Id(), 0});
  }
  const TMatchSettings s = RowSettings(row);
  std::vector<Machine> out(std::size_t(row.machines + (row.spectator ? 1 : 0)));
  std::vector<std::thread> threads;
  threads.emplace_back([&] {
    TRollbackHostLink link(host_end, members, limits);
    out[0] = Play(link, true, 0x1, s, seed, row.delay);
    link.Linger(1000);
  });
  for (int j = 1; j < row.machines; ++j)
    threads.emplace_back([&, j] {
      TMemoryNet::TEndpoint& e = *joiners[std::size_t(j - 1)];
      TRollbackJoinLink link(e, host_end.Id(), limits);
      const bool dies = j == row.machines - 1 && row.kill_at >= 0;
      Extra extra;
      extra.at_point = [&, dies](int point) {
        if (dies && point == row.kill_at) net.Kill(e);
      };
      if (j == 1) extra.pause_at = row.pause_at;
      out[std::size_t(j)] = Play(link, false, std::uint8_t(1u << j), s, seed * 31 + std::uint64_t(j),
                                 row.delay, extra);
      out[std::size_t(j)].killed = dies;
      link.Finish();
    });
  if (watcher != nullptr)
    threads.emplace_back([&] {
      TRollbackJoinLink link(*watcher, host_end.Id(), limits);
      Extra extra;
      extra.watch = true;
      out.back() = Play(link, false, 0, s, 0, row.delay, extra);
      link.Finish();
    });
  for (std::thread& t : threads) t.join();
  return out;
}

std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

const Row kRows[] = {
    {"two, no delay", 2, "hhc", 3, "Hard", 0, {0.02, 0.01, 3, 4}, -1},
    {"two, delay 2, Expert", 2, "hh", 3, "Expert", 2, {0.02, 0.01, 6, 6}, -1},
    {"four", 4, "hhhh", 4, "Hard", 1, {0.02, 0.01, 4, 6}, -1},
    {"four, a pause, a spectator", 4, "hhhh", 4, "Hard", 1, {0.02, 0.01, 4, 6}, -1, 60, true},
    // Seed 8: a pause in the second round's first ticks, and nothing stored after its end.
    {"four, a pause early in a round", 4, "hhhh", 4, "Hard", 1, {0.02, 0.01, 4, 6}, -1, 40, true, 7},
    {"two, a pause", 2, "hhc", 3, "Expert", 0, {0.0, 0.0, 3, 3}, -1, 25},
    {"four, one killed", 4, "hhhh", 4, "Hard", 0, {0.02, 0.01, 3, 4}, 20},
    {"two, one killed", 2, "hhc", 3, "Hard", 1, {0.0, 0.0, 5, 5}, 30},
    // A round trip between two homes: 60 ms each way, 10 ms jitter, 2 % loss.
    {"two, 120 ms", 2, "hhc", 3, "Hard", 1, {0.02, 0.0, 60, 10}, -1},
    {"two, 120 ms, one killed", 2, "hhc", 3, "Expert", 1, {0.02, 0.0, 60, 10}, 20},
    {"four, 120 ms, one killed", 4, "hhhh", 4, "Hard", 1, {0.02, 0.0, 60, 10}, 20},
};

// Seeds per row: a few in the suite; VORTELLE_ROLLBACK_SEEDS asks for more (a soak).
std::uint64_t Seeds() {
  const char* n = std::getenv("VORTELLE_ROLLBACK_SEEDS");
  return n != nullptr && *n != '\0' ? std::strtoull(n, nullptr, 10) : 4;
}

class Rollback : public ::testing::TestWithParam<Row> {};

TEST_P(Rollback, EveryMachineEndsAsTheReplayOfTheAgreedStepsSays) {
  const Row& row = GetParam();
  TRollbackCounters total;
  for (std::uint64_t seed = row.first_seed; seed < row.first_seed + Seeds(); ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::vector<Machine> m = RunMatch(row, seed);
    const Machine& host = m[0];
    EXPECT_EQ(host.res.ended, "");
    const std::vector<std::string> rounds = RoundsOnly(host.res.lines);
    ASSERT_EQ(rounds.size(), 2u);
    if (row.kill_at >= 0) {
      // The killed machine's rider is steered by the host's pilot, on every machine alike.
      const std::string left = std::string("left: riders ") + char('0' + row.machines) + " ";
      EXPECT_TRUE(std::any_of(host.res.lines.begin(), host.res.lines.end(),
                              [&](const std::string& l) { return l.rfind(left, 0) == 0; }));
    }
    for (const Machine& x : m) {
      total.Corrections += x.counters.Corrections;
      total.Replayed += x.counters.Replayed;
      total.Waits += x.counters.Waits;
      total.Deepest = std::max(total.Deepest, x.counters.Deepest);
      if (x.killed) continue;
      EXPECT_EQ(x.res.ended, "");
      EXPECT_EQ(x.res.lines, host.res.lines);
      EXPECT_EQ(RoundsOnly(ReplayLines(x.res.replay)), rounds);
      EXPECT_EQ(Sorted(x.res.events), Sorted(PlaybackEvents(x.res.replay)));
      EXPECT_LE(x.counters.Deepest, kRollbackWindow);
    }
  }
  // A row is only a test of going back if the machines went back.
  EXPECT_GT(total.Replayed, 0u);
  std::printf("corrections %llu, points played again %llu, waits %llu, deepest %u\n",
              (unsigned long long)total.Corrections, (unsigned long long)total.Replayed,
              (unsigned long long)total.Waits, total.Deepest);
}

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

INSTANTIATE_TEST_SUITE_P(Seeded, Rollback, ::testing::ValuesIn(kRows), [](const ::testing::TestParamInfo<Row>& i) {
  std::string name;
  for (const char* c = i.param.name; *c != '\0'; ++c)
    if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    else if (!name.empty() && name.back() != '_') name += '_';
  return name;
});

// A joiner's transport whose clock the test moves; the host is heard at the network's level
// (its acknowledgements) until `heard` says otherwise.
class StillTransport : public ITransport {
 public:
  std::int64_t now = 0, heard = 0;
  std::deque<TNetEvent> events;
  void Step(std::uint32_t point) {
    TBundle b;
    b.Point = point;
    events.push_back(TNetEvent{TNetEventKind::Received, 0, Encode(b)});
  }
  void Send(int, std::string_view) override {}
  bool Poll(TNetEvent& e, int) override {
    if (events.empty()) return false;
    e = std::move(events.front());
    events.pop_front();
    return true;
  }
  void Disconnect(int) override {}
  std::int64_t NowMs() override { return now; }
  std::int64_t PeerHeardMs(int) override { return heard; }
  std::uint64_t BytesSent() const override { return 0; }
  std::uint64_t BytesReceived() const override { return 0; }
};

// The host's goodbye (or its silence) can come before the joiner has played the last steps it
// sent: those steps are the match's, and only a step that never came ends it.
TEST(RollbackJoinLink, PlaysEveryStepThatCameAndEndsOnlyWhereOneIsMissing) {
  struct Case {
    const char* name;
    bool goodbye;  // the host disconnects; otherwise it falls silent at every level
  };
  for (const Case c : {Case{"goodbye", true}, Case{"silence", false}}) {
    SCOPED_TRACE(c.name);
    StillTransport t;
    TLinkLimits limits;
    TRollbackJoinLink link(t, 0, limits);
    for (std::uint32_t p = 0; p < 3; ++p) t.Step(p);
    link.Service(0);
    // Nothing but acknowledgements for longer than the silence limit: the host is still there.
    t.now = 3 * limits.SilenceMs;
    t.heard = t.now;
    link.Service(0);
    EXPECT_EQ(link.Agreed(3), nullptr);
    EXPECT_EQ(link.Ended(), "");
    if (c.goodbye) {
      t.events.push_back(TNetEvent{TNetEventKind::Disconnected, 0, {}});
    } else {
      t.now += limits.SilenceMs + 1;
    }
    link.Service(0);
    for (std::uint32_t p = 0; p < 3; ++p) {
      const TBundle* b = link.Agreed(p);
      ASSERT_NE(b, nullptr) << p;
      EXPECT_EQ(b->Point, p);
      EXPECT_EQ(link.Ended(), "");
      link.Forget(p + 1);
    }
    EXPECT_EQ(link.Agreed(3), nullptr);
    EXPECT_EQ(link.Ended(), "The host left the match");
  }
}

}  // namespace
}  // namespace vortelle::net
