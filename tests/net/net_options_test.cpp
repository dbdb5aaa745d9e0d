// vortelle-sim's network options: what each side may be given, and what is refused.
#include <gtest/gtest.h>

#include <sstream>

#include "sim/net_options.h"

namespace vortelle::sim {
namespace {

// Splits at white space only and knows no quotes, so an option value with a space in it cannot be
// written this way.
std::vector<std::string> Args(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

TEST(NetSimOptions, EachSideTakesItsOwnOptions) {
  const TNetParseResult host = ParseNetSimArgs(
      Args("--host 4000 --remote 2,4 --players 4 --riders chch --rounds 3 --seed 9 --trace --record r.vrp "
           "--net-impair loss=0.1,delay=30"),
      1);
  // Stops the test here on a refusal, since the lines below dereference Options.
  ASSERT_TRUE(host.Options) << host.Error;
  EXPECT_TRUE(host.Options->Host);
  EXPECT_EQ(host.Options->Port, 4000);
  // Riders are counted from 1 and kept as bits from 0: riders 2 and 4 give 0x2 | 0x8 = 0xA. Both
  // are 'h' in "chch", as a remote rider has to be.
  EXPECT_EQ(host.Options->Remote, 0xA);
  EXPECT_EQ(host.Options->Sim.Settings.Rounds, 3);
  EXPECT_EQ(host.Options->Sim.Seed, 9u);
  EXPECT_TRUE(host.Options->Sim.Trace);
  EXPECT_EQ(host.Options->Sim.RecordFile, "r.vrp");
  EXPECT_EQ(host.Options->Impairment.DelayMs, 30);
  EXPECT_FALSE(host.Options->Lockstep);  // rollback unless asked
  const TNetParseResult lockstep = ParseNetSimArgs(Args("--host 4000 --remote 2 --riders hhcc --lockstep"), 1);
  ASSERT_TRUE(lockstep.Options) << lockstep.Error;
  EXPECT_TRUE(lockstep.Options->Lockstep);

  const TNetParseResult join = ParseNetSimArgs(Args("--join 127.0.0.1:4000 --take 1,3 --autopilot 77 --trace"), 1);
  ASSERT_TRUE(join.Options) << join.Error;
  EXPECT_FALSE(join.Options->Host);
  EXPECT_EQ(join.Options->Address, "127.0.0.1");
  EXPECT_EQ(join.Options->Port, 4000);
  // Riders 1 and 3 give 0x1 | 0x4 = 0x5.
  EXPECT_EQ(join.Options->Take, 0x5);
  EXPECT_TRUE(join.Options->Autopilot);
  EXPECT_EQ(join.Options->AutopilotSeed, 77u);
  EXPECT_TRUE(join.Options->Sim.Trace);

  // With neither --host nor --join the line is not a network one, which is reported through
  // Network and not as an error.
  EXPECT_FALSE(ParseNetSimArgs(Args("--players 2 --seed 3"), 1).Network);
}

// Checks limits, options that exclude each other and options given to the wrong side. Two cases
// share the remote rider's reason but reach it differently: with "chcc" and one player, rider 2 is
// human but does not take part, while with "hhch" and four players, rider 3 takes part but is a
// computer.
TEST(NetSimOptions, WhatDoesNotFitIsRefusedWithItsReason) {
  const struct {
    const char* args;
    const char* error;
  } cases[] = {
      {"--host 4000", "--host needs --remote"},
      {"--host 4000 --join 127.0.0.1:4000 --remote 2", "give either --host or --join"},
      {"--host 0 --remote 2", "bad value '0' for --host (a port, 1 to 65535)"},
      {"--host 70000 --remote 2", "bad value '70000' for --host (a port, 1 to 65535)"},
      {"--host 4000 --remote 2,2", "bad value '2,2' for --remote (riders 1 to 4, separated by commas)"},
      {"--host 4000 --remote 5", "bad value '5' for --remote (riders 1 to 4, separated by commas)"},
      {"--host 4000 --remote 2, --players 2", "bad value '2,' for --remote (riders 1 to 4, separated by commas)"},
      {"--host 4000 --remote 2 --riders chcc --players 1", "remote rider 2 must take part and be human in --riders"},
      {"--host 4000 --remote 3 --riders hhch --players 4", "remote rider 3 must take part and be human in --riders"},
      {"--host 4000 --remote 2 --watch", "--take, --autopilot and --watch are for --join"},
      {"--host 4000 --remote 2 --replay x.vrp", "--replay is not for a network match"},
      {"--join 127.0.0.1", "bad value '127.0.0.1' for --join (ADDRESS:PORT)"},
      {"--join :4000", "bad value ':4000' for --join (ADDRESS:PORT)"},
      {"--join 127.0.0.1:4000 --remote 2", "--remote is for --host"},
      {"--join 127.0.0.1:4000 --lockstep", "--lockstep is for --host: a joiner plays as the host says"},
      {"--join 127.0.0.1:4000 --watch --take 2", "--watch takes no riders"},
      {"--join 127.0.0.1:4000 --watch --autopilot 1", "--watch steers nothing"},
      {"--join 127.0.0.1:4000 --players 4", "a joiner takes its match from the host: unexpected --players"},
      {"--join 127.0.0.1:4000 --autopilot", "--autopilot needs a value"},
  };
  for (const auto& c : cases) {
    const TNetParseResult r = ParseNetSimArgs(Args(c.args), 1);
    // Network has to be true even on a refusal; it tells a faulty network line from one that is
    // not for the network at all.
    EXPECT_TRUE(r.Network) << c.args;
    EXPECT_FALSE(r.Options) << c.args;
    // The whole text is compared, including the quoted value, so rewording a reason in the parser
    // means changing it here too.
    EXPECT_EQ(r.Error, c.error) << c.args;
  }
}

}  // namespace
}  // namespace vortelle::sim
