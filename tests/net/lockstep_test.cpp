// Lockstep matches between threads over the in-memory network: the same rounds on every machine
// and in the host's replay, with a bad network, with machines that vanish, with datagrams that
// are damaged or out of place, with the host's window resized and relabelled mid-round and with
// long waits; and the gathering of machines before a match.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>
#include <tuple>

#include "engine/players.h"
#include "machines.h"
#include "net/links.h"
#include "net/lockstep.h"
#include "net/memory_transport.h"
#include "record/hosts.h"
#include "sim/sim_host.h"
#include "sim/sim_run.h"
#include "support/scripted_host.h"

namespace vortelle::net {
namespace {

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
  // Every machine's platform heard of the same happenings (its sounds play them).
  EXPECT_FALSE(host.events.empty());
  for (const Result& j : joiners) {
    EXPECT_EQ(j.ended, "");
    EXPECT_EQ(j.lines, host.lines);
    EXPECT_EQ(j.events, host.events);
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
  const LateWatch m = WatchLate(net, host_end, host_end, 60, 2);
  ASSERT_TRUE(m.came);
  ASSERT_EQ(RoundsOnly(m.host.lines).size(), 2u);
  EXPECT_EQ(m.played.lines, m.host.lines);
  EXPECT_EQ(m.watched.ended, "");
  EXPECT_EQ(m.watched.lines, m.host.lines);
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

namespace vortelle::net {
namespace {

// A machine's transport over the in-memory network, with names for the machines and a clock
// that the test may move on (the machines of a test share it).
class TestTransport : public ITransport {
 public:
  explicit TestTransport(TMemoryNet::TEndpoint& end, const std::atomic<std::int64_t>* ahead = nullptr)
      : end_(end), ahead_(ahead) {}
  void Send(int peer, std::string_view bytes) override { end_.Send(peer, bytes); }
  bool Poll(TNetEvent& event, int timeout_ms) override {
    const bool got = end_.Poll(event, timeout_ms);
    ++polls_;
    return got;
  }
  void Disconnect(int peer) override { end_.Disconnect(peer); }
  std::int64_t NowMs() override { return end_.NowMs() + (ahead_ != nullptr ? ahead_->load() : 0); }
  std::string PeerName(int peer) const override { return "machine " + std::to_string(peer); }
  std::uint64_t BytesSent() const override { return end_.BytesSent(); }
  std::uint64_t BytesReceived() const override { return end_.BytesReceived(); }
  // Polls finished so far.
  std::uint64_t Polls() const { return polls_.load(); }

 private:
  TMemoryNet::TEndpoint& end_;
  const std::atomic<std::int64_t>* ahead_;
  std::atomic<std::uint64_t> polls_{0};
};

TEST(LockstepLayout, TheHostWindowsSizesAndLabelsActAtTheSamePointOnEveryMachine) {
  using L = TPlayLabel;
  struct Case {
    const char* name;
    std::function<void(int point, Window&)> host_window;
    record::TSize end_size;     // the host's arena at the end
    const char* label2_caption;  // and its label 2
  };
  // Told one by one, as a window manager may resize several times between two looks at the
  // queue: the shrink loses the right and bottom of the frame, which the grow does not bring back.
  const auto told = [](Window& w, std::initializer_list<record::TSize> sizes) {
    for (const record::TSize& s : sizes) {
      w.arena.Resize(s.Width, s.Height);
      w.note_resize(s.Width, s.Height);
    }
  };
  // The window lays the labels out again, into the riders' way.
  const auto relabel = [](Window& w) {
    w.labels.SetLeft(L::Label2, 40);
    w.labels.SetTop(L::Label2, 60);
    w.labels.SetCaption(L::Label2, "Two");
    w.labels.SetColor(L::Label2, clYellow);
    w.labels.SetLeft(L::ScoreP2Lbl, 90);
  };
  const std::vector<Case> cases = {
      {"sizes_told_in_turn_then_another_at_the_next_point",
       [&](int point, Window& w) {
         if (point == 30) {
           told(w, {{150, 112}, {120, 100}, {176, 132}});
           relabel(w);
         }
         if (point == 31) told(w, {{180, 134}});
       },
       {180, 134}, "Two"},
      {"a_size_not_told_travels_as_the_last_one",
       [](int point, Window& w) {
         if (point == 30) w.arena.Resize(190, 140);
       },
       {190, 140}, nullptr},
      {"labels_alone",
       [&](int point, Window& w) {
         if (point == 30) relabel(w);
         if (point == 90) w.labels.SetCaption(L::Label2, "Rider 2");
       },
       {160, 120}, "Rider 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMemoryNet net;
    auto& host_end = net.Add();
    auto& player = net.Add();
    auto& watcher = net.Add();
    net.Connect(host_end, player);
    net.Connect(host_end, watcher);
    Platform host_window;
    host_window.at_point = c.host_window;
    host_window.draws_labels = true;
    Platform joiner_window;
    joiner_window.draws_labels = true;
    Result host, played, watched;
    std::thread h([&] {
      host = RunHost(host_end, Settings(3, "chc", 2), 0x2, 2, {}, {}, host_window);
    });
    std::thread p([&] {
      played = RunJoiner(player, host_end.Id(), Hello(0x2), 5, {}, -1, -1, joiner_window);
    });
    std::thread s([&] {
      watched = RunJoiner(watcher, host_end.Id(), Hello(0, true), 0, {}, -1, -1, joiner_window);
    });
    h.join();
    p.join();
    s.join();

    // The arena hashes compared every round found nothing.
    EXPECT_EQ(host.ended, "");
    EXPECT_EQ(RoundsOnly(host.lines).size(), 2u);
    EXPECT_EQ(host.width, c.end_size.Width);
    EXPECT_EQ(host.height, c.end_size.Height);
    if (c.label2_caption != nullptr) {
      EXPECT_EQ(host.labels[std::size_t(L::Label2)].Caption, c.label2_caption);
    }
    vortelle::testing::FakeRaster raster;
    EXPECT_EQ(ReplayLines(host.replay, &raster), host.lines);
    for (const Result* j : {&played, &watched}) {
      EXPECT_EQ(j->ended, "");
      EXPECT_EQ(j->lines, host.lines);
      EXPECT_EQ(j->width, host.width);
      EXPECT_EQ(j->height, host.height);
      for (int i = 0; i < kPlayLabelCount; ++i)
        EXPECT_TRUE(record::SameLabel(j->labels[std::size_t(i)], host.labels[std::size_t(i)]))
            << "label " << i << ": \"" << j->labels[std::size_t(i)].Caption << "\" at "
            << j->labels[std::size_t(i)].Left << "," << j->labels[std::size_t(i)].Top << ", the host's \""
            << host.labels[std::size_t(i)].Caption << "\" at " << host.labels[std::size_t(i)].Left << ","
            << host.labels[std::size_t(i)].Top;
    }
  }
}

// One machine waits out round 1's banner while the other waits for its next word. The banner's
// wait is as long as the silence that counts as gone, and each of its slices here takes 10 ms
// more than asked, as a busy machine's would: only what the waiting machine says between the
// slices keeps it in the match. The shared clock moves on with the slices, and the other machine
// looks at it between them.
TEST(LockstepWaits, AMachineWaitingOutTheBannerIsNotTakenForGone) {
  for (const bool host_waits : {true, false}) {
    SCOPED_TRACE(host_waits ? "the host waits" : "the joiner waits");
    TMemoryNet net;
    std::atomic<std::int64_t> ahead{0};
    auto& host_mem = net.Add();
    auto& join_mem = net.Add();
    net.Connect(host_mem, join_mem);
    TestTransport host_end(host_mem, &ahead), join_end(join_mem, &ahead);
    const TestTransport& other = host_waits ? join_end : host_end;
    int point_now = -1;
    Platform waiter;
    waiter.at_point = [&](int point, Window&) { point_now = point; };
    waiter.at_sleep = [&](int ms) {
      if (point_now != 0) return;  // round 1's banner comes after message point 0
      ahead += ms + 10;
      const std::uint64_t polls = other.Polls();
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
      while (other.Polls() < polls + 2 && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    };
    Result host, joiner;
    std::thread h([&] {
      host = RunHost(host_end, Settings(2, "hc", 1), 0x1, 2, {}, {}, host_waits ? waiter : Platform{});
    });
    std::thread j([&] {
      joiner = RunJoiner(join_end, host_mem.Id(), Hello(0x1), 3, {}, -1, -1,
                         host_waits ? Platform{} : waiter);
    });
    h.join();
    j.join();
    EXPECT_GT(ahead.load(), kSilenceMs);  // the wait was long enough to matter
    EXPECT_EQ(host.ended, "");
    EXPECT_EQ(joiner.ended, "");
    EXPECT_FALSE(joiner.host_left);
    // No "left:" line: rider 1 stayed the joiner's.
    EXPECT_EQ(RoundsOnly(host.lines).size(), 1u);
    EXPECT_EQ(host.lines, RoundsOnly(host.lines));
    EXPECT_EQ(joiner.lines, host.lines);
  }
}

// Before the match, as the host's window polls from its event loop: machines take riders, the
// host changes which riders are remote, and the match begins.
TEST(LockstepGathering, RidersAreHeldTakenBackAndWelcomedAsTheHostDecides) {
  TMemoryNet net;
  auto& host_mem = net.Add();
  TestTransport host_end(host_mem);
  TWelcome w;
  w.Version = record::ProgramVersion();
  w.Settings = Settings(4, "chhh", 1);
  w.Client.Width = 160;
  w.Client.Height = 120;
  THostLink link(host_end, 0xE, w);
  std::vector<std::string> log;
  const auto note = [&](const std::string& line) { log.push_back(line); };

  struct Machine {
    explicit Machine(TMemoryNet::TEndpoint& e, int host) : end(e), t(e), link(t, host) {}
    TMemoryNet::TEndpoint& end;
    TestTransport t;
    TJoinLink link;
  };
  std::vector<std::unique_ptr<Machine>> machines;
  const auto join = [&](std::uint8_t take, bool watch = false) -> Machine& {
    auto& e = net.Add();
    net.Connect(host_mem, e);
    machines.push_back(std::make_unique<Machine>(e, host_mem.Id()));
    machines.back()->link.Ask(Hello(take, watch));
    return *machines.back();
  };
  // Every machine answers what came (the host's ping among it) and the host looks again.
  const auto trade = [&] {
    for (int i = 0; i < 3; ++i) {
      link.Poll(note);
      for (auto& m : machines) m->link.Answered(0);
    }
    return link.Poll(note);
  };
  using View = std::vector<std::tuple<std::string, int, bool>>;
  const auto seen = [&] {
    View v;
    for (const THostLink::TMachineView& m : link.Machines()) v.emplace_back(m.Name, m.Riders, m.Watch);
    return v;
  };
  const auto name = [](const Machine& m) { return "machine " + std::to_string(m.end.Id()); };

  EXPECT_FALSE(link.Poll(note));
  EXPECT_EQ(link.Missing(), 0xE);

  Machine& a = join(0x2);
  Machine& watcher = join(0, true);
  EXPECT_FALSE(trade());
  EXPECT_EQ(link.Missing(), 0xC);
  Machine& b = join(0xC);
  // Held, but the round trip to b is not known yet.
  EXPECT_FALSE(link.Poll(note));
  EXPECT_EQ(link.Missing(), 0);
  EXPECT_TRUE(trade());
  EXPECT_EQ(seen(), (View{{name(a), 0x2, false}, {name(watcher), 0, true}, {name(b), 0xC, false}}));

  // Rider 2 is steered on the host now: a is let go with the reason.
  link.SetRemote(0xC);
  std::string error;
  ASSERT_TRUE(a.link.Answered(0));
  EXPECT_FALSE(a.link.Welcome(error));
  EXPECT_EQ(error, "The host now steers riders 2 another way");
  EXPECT_EQ(link.Missing(), 0);
  EXPECT_TRUE(trade());
  EXPECT_EQ(seen(), (View{{name(watcher), 0, true}, {name(b), 0xC, false}}));

  // Rider 3 is no longer remote but rider 1 is: b goes, and frees rider 4 too.
  link.SetRemote(0x9);
  ASSERT_TRUE(b.link.Answered(0));
  EXPECT_FALSE(b.link.Welcome(error));
  EXPECT_EQ(error, "The host now steers riders 3 another way");
  EXPECT_EQ(link.Missing(), 0x9);
  EXPECT_FALSE(trade());
  EXPECT_EQ(seen(), (View{{name(watcher), 0, true}}));

  Machine& c = join(0);  // the first free rider
  Machine& d = join(0x8);
  EXPECT_TRUE(trade());
  EXPECT_EQ(link.Missing(), 0);
  EXPECT_EQ(seen(), (View{{name(watcher), 0, true}, {name(c), 0x1, false}, {name(d), 0x8, false}}));

  EXPECT_FALSE(link.Begun());
  link.Begin();
  EXPECT_TRUE(link.Begun());
  link.SetRemote(0xF);  // too late: the riders are fixed
  EXPECT_EQ(link.Remote(), 0x9);
  for (const auto& [m, riders] : {std::pair{&c, 0x1}, std::pair{&d, 0x8}, std::pair{&watcher, 0}}) {
    ASSERT_TRUE(m->link.Answered(0));
    const std::optional<TWelcome> got = m->link.Welcome(error);
    ASSERT_TRUE(got) << error;
    EXPECT_EQ(got->Riders, riders);
    EXPECT_EQ(got->Delay, link.Delay());
    EXPECT_EQ(got->Client.Width, 160);
  }
  Machine& late = join(0x1);
  link.Poll(note);
  ASSERT_TRUE(late.link.Answered(0));
  EXPECT_FALSE(late.link.Welcome(error));
  EXPECT_EQ(error, "Cannot join: the match has begun");
  EXPECT_EQ(log, (std::vector<std::string>{"joined: riders 2", "joined: a spectator", "joined: riders 3,4",
                                           "joined: riders 1", "joined: riders 4",
                                           "refused a machine: Cannot join: the match has begun"}));
}

}  // namespace
}  // namespace vortelle::net

namespace vortelle::net {
namespace {

// A machine's transport that notes when it first sent anything.
class SendNoting : public TestTransport {
 public:
  SendNoting(TMemoryNet::TEndpoint& end, std::atomic<bool>& sent) : TestTransport(end), sent_(sent) {}
  void Send(int peer, std::string_view bytes) override {
    TestTransport::Send(peer, bytes);
    sent_ = true;
  }

 private:
  std::atomic<bool>& sent_;
};

// A spectator steers nothing: whatever inputs its machine sends (a heading for a rider, the
// pause), the host drops them and counts them as out of place, and the match plays as if they
// had never come.
TEST(LockstepSpectators, ASpectatorsHeadingsAndPausesAreDroppedAndCounted) {
  TMemoryNet net;
  auto& host_end = net.Add();
  auto& player = net.Add();
  auto& watcher = net.Add();
  net.Connect(host_end, player);
  net.Connect(host_end, watcher);
  constexpr std::uint32_t kDelay = 2;
  std::uint32_t covered = kDelay - 1;  // what an honest machine's first input follows on
  int sent = 0;
  // The spectator's hello is in before the host gathers, so it is welcomed with the match.
  std::atomic<bool> said_hello{false};
  SendNoting watcher_end(watcher, said_hello);
  Result host, played, watched;
  std::thread w([&] { watched = RunJoiner(watcher_end, host_end.Id(), Hello(0, true), 0); });
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!said_hello && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(said_hello);
  std::thread h([&] {
    host = RunHost(host_end, Settings(3, "hhc", 2), 0x2, kDelay, [&](int point) {
      if (point != 6 && point != 10) return;
      // Well formed and following on, as from a machine that steers: rider 1's heading (the
      // host's own rider, steered by nobody here) and the pause a few points ahead, then the
      // pause's end (a match paused for good would hang this test instead of failing it).
      const std::uint32_t at = std::uint32_t(point) + 3;
      const bool first = point == 6;
      net.Inject(host_end, watcher.Id(),
                 Encode(TInput{covered, at,
                               {{at, {record::TBoardField::Direct1, std::uint8_t(first ? 'i' : 'k')}},
                                {at, {record::TBoardField::Pause, std::uint8_t(first ? 'p' : 'o')}}}}));
      covered = at;
      ++sent;
    });
  });
  std::thread p([&] { played = RunJoiner(player, host_end.Id(), Hello(0x2), 7); });
  h.join();
  p.join();
  w.join();

  ASSERT_EQ(sent, 2);
  EXPECT_EQ(host.ended, "");
  ASSERT_EQ(RoundsOnly(host.lines).size(), 2u);
  EXPECT_EQ(played.lines, host.lines);
  EXPECT_EQ(watched.ended, "");
  EXPECT_EQ(watched.lines, host.lines);
  EXPECT_EQ(host.counters.OutOfPlace, 2u);
  // Nothing of them reached the match: rider 1 was never turned and nobody paused.
  for (const record::TBoardChange& c : host.replay.BoardChanges) {
    EXPECT_NE(c.Field, record::TBoardField::Pause);
    EXPECT_NE(c.Field, record::TBoardField::Direct1);
  }
}

// A transport whose clock the test sets and whose machines the test plays, message by message.
class ScriptedTransport : public ITransport {
 public:
  std::int64_t now = 0;
  std::deque<TNetEvent> inbox;
  std::vector<std::pair<int, std::string>> sent;

  void Arrive(int peer, const TMessage& m) { inbox.push_back({TNetEventKind::Received, peer, Encode(m)}); }
  void Send(int peer, std::string_view bytes) override { sent.emplace_back(peer, std::string(bytes)); }
  bool Poll(TNetEvent& event, int) override {
    if (inbox.empty()) return false;
    event = std::move(inbox.front());
    inbox.pop_front();
    return true;
  }
  void Disconnect(int) override {}
  std::int64_t NowMs() override { return now; }
  std::uint64_t BytesSent() const override { return 0; }
  std::uint64_t BytesReceived() const override { return 0; }
};

// The input delay is one message point more than the slowest player's round trip takes in
// ticks of the match's pace (never under 1 ms a tick), and 1 to 30 points.
TEST(LockstepGathering, TheInputDelayFollowsTheRoundTripAndThePace) {
  struct Case {
    const char* name;
    int speed, ratio;       // a tick lasts ratio / speed ms
    std::vector<int> rtts;  // each player's round trip, ms
    std::uint32_t delay;
  };
  const Case cases[] = {
      {"no round trip", 60, 500, {0}, 1},
      {"just under a tick", 60, 500, {8}, 2},
      {"just over a tick", 60, 500, {9}, 3},
      {"five ticks exactly", 50, 500, {50}, 6},
      {"a little over five ticks", 50, 500, {51}, 7},
      {"the slowest player decides", 50, 500, {20, 45, 12}, 6},
      {"the largest delay exactly", 50, 500, {290}, 30},
      {"past the largest delay", 50, 500, {291}, 30},
      {"a very slow link", 60, 500, {60000}, 30},
      {"ticks shorter than a millisecond", 999, 100, {5}, 6},
      {"a speed ratio of 0", 60, 0, {3}, 4},
      {"a negative speed ratio", 60, -500, {3}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedTransport t;
    TWelcome w;
    w.Version = record::ProgramVersion();
    w.Settings = Settings(4, "hhhh", 1);
    w.Settings.Speed = c.speed;
    w.Settings.SpeedRatio = c.ratio;
    w.Client.Width = 160;
    w.Client.Height = 120;
    std::uint8_t remote = 0;
    for (std::size_t i = 0; i < c.rtts.size(); ++i) remote = std::uint8_t(remote | (2u << i));
    THostLink link(t, remote, w);
    // Every player connects and says hello at 0 ms; the host pings each at once.
    for (std::size_t i = 0; i < c.rtts.size(); ++i) {
      const int peer = int(i) + 1;
      t.inbox.push_back({TNetEventKind::Connected, peer, {}});
      t.Arrive(peer, Hello(std::uint8_t(2u << i)));
    }
    EXPECT_FALSE(link.Poll({}));
    // The answers come back in the order of their round trips.
    std::vector<std::size_t> order(c.rtts.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return c.rtts[a] < c.rtts[b]; });
    bool ready = false;
    for (std::size_t i : order) {
      t.now = c.rtts[i];
      t.Arrive(int(i) + 1, TBeat{});
      ready = link.Poll({});
    }
    ASSERT_TRUE(ready);
    link.Begin();
    EXPECT_EQ(link.Delay(), c.delay);
    // And every player is told it.
    int welcomed = 0;
    for (const auto& [peer, bytes] : t.sent) {
      const TDecoded d = Decode(bytes);
      ASSERT_TRUE(d.Message) << d.Error;
      if (const auto* welcome = std::get_if<TWelcome>(&*d.Message)) {
        EXPECT_EQ(welcome->Delay, c.delay) << "peer " << peer;
        ++welcomed;
      }
    }
    EXPECT_EQ(welcomed, int(c.rtts.size()));
  }
}

}  // namespace
}  // namespace vortelle::net

namespace vortelle::net {
namespace {

// The host's end of the network with one bundle changed on its way to the joiners.
class TamperedBundle : public ITransport {
 public:
  TamperedBundle(ITransport& inner, std::uint32_t point, std::function<void(TBundle&)> change)
      : inner_(inner), point_(point), change_(std::move(change)) {}
  void Send(int peer, std::string_view bytes) override {
    TDecoded d = Decode(bytes);
    TBundle* b = d.Message ? std::get_if<TBundle>(&*d.Message) : nullptr;
    if (b == nullptr || b->Point != point_) return inner_.Send(peer, bytes);
    change_(*b);
    inner_.Send(peer, Encode(*b));
  }
  void Flush() override { inner_.Flush(); }
  bool Poll(TNetEvent& event, int timeout_ms) override { return inner_.Poll(event, timeout_ms); }
  void Disconnect(int peer) override { inner_.Disconnect(peer); }
  std::int64_t NowMs() override { return inner_.NowMs(); }
  std::int64_t PeerHeardMs(int peer) override { return inner_.PeerHeardMs(peer); }
  std::uint64_t BytesSent() const override { return inner_.BytesSent(); }
  std::uint64_t BytesReceived() const override { return inner_.BytesReceived(); }

 private:
  ITransport& inner_;
  std::uint32_t point_;
  std::function<void(TBundle&)> change_;
};

struct StepFault {
  const char* name;
  std::function<void(TBundle&)> change;
};

// A joiner whose match asks a question the host's step does not answer there has gone its own
// way: it stops where it asked, and says so.
TEST(LockstepFaults, AJoinerAskingWhatTheHostsStepDoesNotAnswerIsOutOfStepWhereItAsked) {
  const StepFault faults[] = {
      {"an answer fewer", [](TBundle& b) { b.Answers.pop_back(); }},
      {"an answer of another question",
       [](TBundle& b) {
         b.Answers.back().Kind = b.Answers.back().Kind == record::TAnswerKind::PlayWidth
                                     ? record::TAnswerKind::CalendarSeconds
                                     : record::TAnswerKind::PlayWidth;
       }},
  };
  for (const StepFault& f : faults) {
    SCOPED_TRACE(f.name);
    TMemoryNet net;
    auto& host_end = net.Add();
    auto& j = net.Add();
    net.Connect(host_end, j);
    bool had_answers = false;
    TamperedBundle tampered(host_end, 30, [&](TBundle& b) {
      had_answers = !b.Answers.empty();
      if (had_answers) f.change(b);
    });
    Result host, joiner;
    std::thread h([&] { host = RunHost(tampered, Settings(2, "hh", 2), 0x2, 2); });
    std::thread jt([&] { joiner = RunJoiner(j, host_end.Id(), Hello(0x2), 4); });
    h.join();
    jt.join();
    ASSERT_TRUE(had_answers);
    // Point 30 ends round 1's tick 29; the questions before it are that tick's.
    EXPECT_EQ(joiner.ended, "Out of step with the host in round 1, tick 29");
  }
}

}  // namespace
}  // namespace vortelle::net
