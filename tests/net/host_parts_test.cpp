// The parts of the host's link, each on its own: a machine's life, the step builder, silence and
// progress, and the archive for late spectators.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/host_machine.h"

namespace vortelle::net {
namespace {

// ---- a machine's life -------------------------------------------------------------------------

TEST(HostMachineLife, EachStageAndRoleAnswersWhatTheHostAsks) {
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
  for (const Row& r : rows) {
    THostMachine m;
    m.Life = r.life;
    m.Watch = r.watch;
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

TEST(HostMachineLife, StepsMoveOnlyFromTheStageBeforeAndLeavingRemembersWhetherItTookPart) {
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
  THostMachine spectator;
  spectator.Accept(true);
  spectator.Accept(false);  // a second hello does not change its role
  EXPECT_TRUE(spectator.Watch);
}

}  // namespace
}  // namespace vortelle::net
