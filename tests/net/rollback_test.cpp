// Rollback matches between two and four machines on the in-memory network: every machine plays
// its own keys at once and goes back where the host's agreed steps say otherwise. Whatever the
// delays, losses and timing, every machine must end with the same round lines (arena hashes
// included) as the playback of its own replay, and report each sound once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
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

// One machine's whole match at 160 x 120 over `link`; at_point runs in its platform at each
// message point it plays the first time.
Machine Play(IRollbackLink& link, bool is_host, std::uint8_t riders, const TMatchSettings& s,
             std::uint64_t seed, std::uint32_t delay, std::function<void(int)> at_point = {}) {
  TArena arena(160, 120);
  TPlayLabels labels(arena, nullptr);
  TControlBoard board;
  Trace trace;
  PilotHost sim(trace.File(), board, riders, seed);
  sim.at_point = std::move(at_point);
  TRollbackHost host(sim, arena, labels, board, link, riders, is_host);
  host.SetDelay(delay);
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
  const TMatchSettings s = RowSettings(row);
  std::vector<Machine> out(std::size_t(row.machines));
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
      out[std::size_t(j)] = Play(link, false, std::uint8_t(1u << j), s, seed * 31 + std::uint64_t(j),
                                 row.delay, [&, dies](int point) {
                                   if (dies && point == row.kill_at) net.Kill(e);
                                 });
      out[std::size_t(j)].killed = dies;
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
    {"four, one killed", 4, "hhhh", 4, "Hard", 0, {0.02, 0.01, 3, 4}, 20},
    {"two, one killed", 2, "hhc", 3, "Hard", 1, {0.0, 0.0, 5, 5}, 30},
};

TEST(Rollback, EveryMachineEndsAsTheReplayOfTheAgreedStepsSays) {
  TRollbackCounters total;
  for (const Row& row : kRows)
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
      SCOPED_TRACE(std::string(row.name) + ", seed " + std::to_string(seed));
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
  // The table is only a test of going back if the machines went back.
  EXPECT_GT(total.Corrections, 0u);
  EXPECT_GT(total.Replayed, total.Corrections);
  std::printf("corrections %llu, points played again %llu, waits %llu, deepest %u\n",
              (unsigned long long)total.Corrections, (unsigned long long)total.Replayed,
              (unsigned long long)total.Waits, total.Deepest);
}

}  // namespace
}  // namespace vortelle::net
