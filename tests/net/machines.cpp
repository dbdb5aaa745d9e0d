/*
 * Runs whole host and joiner matches over a transport the caller supplies and gathers what each
 * one printed, how it ended and how its arena and labels were left. On either side a match drives
 * a TLockstepHost that sits on a seeded PilotHost and exchanges messages through a link; the host
 * side puts a recorder on top so that its match can be replayed. Arena, labels and board are
 * shared by reference between these layers, so they are declared first and outlive them. A run
 * gathers or joins first, then plays, ends the link and copies its results.
 */
#include "machines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "engine/match.h"
#include "record/hosts.h"
#include "sim/sim_run.h"
#include "support/scripted_host.h"

namespace vortelle::net {

namespace {
// The premade maps come from Qt's resources, read the first time a match places one. Read here
// first, on the main thread, so that no machine's thread (one Qt did not start) ever touches Qt:
// Qt's data for such a thread, torn down again at exit, has corrupted the heap there.
class TMapsFirst : public ::testing::Environment {
 public:
  void SetUp() override {
    TArena arena(16, 16);
    sim::TSimHost sim(0, 0, nullptr);
    TMatchSettings s;
    // A premade map that a test newly uses belongs in this list, or its first read falls to a
    // machine's thread.
    for (const char* name : {"Border", "Logo", "Talvori", "EasterEgg"}) {
      s.PremadeMap = name;
      sim.PlaceMap(arena, s);
    }
  }
};
::testing::Environment* const kMapsFirst = ::testing::AddGlobalTestEnvironment(new TMapsFirst);
}  // namespace

void KeepEnd(Result& res, const TArena& arena, const TPlayLabels& labels) {
  res.width = arena.ClientWidth();
  res.height = arena.ClientHeight();
  for (int i = 0; i < kPlayLabelCount; ++i) res.labels[std::size_t(i)] = labels.Get(TPlayLabel(i));
}

TMatchSettings Settings(int players, const char* kinds, int rounds) {
  TMatchSettings s;
  s.Players = players;
  s.Rounds = rounds;
  s.Speed = 60;
  s.SpeedRatio = 500;
  s.BulletsIndex = 1;
  s.StrengthText = "Med";
  s.MapChoice = 1;
  s.PremadeMap = "Border";
  const std::size_t given = std::strlen(kinds);  // riders past the given letters are computers
  for (int r = 0; r < 4; ++r) {
    // The length test comes first, so no letter is read past the end of kinds: with "hcc", rider
    // index 3 fails 3 < 3 and becomes a computer, as does any letter but 'h'.
    s.KindText[std::size_t(r)] = std::size_t(r) < given && kinds[r] == 'h' ? "Human" : "Computer";
    s.DifficultyText[std::size_t(r)] = "Hard";
    s.DifficultyIndex[std::size_t(r)] = 2;
  }
  return s;
}

void PrintLeft(std::FILE* f, std::uint8_t riders, int round, int tick) {
  std::fprintf(f, "left: riders %s round %d tick %d\n", RiderList(riders).c_str(), round, tick);
}

Result RunHost(ITransport& t, const TMatchSettings& s, std::uint8_t remote, std::uint32_t delay,
               std::function<void(int)> at_point, std::function<void()> at_round_over,
               const Platform& platform) {
  constexpr int kW = 160, kH = 120;
  TArena arena(kW, kH);
  vortelle::testing::FakeRaster raster;
  TPlayLabels labels(arena, platform.draws_labels ? &raster : nullptr);
  TControlBoard board;
  TWelcome w;
  // The cast assigns only the TMatchStart part of the welcome; its other fields keep their
  // defaults.
  static_cast<record::TMatchStart&>(w) = record::TakeStart(s, 5000, "", arena, labels, board);
  THostLink link(t, remote, w);
  link.SetLimits(platform.limits);
  link.FixDelay(delay);
  Result res;
  if (!link.Gather(20000, {})) {
    res.ended = "nobody came";
    return res;
  }
  Trace trace;
  // With no riders the pilot returns before it draws a number, so seed 1 goes unused and keys
  // pressed on this machine come from the hooks.
  PilotHost sim(trace.File(), board, 0, 1);
  TLockstepHost lock(sim, arena, labels, board, link, 0, true);
  if (platform.wait_events) lock.SetWaitEvents([&] { return platform.wait_events(board); });
  record::TRecordingHost recorder(lock, arena, labels, board, {});
  // A window tells both of a resize.
  Window window{arena, labels, [&](int width, int height) {
                  lock.NoteResize(width, height);
                  recorder.NoteResize(width, height);
                }};
  sim.at_point = [&, at_point = std::move(at_point)](int point) {
    if (at_point) at_point(point);
    if (platform.at_point) platform.at_point(point, window);
  };
  sim.at_round_over = std::move(at_round_over);
  sim.at_sleep = platform.at_sleep;
  lock.SetDelay(link.Delay());
  lock.SetOnTakeOver([&](std::uint8_t r, int round, int tick) { PrintLeft(trace.File(), r, round, tick); });
  recorder.Begin(s, 5000, platform.draws_labels ? "fake" : "");
  TMatch match(recorder, arena, labels, board, s);
  // The match needs the recorder and the recorder needs the lock, so the lock can learn of the
  // match only now, and must before Run.
  lock.SetMatch(&match);
  match.Run();
  // Taken before Linger, so that the time spent waiting there does not count as play.
  res.over = std::chrono::steady_clock::now();
  link.MatchOver();
  link.Linger(3000);
  res.lines = trace.Lines();
  res.ended = link.Ended();
  res.counters = link.Counters();
  res.replay = recorder.Finish();
  res.events = sim.events;
  KeepEnd(res, arena, labels);
  return res;
}

Result RunJoiner(ITransport& t, int host, const THello& hello, std::uint64_t seed,
                 std::function<void(int)> at_point, int pause_at, int resume_at,
                 const Platform& platform) {
  TJoinLink link(t, host);
  link.SetLimits(platform.limits);
  Result res;
  std::string error;
  const std::optional<TWelcome> w = link.Join(hello, 20000, error);
  if (!w) {
    res.ended = error;
    return res;
  }
  TArena arena(w->Client.Width, w->Client.Height);
  vortelle::testing::FakeRaster raster;
  TPlayLabels labels(arena, platform.draws_labels ? &raster : nullptr);
  TControlBoard board = w->Board;
  Trace trace;
  PilotHost sim(trace.File(), board, w->Riders, seed);
  // note_resize is empty here; a platform hook that also runs on joiners must test it, as calling
  // an empty std::function throws std::bad_function_call.
  Window window{arena, labels, {}};
  sim.at_point = [&, at_point = std::move(at_point)](int point) {
    if (at_point) at_point(point);
    if (platform.at_point) platform.at_point(point, window);
  };
  sim.at_sleep = platform.at_sleep;
  sim.pause_at = pause_at;
  sim.resume_at = resume_at;
  TLockstepHost lock(sim, arena, labels, board, link, w->Riders, false);
  if (platform.wait_events) lock.SetWaitEvents([&] { return platform.wait_events(board); });
  lock.SetDelay(w->Delay);
  lock.SetOnTakeOver([&](std::uint8_t r, int round, int tick) { PrintLeft(trace.File(), r, round, tick); });
  TMatch match(lock, arena, labels, board, w->Settings);
  lock.SetMatch(&match);
  match.Run();
  res.over = std::chrono::steady_clock::now();
  link.Finish();
  res.lines = trace.Lines();
  res.ended = link.Ended();
  res.host_left = link.HostLeft();
  res.counters = link.Counters();
  res.events = sim.events;
  KeepEnd(res, arena, labels);
  return res;
}

std::vector<std::string> ReplayLines(const record::TReplay& replay, ITextRaster* raster) {
  Trace trace;
  const sim::TReplayRun run = sim::RunReplay(replay, trace.File(), raster);
  EXPECT_EQ(run.Divergence, "");
  return trace.Lines();
}

std::vector<std::string> RoundsOnly(std::vector<std::string> lines) {
  // Only a match at the very start counts: "round 2 ..." stays, while "left: riders 2 round 1 tick
  // 5" goes although it contains the word.
  std::erase_if(lines, [](const std::string& l) { return l.rfind("round ", 0) != 0; });
  return lines;
}

THello Hello(std::uint8_t take, bool watch) {
  THello h;
  h.Version = record::ProgramVersion();
  h.Take = take;
  h.Watch = watch;
  return h;
}

LateWatch WatchLate(TMemoryNet& net, TMemoryNet::TEndpoint& host_end, ITransport& host_transport,
                    int late_at, int rounds) {
  auto& player = net.Add();
  auto& late = net.Add();
  net.Connect(host_end, player);
  LateWatch m;
  m.spectator = late.Id();
  std::thread spectator;
  std::thread h([&] {
    m.host = RunHost(host_transport, Settings(3, "hcc", rounds), 0x1, 2, [&](int point) {
      // Points count up by one from 0, so this lets the rest run at most once and a single
      // spectator thread is started, from the host's thread.
      if (point != late_at) return;
      net.Connect(host_end, late);
      spectator = std::thread([&] { m.watched = RunJoiner(late, host_end.Id(), Hello(0, true), 0); });
    });
  });
  std::thread p([&] { m.played = RunJoiner(player, host_end.Id(), Hello(0x1), 3); });
  h.join();
  p.join();
  // Joining h first makes the host thread's write to spectator visible here. It is not joinable if
  // the match ended before point late_at, and came must be read before join clears it.
  m.came = spectator.joinable();
  if (m.came) spectator.join();
  return m;
}

}  // namespace vortelle::net
