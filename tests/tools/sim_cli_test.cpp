// Runs the vortelle-sim program itself, as a user or a script would.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "run_sim.h"
#include "version/version.h"

namespace {

using vortelle::test::RunResult;
using vortelle::test::RunSim;

bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.rfind(prefix, 0) == 0;
}

// The output without the two lines that hold real time.
std::vector<std::string> WithoutTiming(std::vector<std::string> lines) {
  std::erase_if(lines, [](const std::string& l) {
    return StartsWith(l, "seconds: ") || StartsWith(l, "ticks_per_second: ");
  });
  return lines;
}

TEST(SimProgram, SameSeedSameOutputAndTheSummaryAddsUpTheRounds) {
  const std::string args =
      "--players 4 --rounds 4 --bullets strong --size 300x220 --seed 86400 --trace";
  const RunResult a = RunSim(args);
  const RunResult b = RunSim(args);
  ASSERT_EQ(a.status, 0);
  EXPECT_TRUE(a.err.empty());
  ASSERT_EQ(a.out.size(), 4u + 6u);
  EXPECT_EQ(WithoutTiming(a.out), WithoutTiming(b.out));

  long long ticks = 0, no_winner = 0;
  std::array<long long, 4> wins{};
  for (int i = 0; i < 4; ++i) {
    std::istringstream line(a.out[std::size_t(i)]);
    std::string word, hash;
    int n = 0, t = 0, w = -1;
    double s[4];
    line >> word >> n;
    EXPECT_EQ(word, "round");
    EXPECT_EQ(n, i + 1);
    line >> word >> t >> word >> w >> word >> s[0] >> s[1] >> s[2] >> s[3] >> word >> hash;
    ASSERT_FALSE(line.fail()) << a.out[std::size_t(i)];
    EXPECT_EQ(hash.size(), 16u);
    EXPECT_EQ(hash.find_first_not_of("0123456789abcdef"), std::string::npos);
    ticks += t;
    if (w == 0)
      ++no_winner;
    else
      ++wins[std::size_t(w - 1)];
  }
  const std::vector<std::string> summary(a.out.begin() + 4, a.out.end());
  EXPECT_EQ(summary[0], "rounds: 4");
  EXPECT_EQ(summary[1], "ticks: " + std::to_string(ticks));
  EXPECT_EQ(summary[2], "wins: " + std::to_string(wins[0]) + " " + std::to_string(wins[1]) + " " +
                            std::to_string(wins[2]) + " " + std::to_string(wins[3]));
  EXPECT_EQ(summary[3], "no_winner: " + std::to_string(no_winner));
  EXPECT_TRUE(StartsWith(summary[4], "seconds: "));
  EXPECT_TRUE(StartsWith(summary[5], "ticks_per_second: "));
}

// A lone human rider without keys rides straight down from (149, 36) into the frame at y = 195.
// Its trace shows the round's points before the one-rider reset, on an arena of frame and trail.
TEST(SimProgram, LoneHumanRiderTrace) {
  const RunResult r =
      RunSim("--players 1 --rounds 2 --riders hccc --size 300x200 --seed 7 --trace");
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(r.out.size(), 2u + 6u);
  // 159 ticks of 0.02 in single precision; the hash is of an independently drawn picture.
  EXPECT_EQ(r.out[0], "round 1 ticks 159 winner 0 scores 3.17999768 0 0 0 arena 2286977a208cdf7f");
  EXPECT_EQ(r.out[1], "round 2 ticks 159 winner 0 scores 3.17999768 0 0 0 arena 2286977a208cdf7f");
  EXPECT_EQ(r.out[2], "rounds: 2");
  EXPECT_EQ(r.out[3], "ticks: 318");
  EXPECT_EQ(r.out[4], "wins: 0 0 0 0");
  EXPECT_EQ(r.out[5], "no_winner: 2");
}

// Without --seed the run takes the current second and says which, so it can be repeated.
TEST(SimProgram, DefaultSeedIsReportedAndRepeatable) {
  const RunResult a = RunSim("--rounds 2 --size 200x150 --trace");
  ASSERT_EQ(a.status, 0);
  ASSERT_EQ(a.err.size(), 1u);
  ASSERT_TRUE(StartsWith(a.err[0], "vortelle-sim: --seed ")) << a.err[0];
  const std::string seed = a.err[0].substr(std::string("vortelle-sim: --seed ").size());
  const RunResult b = RunSim("--rounds 2 --size 200x150 --trace --seed " + seed);
  EXPECT_TRUE(b.err.empty());
  EXPECT_EQ(WithoutTiming(a.out), WithoutTiming(b.out));
}

// The same lone rider over the blank and the Border map: only the map differs. A map file that
// cannot be loaded ends the run with the game's message and status 1.
TEST(SimProgram, MapsArePlacedAndAMissingFileEndsTheRun) {
  const std::string rider = "--players 1 --rounds 1 --riders hccc --size 300x200 --seed 7 --trace ";
  const RunResult blank = RunSim(rider + "--map blank");
  const RunResult border = RunSim(rider + "--map border");
  ASSERT_EQ(blank.status, 0);
  ASSERT_EQ(border.status, 0);
  ASSERT_FALSE(blank.out.empty());
  ASSERT_FALSE(border.out.empty());
  EXPECT_EQ(blank.out[0].substr(blank.out[0].size() - 16), "2286977a208cdf7f");
  EXPECT_NE(border.out[0].substr(border.out[0].size() - 16), "2286977a208cdf7f");

  const RunResult missing = RunSim("--map /nonexistent/arena.bmp --seed 7");
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(missing.out.empty());
  ASSERT_EQ(missing.err.size(), 1u);
  EXPECT_EQ(missing.err[0], "vortelle-sim: Cannot open file /nonexistent/arena.bmp");
}

TEST(SimProgram, BadArgumentsGiveAOneLineUsageErrorAndStatus2) {
  for (const std::string args :
       {"--players 7", "--size 10", "--bogus", "--seed", "--difficulty hard,easy", "stray"}) {
    const RunResult r = RunSim(args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_TRUE(r.out.empty()) << args;
    ASSERT_EQ(r.err.size(), 1u) << args;
    EXPECT_NE(r.err[0].find("usage: vortelle-sim"), std::string::npos) << args;
  }
}

TEST(SimProgram, HelpAndVersionAnswerOnStdoutWithStatus0) {
  const RunResult version = RunSim("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::vector<std::string>{std::string("vortelle-sim ") + VORTELLE_VERSION});
  EXPECT_TRUE(version.err.empty());

  // The help names every option the parser takes; nothing after --help is read.
  const RunResult help = RunSim("--rounds 3 --help --bogus");
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.err.empty());
  ASSERT_FALSE(help.out.empty());
  EXPECT_EQ(help.out[0], "usage: vortelle-sim [options]");
  std::string text;
  for (const std::string& line : help.out) text += line + "\n";
  for (const char* option :
       {"--players", "--rounds", "--riders", "--difficulty", "--bullets", "--map", "--size",
        "--speed", "--speed-ratio", "--seed", "--trace", "--check", "--record", "--replay",
        "--help", "--version"})
    EXPECT_NE(text.find(std::string(" ") + option + " "), std::string::npos) << option;
}

}  // namespace
