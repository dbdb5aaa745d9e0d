// The parts of the host's link, each on its own: a machine's life, the step builder, silence and
// progress, and the archive for late spectators.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "net/archive.h"
#include "net/host_machine.h"
#include "net/silence.h"
#include "net/step_builder.h"

namespace vortelle::net {
namespace {

// ---- a machine's life -------------------------------------------------------------------------

TEST(HostMachineLife, EachStageAndRoleAnswersWhatTheHostAsks) {
  // The eight bools are filled by position and checked below in this same order, so a column added
  // or moved in one place must be moved in the other; a swapped pair would still compile.
  struct Row {
    TLife life;
    bool watch;
    bool here, awaits_hello, takes_part, bundles, progress, played, took_part, slot_free;
  };
  const Row rows[] = {
      {TLife::Connected, false, true, true, false, false, false, false, false, false},
      {TLife::Accepted, false, true, false, true, false, false, false, true, false},
      {TLife::Accepted, true, true, false, true, false, false, false, true, false},
      {TLife::Welcomed, false, true, false, true, true, true, false, true, false},
      // A spectator gets the bundles but the host never waits for it.
      {TLife::Welcomed, true, true, false, true, true, false, false, true, false},
      {TLife::Playing, false, true, false, true, true, true, true, true, false},
      {TLife::Dropped, false, false, false, false, false, false, false, false, true},
      // Gone after taking part: its slot stays taken.
      {TLife::Gone, false, false, false, false, false, false, false, true, false},
      {TLife::Gone, true, false, false, false, false, false, false, true, false},
  };
  // Life and Watch are set directly, without going through Accept or Leave, so a row tests only
  // the answers given for a stage and role, and a new machine for each row carries nothing over.
  for (const Row& r : rows) {
    THostMachine m;
    m.Life = r.life;
    m.Watch = r.watch;
    // Each row runs through the same expectations, so the trace is what tells which stage and role
    // failed.
    SCOPED_TRACE(std::to_string(int(r.life)) + (r.watch ? " watch" : " player"));
    EXPECT_EQ(m.Here(), r.here);
    EXPECT_EQ(m.AwaitsHello(), r.awaits_hello);
    EXPECT_EQ(m.TakesPart(), r.takes_part);
    EXPECT_EQ(m.CanBeSentBundles(), r.bundles);
    EXPECT_EQ(m.CountsForProgress(), r.progress);
    EXPECT_EQ(m.HasPlayed(), r.played);
    EXPECT_EQ(m.TookPart(), r.took_part);
    EXPECT_EQ(m.SlotFree(), r.slot_free);
  }
}

// A step taken from the wrong stage is ignored and leaves Life as it was. Leave has two ends: from
// Connected it gives Dropped, from Accepted or later it gives Gone, and that difference is what
// later decides whether the slot is free.
TEST(HostMachineLife, StepsMoveOnlyFromTheStageBeforeAndLeavingRemembersWhetherItTookPart) {
  // Names the four calls so that a row can hold one as data; the switch below turns it back into
  // the call.
  enum class Step { Accept, Welcome, Play, Leave };
  struct Row {
    TLife from;
    Step step;
    TLife to;
  };
  const Row rows[] = {
      {TLife::Connected, Step::Accept, TLife::Accepted},
      {TLife::Connected, Step::Welcome, TLife::Connected},  // no match before it is accepted
      {TLife::Connected, Step::Play, TLife::Connected},
      {TLife::Connected, Step::Leave, TLife::Dropped},
      {TLife::Accepted, Step::Accept, TLife::Accepted},
      {TLife::Accepted, Step::Welcome, TLife::Welcomed},
      {TLife::Accepted, Step::Play, TLife::Accepted},  // inputs before the match count for nothing
      {TLife::Accepted, Step::Leave, TLife::Gone},
      {TLife::Welcomed, Step::Welcome, TLife::Welcomed},
      {TLife::Welcomed, Step::Play, TLife::Playing},
      {TLife::Welcomed, Step::Leave, TLife::Gone},
      {TLife::Playing, Step::Play, TLife::Playing},
      {TLife::Playing, Step::Leave, TLife::Gone},
      {TLife::Dropped, Step::Accept, TLife::Dropped},  // the ends are the ends
      {TLife::Dropped, Step::Leave, TLife::Dropped},
      {TLife::Gone, Step::Welcome, TLife::Gone},
      {TLife::Gone, Step::Leave, TLife::Gone},
  };
  for (const Row& r : rows) {
    THostMachine m;
    m.Life = r.from;
    switch (r.step) {
      case Step::Accept: m.Accept(false); break;
      case Step::Welcome: m.Welcome(); break;
      case Step::Play: m.Play(); break;
      case Step::Leave: m.Leave(); break;
    }
    EXPECT_EQ(int(m.Life), int(r.to)) << "from " << int(r.from) << " step " << int(r.step);
  }
  // The role needs a case of its own, since the table accepts with false and looks only at Life.
  // The second Accept finds the machine already Accepted, so its flag must be ignored along with
  // the step.
  THostMachine spectator;
  spectator.Accept(true);
  spectator.Accept(false);  // a second hello does not change its role
  EXPECT_TRUE(spectator.Watch);
}

// ---- the step builder -------------------------------------------------------------------------

using record::TBoardField;

// Makes a machine that is already Welcomed, the first stage whose input counts. Riders is a bit
// mask, 0x1 for rider 1 and 0x2 for rider 2, and coverage is the last point the machine has
// already answered for.
THostMachine Player(std::uint8_t riders, std::uint32_t coverage = 1) {
  THostMachine m;
  m.Life = TLife::Welcomed;
  m.Riders = riders;
  m.Coverage = coverage;
  return m;
}

// Changes are kept apart by source and joined when the point is built: machine 0, then machine 1,
// then the host. Within one source a later value replaces an earlier one for the same field, so
// 'l' gives way to 'j', but the three pauses at point 3 come from three sources and all stay.
TEST(HostStepBuilder, ABundleHoldsTheLastChangeOfEachFieldPerMachineAtItsPoint) {
  TStepBuilder steps;
  THostMachine a = Player(0x1), b = Player(0x2);
  // Machine 0 turns rider 1 twice and pauses at point 3; machine 1 pauses there too and turns
  // rider 2 at point 4; the host pauses at 3 as well.
  EXPECT_EQ(steps.TakeInput(a, 0, TInput{1, 4, {{3, {TBoardField::Direct1, 'l'}},
                                                 {3, {TBoardField::Pause, 'p'}},
                                                 {3, {TBoardField::Direct1, 'j'}}}}),
            0);
  EXPECT_EQ(steps.TakeInput(b, 1, TInput{1, 4, {{3, {TBoardField::Pause, 'p'}},
                                                 {4, {TBoardField::Direct2, 'x'}}}}),
            0);
  steps.Local(3, {{TBoardField::Pause, 'o'}});
  TControlBoard board;
  // Points are built one after another from 0, and those before the first change give an empty
  // board. Changes sent early wait in the builder until their own point comes.
  for (std::uint32_t point = 0; point < 3; ++point) EXPECT_TRUE(steps.Build(point, nullptr, board).Board.empty());
  const std::vector<record::TBoardChange> at3 = steps.Build(3, nullptr, board).Board;
  const std::vector<record::TBoardChange> want3 = {
      {TBoardField::Direct1, 'j'}, {TBoardField::Pause, 'p'}, {TBoardField::Pause, 'p'}, {TBoardField::Pause, 'o'}};
  EXPECT_EQ(at3, want3);
  EXPECT_EQ(steps.Build(4, nullptr, board).Board, (std::vector<record::TBoardChange>{{TBoardField::Direct2, 'x'}}));
  EXPECT_EQ(steps.NextPoint(), 5u);
  // TakeInput changes the machine as well as the builder: the accepted message moved it from
  // Welcomed to Playing and raised its coverage from 1 to 4, the end of the message's range.
  EXPECT_TRUE(a.HasPlayed());
  EXPECT_EQ(a.Coverage, 4u);
}

// There are two kinds of refusal. A bad change is dropped alone, and the message still raises
// coverage from 1 to 3; a message with a bad range or from a machine that may not steer is dropped
// whole, counts as one and leaves coverage at 1.
TEST(HostStepBuilder, InputsAnHonestMachineNeverSendsAreDroppedAndCounted) {
  struct Row {
    const char* what;
    TLife life;
    bool watch;
    // The message holds the coverage it carries on from, the last point it covers, and its
    // changes. With coverage at 1, a start of 2 leaves a gap, and a range of 1 to 1 adds nothing.
    TInput input;
    int dropped;
    std::uint32_t coverage_after;
  };
  const Row rows[] = {
      {"its own field", TLife::Welcomed, false, {1, 3, {{2, {TBoardField::Bullet1, 1}}}}, 0, 3},
      {"another rider's field", TLife::Welcomed, false, {1, 3, {{2, {TBoardField::Direct2, 'x'}}}}, 1, 3},
      {"the quit, which is the host's", TLife::Playing, false, {1, 3, {{2, {TBoardField::Quit, 1}}}}, 1, 3},
      {"a gap after its coverage", TLife::Welcomed, false, {2, 3, {}}, 1, 1},
      {"nothing new", TLife::Welcomed, false, {1, 1, {}}, 1, 1},
      {"further ahead than the delay allows", TLife::Welcomed, false, {1, 2 * kMaxDelay + 1, {}}, 1, 1},
      {"as far as the delay allows", TLife::Welcomed, false, {1, 2 * kMaxDelay, {}}, 0, 2 * kMaxDelay},
      {"a spectator", TLife::Welcomed, true, {1, 3, {}}, 1, 1},
      {"before its welcome", TLife::Accepted, false, {1, 3, {}}, 1, 1},
  };
  // A new builder has composed nothing yet, so the limit on how far ahead a message may reach is
  // measured from the start in each row: 2 * kMaxDelay is taken and one more is refused.
  for (const Row& r : rows) {
    TStepBuilder steps;
    THostMachine m = Player(0x1);
    m.Life = r.life;
    m.Watch = r.watch;
    EXPECT_EQ(steps.TakeInput(m, 0, r.input), r.dropped) << r.what;
    EXPECT_EQ(m.Coverage, r.coverage_after) << r.what;
  }
  // A change for a point already composed is dropped; the rest of the message counts.
  TStepBuilder steps;
  TControlBoard board;
  // With points 0 and 1 built, the 'j' for point 1 comes too late and is the one drop, while the
  // 'l' for point 2 is still in time.
  steps.Build(0, nullptr, board);
  steps.Build(1, nullptr, board);
  THostMachine m = Player(0x1);
  EXPECT_EQ(steps.TakeInput(m, 0, TInput{1, 3, {{1, {TBoardField::Direct1, 'j'}}, {2, {TBoardField::Direct1, 'l'}}}}), 1);
  EXPECT_EQ(steps.Build(2, nullptr, board).Board, (std::vector<record::TBoardChange>{{TBoardField::Direct1, 'l'}}));
}

TEST(HostStepBuilder, AMachineTakenOverLosesWhatItSentAndItsRidersAreNamedOnce) {
  TStepBuilder steps;
  THostMachine a = Player(0x1), b = Player(0x2);
  // Both machines send for point 2, which is built only after the takeover. The 'j' arrived in
  // time and would be in that bundle if taking over did not discard it.
  steps.TakeInput(a, 0, TInput{1, 3, {{2, {TBoardField::Direct1, 'j'}}}});
  steps.TakeInput(b, 1, TInput{1, 3, {{2, {TBoardField::Direct2, 'x'}}}});
  steps.TakeOver(0x1, 0);
  TControlBoard board;
  const TBundle& first = steps.Build(0, nullptr, board);
  EXPECT_EQ(first.TakeOver, 0x1);
  EXPECT_EQ(steps.Build(1, nullptr, board).TakeOver, 0);
  // Bundle 0 has already carried the mask 0x1, so this repeat must not put it into a bundle again.
  steps.TakeOver(0x1, 0);  // told again: already steered
  const TBundle& third = steps.Build(2, nullptr, board);
  EXPECT_EQ(third.TakeOver, 0);
  // Only machine 1's turn is left (no stand-in steers without a match).
  EXPECT_EQ(third.Board, (std::vector<record::TBoardChange>{{TBoardField::Direct2, 'x'}}));
}

TEST(HostStepBuilder, TheHostsLayoutGoesIntoTheNextBundleKeepingTheLastSizesAndAnswersAreBounded) {
  TStepBuilder steps;
  std::vector<record::TSize> sizes;
  // The widths count up from 100 so that each size can be told apart. Three more are given than a
  // bundle holds, so 100, 101 and 102 fall away and 103 becomes the first.
  for (int i = 0; i < int(kMaxResizes) + 3; ++i) sizes.push_back({100 + i, 80});
  steps.Layout(sizes, {});
  TControlBoard board;
  const TBundle& b = steps.Build(0, nullptr, board);
  // The count must hold before front and back are read, as neither may be called on an empty
  // vector.
  ASSERT_EQ(b.Resizes.size(), kMaxResizes);
  EXPECT_EQ(b.Resizes.front().Width, 103);
  EXPECT_EQ(b.Resizes.back().Width, 100 + int(kMaxResizes) + 2);
  EXPECT_TRUE(steps.Build(1, nullptr, board).Resizes.empty());

  // NoteAnswer returns true while there is room and false once kMaxAnswers are waiting. The
  // answers here are all equal, so the count also shows that equal ones are not merged.
  for (std::size_t i = 0; i < kMaxAnswers; ++i) EXPECT_TRUE(steps.NoteAnswer(TAnswer{}));
  EXPECT_FALSE(steps.NoteAnswer(TAnswer{}));
  // The closing bundle takes the next point, 2 after the two built above, and carries the answers
  // still waiting.
  const TBundle& last = steps.Last();
  EXPECT_TRUE(last.Last);
  EXPECT_EQ(last.Point, 2u);
  EXPECT_EQ(last.Answers.size(), kMaxAnswers);
}

// ---- silence and progress ---------------------------------------------------------------------

TEST(HostSilence, WhoCountsAsGoneAndWhen) {
  // The four limits differ so that a row can show which one applied. Each is exceeded only by a
  // longer time: 100 ms of silence is still allowed for a playing machine, and 101 is not.
  TLinkLimits limits;
  limits.SilenceMs = 100;
  limits.FirstWordMs = 1000;
  limits.HelloMs = 50;
  limits.ProgressMs = 200;
  TSilence silence;
  silence.SetLimits(limits);
  // Larger than the longest time ago in the table, 5000, so no computed time falls below zero.
  constexpr std::int64_t kNow = 10000;
  struct Row {
    const char* what;
    TLife life;
    bool watch;
    std::int64_t heard_ago;    // nothing came since
    std::int64_t waiting_ago;  // the host waits for point 5 since
    std::int64_t welcomed_ago;
    std::uint32_t coverage;
    bool hello_overdue, silent, behind;
  };
  // Until a welcomed player has sent input, lateness runs from its welcome against FirstWordMs. So
  // 900 ms of waiting is not behind although ProgressMs is 200, while 1001 ms since the welcome is
  // behind even with a wait of 0.
  const Row rows[] = {
      {"a new connection, in time", TLife::Connected, false, 0, 0, 0, 0, false, false, false},
      {"a player in step", TLife::Playing, false, 100, 200, 5000, 4, false, false, false},
      {"a player silent too long", TLife::Playing, false, 101, 0, 5000, 5, false, true, false},
      {"a player behind too long", TLife::Playing, false, 0, 201, 5000, 4, false, false, true},
      {"a player behind, but has the point", TLife::Playing, false, 0, 201, 5000, 5, false, false, false},
      {"just welcomed: its first word may take longer", TLife::Welcomed, false, 900, 900, 1000, 1, false, false, false},
      {"just welcomed, and no first word in time", TLife::Welcomed, false, 1001, 0, 1001, 1, false, true, true},
      {"a spectator is let go when silent", TLife::Welcomed, true, 1001, 5000, 5000, 0, false, true, false},
      {"accepted, before the match", TLife::Accepted, false, 5000, 5000, 5000, 0, false, false, false},
      {"gone", TLife::Gone, false, 5000, 5000, 5000, 0, false, false, false},
  };
  for (const Row& r : rows) {
    THostMachine m;
    m.Life = r.life;
    m.Watch = r.watch;
    m.Coverage = r.coverage;
    m.WelcomedAt = kNow - r.welcomed_ago;
    // Exactly HelloMs ago, the last moment that is still in time, so no row is overdue; the
    // machine after the loop is one millisecond older and is.
    m.Connected = kNow - 50;
    EXPECT_EQ(silence.HelloOverdue(m, kNow), r.hello_overdue) << r.what;
    EXPECT_EQ(silence.Silent(m, kNow - r.heard_ago, kNow), r.silent) << r.what;
    EXPECT_EQ(silence.Behind(m, 5, kNow - r.waiting_ago, kNow), r.behind) << r.what;
  }
  THostMachine late;
  late.Connected = kNow - 51;
  EXPECT_TRUE(silence.HelloOverdue(late, kNow));

  // The bundle waits for every player with the match, not for spectators or machines gone.
  std::vector<THostMachine> machines(3);
  // Coverages are 5, 4 and 0. Point 4 is complete because the spectator's 0 is not counted; point
  // 5 lacks machine 1 until that machine leaves and stops counting.
  machines[0] = Player(0x1, 5);
  machines[1] = Player(0x2, 4);
  machines[2] = Player(0, 0);
  machines[2].Watch = true;
  EXPECT_TRUE(TSilence::AllIn(machines, 4));
  EXPECT_FALSE(TSilence::AllIn(machines, 5));
  machines[1].Leave();
  EXPECT_TRUE(TSilence::AllIn(machines, 5));
}

// ---- the archive for late spectators ------------------------------------------------------------

// What a pass sent, in order, per peer.
class SentTransport : public ITransport {
 public:
  std::vector<std::pair<int, std::string>> sent;
  // The bytes are copied because a string_view does not own them and the list is read after the
  // call has returned.
  void Send(int peer, std::string_view bytes) override { sent.emplace_back(peer, std::string(bytes)); }
  bool Poll(TNetEvent&, int) override { return false; }
  void Disconnect(int) override {}
  std::int64_t NowMs() override { return 0; }
  std::uint64_t BytesSent() const override { return 0; }
  std::uint64_t BytesReceived() const override { return 0; }
  // Joins all that one peer was sent, so the checks depend on the order of the bytes and not on
  // how a pass divides them into messages.
  std::string To(int peer) const {
    std::string s;
    for (const auto& [p, b] : sent)
      if (p == peer) s += b;
    return s;
  }
};

// Archived marks how far each machine has got. A pass sends from there up to the given limit and
// moves the mark on, so a latecomer catches up over several passes while new entries are still
// being added.
TEST(HostArchive, EachPassSendsEveryMachineWithTheMatchItsNextSliceInOrder) {
  TArchive archive;
  // Each entry is a single letter, so a position in the archive can be read straight from the
  // text: a machine at 9 lacks only 'j'.
  for (char c = 'a'; c <= 'j'; ++c) archive.Add(std::string(1, c));
  std::vector<THostMachine> machines(4);
  // The peer numbers differ from the indexes, so a slice sent by index instead of by Peer would
  // not be found.
  for (int i = 0; i < 4; ++i) machines[std::size_t(i)].Peer = 10 + i;
  machines[0].Life = TLife::Playing;
  machines[0].Archived = 9;  // has all but the newest
  machines[1].Life = TLife::Welcomed;
  machines[1].Watch = true;  // came late
  machines[2].Life = TLife::Accepted;  // waits for the match
  machines[3].Life = TLife::Gone;
  // Eight entries are still ahead of this machine, so an empty result for it comes from its stage
  // and not from having everything.
  machines[3].Archived = 2;

  SentTransport t;
  archive.Pass(machines, 4, t);
  EXPECT_EQ(t.To(10), "j");
  EXPECT_EQ(t.To(11), "abcd");
  EXPECT_EQ(t.To(12), "");
  EXPECT_EQ(t.To(13), "");
  t.sent.clear();
  archive.Add("k");
  archive.Pass(machines, 4, t);
  EXPECT_EQ(t.To(10), "k");
  EXPECT_EQ(t.To(11), "efgh");
  t.sent.clear();
  // A limit of the whole size is more than any machine can lack, so one pass finishes: machine 1
  // stands at 8 and gets the last three, ending at 11.
  archive.Pass(machines, archive.Size(), t);  // the rest, at the goodbye
  EXPECT_EQ(t.To(10), "");
  EXPECT_EQ(t.To(11), "ijk");
  EXPECT_EQ(machines[1].Archived, archive.Size());
}

}  // namespace
}  // namespace vortelle::net
