// Lockstep matches between threads over the in-memory network: the same rounds on every machine
// and in the host's replay, with a bad network, with machines that vanish, and with datagrams
// that are damaged or out of place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <thread>

#include "engine/players.h"
#include "net/links.h"
#include "net/lockstep.h"
#include "net/memory_transport.h"
#include "record/hosts.h"
#include "sim/sim_host.h"
#include "sim/sim_run.h"

namespace vortelle::net {
namespace {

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
};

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
               std::function<void(int)> at_point = {}, std::function<void()> at_round_over = {}) {
  constexpr int kW = 160, kH = 120;
  TArena arena(kW, kH);
  TPlayLabels labels(arena, nullptr);
  TControlBoard board;
  TWelcome w;
  w.Version = record::ProgramVersion();
  w.Settings = s;
  w.StartTime = 5000;
  w.Width = kW;
  w.Height = kH;
  w.Board = board;
  for (int i = 0; i < kPlayLabelCount; ++i) w.Labels[std::size_t(i)] = labels.Get(TPlayLabel(i));
  THostLink link(t, remote, w);
  link.FixDelay(delay);
  Result res;
  if (!link.Gather(20000, {})) {
    res.ended = "nobody came";
    return res;
  }
  Trace trace;
  PilotHost sim(trace.File(), board, 0, 1);
  sim.at_point = std::move(at_point);
  sim.at_round_over = std::move(at_round_over);
  TLockstepHost lock(sim, arena, labels, board, link, 0, true);
  lock.SetDelay(link.Delay());
  lock.SetOnTakeOver([&](std::uint8_t r, int round, int tick) { PrintLeft(trace.File(), r, round, tick); });
  record::TRecordingHost recorder(lock, arena, labels, board, {});
  recorder.Begin(s, 5000, "");
  TMatch match(recorder, arena, labels, board, s);
  lock.SetMatch(&match);
  match.Run();
  link.MatchOver();
  link.Linger(3000);
  res.lines = trace.Lines();
  res.ended = link.Ended();
  res.counters = link.Counters();
  res.replay = recorder.Finish();
  return res;
}

Result RunJoiner(ITransport& t, int host, const THello& hello, std::uint64_t seed,
                 std::function<void(int)> at_point = {}, int pause_at = -1, int resume_at = -1) {
  TJoinLink link(t, host);
  Result res;
  std::string error;
  const std::optional<TWelcome> w = link.Join(hello, 20000, error);
  if (!w) {
    res.ended = error;
    return res;
  }
  TArena arena(w->Width, w->Height);
  TPlayLabels labels(arena, nullptr);
  TControlBoard board = w->Board;
  Trace trace;
  PilotHost sim(trace.File(), board, w->Riders, seed);
  sim.at_point = std::move(at_point);
  sim.pause_at = pause_at;
  sim.resume_at = resume_at;
  TLockstepHost lock(sim, arena, labels, board, link, w->Riders, false);
  lock.SetDelay(w->Delay);
  lock.SetOnTakeOver([&](std::uint8_t r, int round, int tick) { PrintLeft(trace.File(), r, round, tick); });
  TMatch match(lock, arena, labels, board, w->Settings);
  lock.SetMatch(&match);
  match.Run();
  link.Finish();
  res.lines = trace.Lines();
  res.ended = link.Ended();
  res.host_left = link.HostLeft();
  res.counters = link.Counters();
  return res;
}

std::vector<std::string> ReplayLines(const record::TReplay& replay) {
  Trace trace;
  const sim::TReplayRun run = sim::RunReplay(replay, trace.File(), nullptr);
  EXPECT_EQ(run.Divergence, "");
  return trace.Lines();
}

std::vector<std::string> RoundsOnly(std::vector<std::string> lines) {
  std::erase_if(lines, [](const std::string& l) { return l.rfind("round ", 0) != 0; });
  return lines;
}

THello Hello(std::uint8_t take, bool watch = false) {
  THello h;
  h.Version = record::ProgramVersion();
  h.Take = take;
  h.Watch = watch;
  return h;
}

struct JoinerSpec {
  std::uint8_t take;
  bool watch;
  std::uint64_t seed;
};

struct NetCase {
  const char* name;
  int players;
  const char* kinds;
  std::uint8_t remote;
  std::vector<JoinerSpec> joiners;
  TImpairment impairment;  // on every machine's receiving side
};

void PrintTo(const NetCase& c, std::ostream* os) { *os << c.name; }

class LockstepMatch : public ::testing::TestWithParam<NetCase> {};

TEST_P(LockstepMatch, EveryMachinePlaysTheHostsMatchAndTheReplayPlaysItToo) {
  const NetCase& c = GetParam();
  TMemoryNet net;
  auto& host_end = net.Add(c.impairment, 1);
  std::vector<TMemoryNet::TEndpoint*> ends;
  for (std::size_t i = 0; i < c.joiners.size(); ++i) {
    ends.push_back(&net.Add(c.impairment, 100 + i));
    net.Connect(host_end, *ends.back());
  }
  Result host;
  std::vector<Result> joiners(c.joiners.size());
  std::thread h([&] { host = RunHost(host_end, Settings(c.players, c.kinds, 2), c.remote, 2); });
  std::vector<std::thread> js;
  for (std::size_t i = 0; i < c.joiners.size(); ++i)
    js.emplace_back([&, i] {
      joiners[i] = RunJoiner(*ends[i], host_end.Id(), Hello(c.joiners[i].take, c.joiners[i].watch),
                             c.joiners[i].seed);
    });
  h.join();
  for (std::thread& j : js) j.join();

  EXPECT_EQ(host.ended, "");
  ASSERT_EQ(RoundsOnly(host.lines).size(), 2u);
  for (const Result& j : joiners) {
    EXPECT_EQ(j.ended, "");
    EXPECT_EQ(j.lines, host.lines);
  }
  EXPECT_EQ(ReplayLines(host.replay), host.lines);
  if (c.impairment.Dup > 0.0) {
    // Duplicates really arrived, and were seen for what they are.
    std::uint64_t dropped = host.counters.OutOfPlace;
    for (const Result& j : joiners) dropped += j.counters.OutOfPlace;
    EXPECT_GT(dropped, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Memory, LockstepMatch,
    ::testing::Values(
        NetCase{"one_joiner", 2, "hc", 0x1, {{0x1, false, 3}}, {}},
        NetCase{"three_joiners_and_a_spectator", 4, "hhhh", 0xE,
                {{0x2, false, 4}, {0x4, false, 5}, {0x8, false, 6}, {0, true, 0}}, {}},
        NetCase{"two_riders_on_one_machine", 4, "chhc", 0x6, {{0x6, false, 7}}, {}},
        NetCase{"bad_network", 3, "hch", 0x5, {{0x1, false, 8}, {0x4, false, 9}},
                TImpairment{0.1, 0.05, 3, 2}},
        NetCase{"duplicates_only", 2, "ch", 0x2, {{0x2, false, 10}}, TImpairment{0.0, 0.3, 0, 0}}),
    [](const ::testing::TestParamInfo<NetCase>& i) { return std::string(i.param.name); });

TEST(LockstepFaults, ARiderWhoseMachineVanishesIsSteeredByTheComputerOnEveryMachine) {
  TMemoryNet net;
  auto& host_end = net.Add();
  auto& victim_end = net.Add();
  auto& other_end = net.Add();
  net.Connect(host_end, victim_end);
  net.Connect(host_end, other_end);
  Result host, victim, other;
  std::thread h([&] { host = RunHost(host_end, Settings(3, "hhc", 2), 0x3, 2); });
  std::thread v([&] {
    victim = RunJoiner(victim_end, host_end.Id(), Hello(0x1), 1, [&](int point) {
      if (point == 40) net.Kill(victim_end);
    });
  });
  std::thread o([&] { other = RunJoiner(other_end, host_end.Id(), Hello(0x2), 2); });
  h.join();
  v.join();
  o.join();

  EXPECT_EQ(host.ended, "");
  ASSERT_FALSE(host.lines.empty());
  // The host saw rider 1 go silent after the victim's 40th message point and took it over,
  // once, and the other joiner was told at the same tick.
  const auto left = std::find_if(host.lines.begin(), host.lines.end(),
                                 [](const std::string& l) { return l.rfind("left: ", 0) == 0; });
  ASSERT_NE(left, host.lines.end());
  EXPECT_EQ(left->rfind("left: riders 1 round ", 0), 0u) << *left;
  EXPECT_EQ(RoundsOnly(host.lines).size() + 1, host.lines.size());
  EXPECT_EQ(RoundsOnly(host.lines).size(), 2u);
  EXPECT_EQ(other.lines, host.lines);
  EXPECT_EQ(ReplayLines(host.replay), RoundsOnly(host.lines));
  // The victim heard nothing more and gave up on its own.
  EXPECT_TRUE(victim.host_left);
}

TEST(LockstepFaults, TheHostVanishingEndsTheMatchOnEveryJoiner) {
  TMemoryNet net;
  auto& host_end = net.Add();
  auto& a = net.Add();
  auto& b = net.Add();
  net.Connect(host_end, a);
  net.Connect(host_end, b);
  Result ra, rb;
  std::thread h([&] {
    RunHost(host_end, Settings(2, "hh", 3), 0x3, 2, [&](int point) {
      if (point == 10) net.Kill(host_end);
    });
  });
  std::thread ja([&] { ra = RunJoiner(a, host_end.Id(), Hello(0x1), 1); });
  std::thread jb([&] { rb = RunJoiner(b, host_end.Id(), Hello(0x2), 2); });
  h.join();
  ja.join();
  jb.join();
  for (const Result* r : {&ra, &rb}) {
    EXPECT_TRUE(r->host_left);
    EXPECT_EQ(r->ended, "The host left the match");
  }
}

TEST(LockstepFaults, AJoinerOfAnotherVersionOrAskingForTakenRidersIsRefused) {
  struct Case {
    THello hello;
    const char* says;
  };
  THello other_version = Hello(0x2);
  other_version.Version = "0.0-elsewhere";
  const std::vector<Case> cases = {
      {other_version, "Cannot join: a different version of Vortelle (this one is "},
      {Hello(0x1), "Cannot join: riders 1 are not free in this game"},  // rider 1 is the host's
      {Hello(0x6), "Cannot join: riders 2,3 are not free in this game"},
  };
  for (const Case& c : cases) {
    TMemoryNet net;
    auto& host_end = net.Add();
    auto& bad = net.Add();
    auto& good = net.Add();
    net.Connect(host_end, bad);
    Result host, refused, joined;
    std::thread h([&] { host = RunHost(host_end, Settings(2, "ch", 1), 0x2, 2); });
    refused = RunJoiner(bad, host_end.Id(), c.hello, 1);
    EXPECT_EQ(refused.ended.rfind(c.says, 0), 0u) << refused.ended;
    EXPECT_TRUE(refused.lines.empty());
    // The game is still open to a machine that fits.
    net.Connect(host_end, good);
    joined = RunJoiner(good, host_end.Id(), Hello(0x2), 2);
    h.join();
    EXPECT_EQ(joined.ended, "");
    EXPECT_EQ(joined.lines, host.lines);
    EXPECT_FALSE(host.lines.empty());
  }
}

TEST(LockstepFaults, DamagedAndOutOfPlaceMessagesAreDroppedCountedAndChangeNothing) {
  std::vector<std::string> clean_lines;
  for (int run = 0; run < 2; ++run) {
    TMemoryNet net;
    auto& host_end = net.Add();
    auto& j = net.Add();
    net.Connect(host_end, j);
    Result host, joiner;
    const bool hostile = run == 1;
    std::thread h([&] {
      host = RunHost(host_end, Settings(3, "hhc", 2), 0x2, 2, [&](int point) {
        if (!hostile || point % 50 != 7) return;
        TNetRandom g{std::uint64_t(point)};
        std::string junk(std::size_t(g.Below(64)), '\0');
        for (char& ch : junk) ch = char(g.Next());
        // At the host, as if from the joiner: junk, a second hello, inputs that do not follow on,
        // a hash of a round not played; at the joiner: a bundle again, a welcome again, junk.
        net.Inject(host_end, j.Id(), junk);
        net.Inject(host_end, j.Id(), Encode(Hello(0x2)));
        net.Inject(host_end, j.Id(), Encode(TInput{0, 1, {{1, {record::TBoardField::Direct1, 'j'}}}}));
        net.Inject(host_end, j.Id(), Encode(THash{THashKind::Round, 999, 1}));
        TBundle again;
        again.Point = std::uint32_t(point > 3 ? point - 3 : 0);
        net.Inject(j, host_end.Id(), Encode(again));
        net.Inject(j, host_end.Id(), Encode(TWelcome{}));
        net.Inject(j, host_end.Id(), junk + "VN");
      });
    });
    std::thread jt([&] { joiner = RunJoiner(j, host_end.Id(), Hello(0x2), 9); });
    h.join();
    jt.join();
    EXPECT_EQ(host.ended, "");
    EXPECT_EQ(joiner.ended, "");
    EXPECT_EQ(joiner.lines, host.lines);
    if (!hostile) {
      clean_lines = host.lines;
      EXPECT_EQ(host.counters.OutOfPlace + host.counters.Undecodable, 0u);
      continue;
    }
    EXPECT_EQ(host.lines, clean_lines);
    EXPECT_GT(host.counters.Undecodable, 0u);
    EXPECT_GT(host.counters.OutOfPlace, 0u);
    EXPECT_GT(joiner.counters.Undecodable, 0u);
    EXPECT_GT(joiner.counters.OutOfPlace, 0u);
  }
  EXPECT_FALSE(clean_lines.empty());
}

TEST(LockstepFaults, AHashThatDiffersStopsTheMatchOnEveryMachine) {
  TMemoryNet net;
  auto& host_end = net.Add();
  auto& j = net.Add();
  net.Connect(host_end, j);
  Result host, joiner;
  std::thread h([&] {
    host = RunHost(host_end, Settings(2, "ch", 3), 0x2, 2, {}, [&] {
      // A hash of round 1 that cannot be the host's, as if the joiner's arena had gone its way.
      net.Inject(host_end, j.Id(), Encode(THash{THashKind::Round, 0, 0x1234}));
    });
  });
  std::thread jt([&] { joiner = RunJoiner(j, host_end.Id(), Hello(0x2), 4); });
  h.join();
  jt.join();
  EXPECT_EQ(host.ended.rfind("Out of step with the host in round 1, tick ", 0), 0u) << host.ended;
  EXPECT_EQ(joiner.ended, host.ended);
}

}  // namespace
}  // namespace vortelle::net

namespace vortelle::net {
namespace {

TEST(LockstepSpectators, ASpectatorWhoComesLateGetsTheMatchSoFarAndSeesTheSameRounds) {
  TMemoryNet net;
  auto& host_end = net.Add();
  auto& player = net.Add();
  auto& late = net.Add();
  net.Connect(host_end, player);
  Result host, played, watched;
  std::thread spectator;
  std::thread h([&] {
    host = RunHost(host_end, Settings(3, "hcc", 2), 0x1, 2, [&](int point) {
      if (point != 60) return;
      net.Connect(host_end, late);
      spectator = std::thread([&] { watched = RunJoiner(late, host_end.Id(), Hello(0, true), 0); });
    });
  });
  std::thread p([&] { played = RunJoiner(player, host_end.Id(), Hello(0x1), 3); });
  h.join();
  p.join();
  ASSERT_TRUE(spectator.joinable());
  spectator.join();
  ASSERT_EQ(RoundsOnly(host.lines).size(), 2u);
  EXPECT_EQ(played.lines, host.lines);
  EXPECT_EQ(watched.ended, "");
  EXPECT_EQ(watched.lines, host.lines);
}

}  // namespace
}  // namespace vortelle::net

namespace vortelle::net {
namespace {

TEST(LockstepPause, POnAJoinerPausesEveryMachineAndAKeyOnAnotherResumesIt) {
  TMemoryNet net;
  auto& host_end = net.Add();
  auto& a = net.Add();
  auto& b = net.Add();
  net.Connect(host_end, a);
  net.Connect(host_end, b);
  Result host, ra, rb;
  std::thread h([&] { host = RunHost(host_end, Settings(3, "hhc", 2), 0x3, 2); });
  // a presses P at its 30th message point; b presses a key at its 60th, while paused.
  std::thread ja([&] { ra = RunJoiner(a, host_end.Id(), Hello(0x1), 1, {}, 30, -1); });
  std::thread jb([&] { rb = RunJoiner(b, host_end.Id(), Hello(0x2), 2, {}, -1, 60); });
  h.join();
  ja.join();
  jb.join();
  EXPECT_EQ(host.ended, "");
  ASSERT_EQ(RoundsOnly(host.lines).size(), 2u);
  EXPECT_EQ(ra.lines, host.lines);
  EXPECT_EQ(rb.lines, host.lines);
  EXPECT_EQ(ReplayLines(host.replay), host.lines);
  // The pause and its end went through the stream, in that order.
  std::string pause_values;
  for (const record::TBoardChange& c : host.replay.BoardChanges)
    if (c.Field == record::TBoardField::Pause) pause_values += char(c.Value);
  EXPECT_EQ(pause_values, "po");
}

}  // namespace
}  // namespace vortelle::net
