// Machines that misbehave on purpose, written by hand against the in-memory network: each keeps
// to the protocol's form while doing what an honest machine never does, and the match must go
// on for everyone else.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "machines.h"
#include "net/links.h"
#include "net/memory_transport.h"
#include "net/messages.h"
#include "record/stream.h"

namespace vortelle::net {
namespace {

using Clock = std::chrono::steady_clock;

int ElapsedMs(Clock::time_point since) {
  return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// A machine whose every move the test decides: it keeps the link alive with beats (which also
// answer the host's round-trip ping) and hands each message that comes to `on`. It runs until
// the other side lets it go, `done` is set or `give_up_ms` passes, and then says goodbye.
struct HandMachine {
  HandMachine(TMemoryNet::TEndpoint& e, int o) : end(e), other(o) {}
  TMemoryNet::TEndpoint& end;
  int other;
  int give_up_ms = 8000;
  std::function<void(HandMachine&, const TMessage&)> on;
  std::atomic<bool> let_go{false};  // the other side disconnected it
  std::atomic<bool> done{false};

  void Send(const TMessage& m) { end.Send(other, Encode(m)); }
  void Run() {
    const auto start = Clock::now();
    auto last_beat = start;
    while (!done && ElapsedMs(start) < give_up_ms) {
      TNetEvent ev;
      if (end.Poll(ev, 5)) {
        if (ev.Kind == TNetEventKind::Disconnected) {
          let_go = true;
          return;
        }
        if (ev.Kind == TNetEventKind::Received) {
          TDecoded d = Decode(ev.Data);
          if (d.Message && on) on(*this, *d.Message);
        }
      }
      if (Clock::now() - last_beat > std::chrono::milliseconds(50)) {
        last_beat = Clock::now();
        Send(TBeat{});
      }
    }
    end.Disconnect(other);
  }
};

void StartJoining(HandMachine& m, std::uint8_t take, bool watch) { m.Send(Hello(take, watch)); }

// A host that welcomes a joiner properly and then sends nothing but beats.
void WelcomesThenBeats(HandMachine& m, const TMessage& msg) {
  if (const auto* hello = std::get_if<THello>(&msg)) {
    TWelcome w;
    w.Version = hello->Version;
    w.Riders = hello->Take;
    w.Settings = Settings(2, "hh", 1);
    w.Client.Width = 160;
    w.Client.Height = 120;
    m.Send(w);
  }
}

// ---- the host keeps the match going ---------------------------------------------------------

// The host's links take short limits here, so that a fault shows in a second or two; the hand
// machine keeps beating far longer than that.
TLinkLimits ShortLimits() {
  TLinkLimits l;
  l.SilenceMs = 2000;
  l.FirstWordMs = 600;
  l.ProgressMs = 400;
  l.HelloMs = 300;
  return l;
}

// A machine that plays its inputs, empty, for the points before `stop_at` and then only beats.
std::function<void(HandMachine&, const TMessage&)> PlaysUntil(std::uint32_t stop_at) {
  return [stop_at, covered = std::uint32_t(0), delay = std::uint32_t(0)](HandMachine& m,
                                                                       const TMessage& msg) mutable {
    if (const auto* w = std::get_if<TWelcome>(&msg)) {
      delay = w->Delay;
      covered = delay - 1;
    } else if (const auto* b = std::get_if<TBundle>(&msg); b && b->Point < stop_at) {
      m.Send(TInput{covered, b->Point + delay, {}});
      covered = b->Point + delay;
    }
  };
}

TEST(PeerFaults, AJoinerThatBeatsButSendsNoInputsIsTakenOverAndTheMatchGoesOn) {
  for (const std::uint32_t stop_at : {0u, 40u}) {
  SCOPED_TRACE(stop_at == 0 ? "never plays" : "stops playing");
  TMemoryNet net;
  auto& host_end = net.Add();
  auto& mute_end = net.Add();
  auto& honest_end = net.Add();
  net.Connect(host_end, mute_end);
  net.Connect(host_end, honest_end);
  HandMachine mute{mute_end, host_end.Id()};
  mute.on = PlaysUntil(stop_at);
  StartJoining(mute, 0x1, false);
  Platform host_platform;
  host_platform.limits = ShortLimits();
  Result host, honest;
  std::thread h([&] { host = RunHost(host_end, Settings(3, "hhc", 2), 0x3, 2, {}, {}, host_platform); });
  std::thread j([&] { honest = RunJoiner(honest_end, host_end.Id(), Hello(0x2), 5); });
  std::thread m([&] { mute.Run(); });
  h.join();
  j.join();
  m.join();

  EXPECT_EQ(host.ended, "");
  // Let go while it still beat: its beats did not count as playing.
  EXPECT_TRUE(mute.let_go);
  ASSERT_FALSE(host.lines.empty());
  EXPECT_EQ(host.lines.front().rfind("left: riders 1 round 1 tick ", 0), 0u) << host.lines.front();
  EXPECT_EQ(RoundsOnly(host.lines).size(), 2u);
  EXPECT_EQ(honest.lines, host.lines);
  EXPECT_EQ(ReplayLines(host.replay), RoundsOnly(host.lines));
  }
}

TEST(PeerFaults, AHostWhoseBundlesStopWhileItBeatsIsTakenForGone) {
  TMemoryNet net;
  auto& fake_end = net.Add();
  auto& joiner_end = net.Add();
  net.Connect(fake_end, joiner_end);
  HandMachine fake{fake_end, joiner_end.Id()};
  fake.on = WelcomesThenBeats;
  Platform joiner_platform;
  joiner_platform.limits = ShortLimits();
  Result joiner;
  std::thread f([&] { fake.Run(); });
  joiner = RunJoiner(joiner_end, fake_end.Id(), Hello(0x2), 1, {}, -1, -1, joiner_platform);
  f.join();

  EXPECT_TRUE(joiner.host_left);
  EXPECT_EQ(joiner.ended, "The host left the match");
  // It gave up while the host still beat: the fake heard its goodbye before giving up itself.
  EXPECT_TRUE(fake.let_go);
}

// Esc and a closed window end every wait of a network match at once, whoever it waits for: the
// host for a machine's inputs, a joiner for the host's bundles.
TEST(PeerFaults, EscOrClosingTheWindowEndsAWaitForAStuckMachineAtOnce) {
  struct Case {
    const char* name;
    bool host_waits;  // else a joiner waits for a stuck host
    bool esc;         // else the window is closed
  };
  for (const Case c : {Case{"host, Esc", true, true}, Case{"host, window closed", true, false},
                       Case{"joiner, Esc", false, true}, Case{"joiner, window closed", false, false}}) {
    SCOPED_TRACE(c.name);
    TMemoryNet net;
    auto& a = net.Add();
    auto& b = net.Add();
    net.Connect(a, b);
    // The player wants out 300 ms into the match's first wait.
    std::atomic<bool> asked{false};
    Clock::time_point asked_at{};
    Clock::time_point first_wait{};
    Platform platform;  // the real limits: only the player can end these waits soon
    platform.wait_events = [&](TControlBoard& board) {
      if (first_wait == Clock::time_point{}) first_wait = Clock::now();
      if (ElapsedMs(first_wait) < 300) return true;
      if (!asked) asked_at = Clock::now();
      asked = true;
      if (c.esc) board.QuitLbl = 'q';
      return c.esc;
    };
    std::vector<TMessage> to_stuck;
    std::mutex mu;
    Result waiting;
    if (c.host_waits) {
      // A joiner that takes rider 2 and then never plays.
      HandMachine stuck{b, a.Id()};
      StartJoining(stuck, 0x2, false);
      stuck.on = [&](HandMachine& m, const TMessage& msg) {
        std::lock_guard lock(mu);
        to_stuck.push_back(msg);
        if (std::holds_alternative<TStop>(msg)) m.done = true;
      };
      std::thread s([&] { stuck.Run(); });
      waiting = RunHost(a, Settings(2, "hh", 1), 0x2, 2, {}, {}, platform);
      stuck.done = true;
      s.join();
      // The host's own Esc says nothing on the host; the others are told.
      EXPECT_EQ(waiting.ended, "");
      std::lock_guard lock(mu);
      const auto stop = std::find_if(to_stuck.begin(), to_stuck.end(),
                                     [](const TMessage& m) { return std::holds_alternative<TStop>(m); });
      ASSERT_NE(stop, to_stuck.end());
      EXPECT_EQ(std::get<TStop>(*stop).Reason, "The host ended the match");
    } else {
      HandMachine fake{b, a.Id()};
      fake.on = WelcomesThenBeats;
      std::thread f([&] { fake.Run(); });
      waiting = RunJoiner(a, b.Id(), Hello(0x2), 1, {}, -1, -1, platform);
      fake.done = true;
      f.join();
      EXPECT_EQ(waiting.ended, "Left the match");
      EXPECT_FALSE(waiting.host_left);
    }
    ASSERT_TRUE(asked);
    // Well within the 100 ms a player may wait, with room for a loaded machine; the limits that
    // would end these waits otherwise are seconds.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(waiting.over - asked_at).count(), 1000);
  }
}

// ---- what one machine sends cannot spoil it for the others ----------------------------------

// A transport that counts what the host sends each peer between two of its polls (one pass over
// the machines) and between two flushes.
class CountingTransport : public ITransport {
 public:
  explicit CountingTransport(TMemoryNet::TEndpoint& end) : end_(end) {}
  void Send(int peer, std::string_view bytes) override {
    std::lock_guard lock(mu_);
    const int n = ++since_poll_[peer];
    most_[peer] = std::max(most_[peer], n);
    const int f = ++since_flush_[peer];
    most_flushed_[peer] = std::max(most_flushed_[peer], f);
    end_.Send(peer, bytes);
  }
  void Flush() override {
    std::lock_guard lock(mu_);
    since_flush_.clear();
  }
  bool Poll(TNetEvent& event, int timeout_ms) override {
    {
      std::lock_guard lock(mu_);
      since_poll_.clear();
    }
    return end_.Poll(event, timeout_ms);
  }
  void Disconnect(int peer) override { end_.Disconnect(peer); }
  std::int64_t NowMs() override { return end_.NowMs(); }
  std::uint64_t BytesSent() const override { return end_.BytesSent(); }
  std::uint64_t BytesReceived() const override { return end_.BytesReceived(); }
  int MostInOnePass(int peer) {
    std::lock_guard lock(mu_);
    return most_[peer];
  }
  int MostInOneFlush(int peer) {
    std::lock_guard lock(mu_);
    return most_flushed_[peer];
  }

 private:
  TMemoryNet::TEndpoint& end_;
  std::mutex mu_;
  std::map<int, int> since_poll_, most_, since_flush_, most_flushed_;
};

TEST(PeerFaults, ALateSpectatorGetsTheMatchSoFarInSlicesWithOneFlushAPass) {
  TMemoryNet net;
  auto& host_mem = net.Add();
  CountingTransport host_end(host_mem);
  // Several slices of the match so far.
  const LateWatch m = WatchLate(net, host_mem, host_end, 200, 3);
  ASSERT_TRUE(m.came);
  ASSERT_EQ(RoundsOnly(m.host.lines).size(), 3u);
  EXPECT_EQ(m.watched.ended, "");
  EXPECT_EQ(m.watched.lines, m.host.lines);
  // The welcome, a slice, the point's own bundle and a beat at the most in one pass, and a
  // slice goes out in one flush, not one a datagram.
  EXPECT_LE(host_end.MostInOnePass(m.spectator), int(kArchiveSlice) + 3);
  EXPECT_GE(host_end.MostInOneFlush(m.spectator), int(kArchiveSlice));
}

TEST(PeerFaults, ASpectatorOutOfStepIsToldSoAndDroppedWhileTheMatchGoesOn) {
  TMemoryNet net;
  auto& host_end = net.Add();
  auto& player = net.Add();
  auto& liar_end = net.Add();
  net.Connect(host_end, player);
  net.Connect(host_end, liar_end);
  // Watches, and once the host has passed a running hash's point, claims another arena there.
  HandMachine liar{liar_end, host_end.Id()};
  StartJoining(liar, 0, true);
  std::string told;
  liar.on = [&, sent = false](HandMachine& m, const TMessage& msg) mutable {
    if (const auto* b = std::get_if<TBundle>(&msg); b && !sent && b->Point >= kRunningHashEvery + 30) {
      m.Send(THash{THashKind::Running, kRunningHashEvery, 0x1234});
      sent = true;
    }
    if (const auto* s = std::get_if<TStop>(&msg)) told = s->Reason;
  };
  Result host, played;
  std::thread l([&] { liar.Run(); });
  std::thread h([&] { host = RunHost(host_end, Settings(3, "hcc", 3), 0x1, 2); });
  std::thread p([&] { played = RunJoiner(player, host_end.Id(), Hello(0x1), 3); });
  h.join();
  p.join();
  l.join();

  EXPECT_EQ(host.ended, "");
  EXPECT_EQ(RoundsOnly(host.lines).size(), 3u);
  EXPECT_EQ(played.ended, "");
  EXPECT_EQ(played.lines, host.lines);
  EXPECT_EQ(told.rfind("Out of step with the host in round ", 0), 0u) << told;
  EXPECT_TRUE(liar.let_go);
}

// The host's link driven point by point, with no match: what the bundles carry.
TEST(PeerFaults, AFloodOfOneMachinesOwnChangesPushesOutNoOtherMachinesKeys) {
  TMemoryNet net;
  auto& host_end = net.Add();
  auto& flood_end = net.Add();
  auto& honest_end = net.Add();
  net.Connect(host_end, flood_end);
  net.Connect(host_end, honest_end);
  TWelcome w;
  w.Version = record::ProgramVersion();
  w.Settings = Settings(2, "hh", 1);
  w.Client.Width = 160;
  w.Client.Height = 120;
  THostLink link(host_end, 0x3, w);
  link.FixDelay(2);

  constexpr std::uint32_t kAt = 4;
  // Rider 1's machine sends the most changes a message holds, all of its own heading at one
  // point; rider 2's machine turns once at the same point.
  auto plays = [&](std::uint8_t take, std::vector<TTimedChange> changes) {
    return [take, changes](HandMachine& m, const TMessage& msg) {
      if (std::holds_alternative<TWelcome>(msg)) m.Send(TInput{1, kAt + 2, changes});
    };
  };
  std::vector<TTimedChange> flood;
  for (std::size_t i = 0; i < kMaxChanges; ++i)
    flood.push_back(TTimedChange{kAt, {record::TBoardField::Direct1, std::uint8_t(i % 2 ? 'j' : 'l')}});
  HandMachine flooder{flood_end, host_end.Id()}, honest{honest_end, host_end.Id()};
  flooder.on = plays(0x1, flood);
  honest.on = plays(0x2, {TTimedChange{kAt, {record::TBoardField::Direct2, 'x'}}});
  StartJoining(flooder, 0x1, false);
  StartJoining(honest, 0x2, false);
  std::thread f([&] { flooder.Run(); });
  std::thread o([&] { honest.Run(); });
  ASSERT_TRUE(link.Gather(5000, {}));
  TControlBoard board;
  std::vector<record::TBoardChange> at;
  for (std::uint32_t point = 0; point <= kAt; ++point) {
    const TBundle* b = link.At(point, nullptr, board);
    ASSERT_NE(b, nullptr) << point;
    if (point == kAt) at = b->Board;
  }
  link.Linger(0);
  flooder.done = honest.done = true;
  f.join();
  o.join();

  // One change a field: the last rider 1's machine sent, and rider 2's turn.
  std::sort(at.begin(), at.end(), [](const auto& a, const auto& b) { return a.Field < b.Field; });
  ASSERT_EQ(at.size(), 2u);
  EXPECT_EQ(at[0].Field, record::TBoardField::Direct1);
  EXPECT_EQ(at[0].Value, 'j');
  EXPECT_EQ(at[1].Field, record::TBoardField::Direct2);
  EXPECT_EQ(at[1].Value, 'x');
}

TEST(PeerFaults, ConnectionsThatNeverSayHelloAreLetGoAndTheirPlacesTaken) {
  TMemoryNet net;
  auto& host_end = net.Add();
  TWelcome w;
  w.Version = record::ProgramVersion();
  w.Settings = Settings(2, "ch", 1);
  THostLink link(host_end, 0x2, w);
  link.SetLimits(ShortLimits());
  // As many silent connections as the game has places.
  std::vector<TMemoryNet::TEndpoint*> silent;
  for (int i = 0; i < 4 + kMaxSpectators; ++i) {
    silent.push_back(&net.Add());
    net.Connect(host_end, *silent.back());
  }
  const auto start = Clock::now();
  while (ElapsedMs(start) < ShortLimits().HelloMs + 200) {
    link.Poll({});
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  int let_go = 0;
  for (TMemoryNet::TEndpoint* s : silent) {
    TNetEvent ev;
    while (s->Poll(ev, 0))
      if (ev.Kind == TNetEventKind::Disconnected) ++let_go;
  }
  EXPECT_EQ(let_go, 4 + kMaxSpectators);

  // A machine that comes now finds a place.
  auto& player = net.Add();
  net.Connect(host_end, player);
  TJoinLink joiner(player, host_end.Id());
  joiner.Ask(Hello(0x2));
  bool ready = false;
  const auto until = Clock::now() + std::chrono::seconds(5);
  while (!ready && Clock::now() < until) {
    ready = link.Poll({});
    joiner.Answered(5);
  }
  EXPECT_TRUE(ready);
  EXPECT_EQ(link.Machines().size(), 1u);
}

}  // namespace
}  // namespace vortelle::net
