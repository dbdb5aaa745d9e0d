// vortelle-sim --record and --replay, run as a user or a script would.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "record/codec.h"
#include "run_sim.h"

namespace {

using namespace vortelle::record;

using vortelle::test::RunResult;
using vortelle::test::RunSim;

std::string Temp(const std::string& name) {
  return ::testing::TempDir() + "/sim_replay_" + std::to_string(getpid()) + "_" + name;
}

// Removes the files a test made, however it ends.
struct RemovedAtEnd {
  std::vector<std::string> paths;
  ~RemovedAtEnd() {
    for (const std::string& p : paths) std::remove(p.c_str());
  }
};

using vortelle::testing::RoundLines;

// A 24-bit bitmap of w x h: black, with a white column at x.
void WriteBitmap(const std::string& path, int w, int h, int x) {
  const int row = (w * 3 + 3) / 4 * 4;
  std::string b(54 + std::size_t(row * h), '\0');
  auto put = [&](std::size_t at, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + std::size_t(i)] = char(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put(2, std::uint32_t(b.size()), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, std::uint32_t(w), 4);
  put(22, std::uint32_t(h), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  put(34, std::uint32_t(row * h), 4);
  for (int y = 0; y < h; ++y)
    for (int c = 0; c < 3; ++c) b[54 + std::size_t(y * row + x * 3 + c)] = char(0xFF);
  std::ofstream(path, std::ios::binary) << b;
}

// A recorded simulated match replays with the same round lines, byte for byte, and the same
// summary (the timing lines aside); a custom map comes from the replay, not from the file.
TEST(SimReplay, ARecordedMatchReplaysWithTheSameLines) {
  const std::string map = Temp("map.bmp");
  const RemovedAtEnd made{{map, Temp("match.vreplay")}};
  WriteBitmap(map, 40, 30, 17);
  struct Case {
    const char* name;
    std::string args;
  } cases[] = {
      {"computers with bullets", "--players 4 --rounds 3 --bullets strong --size 320x240 --seed 5"},
      {"a lone human on Border", "--players 1 --rounds 2 --riders hccc --map border --seed 9"},
      {"a custom map", "--players 3 --rounds 2 --map " + map + " --size 300x200 --seed 3"},
  };
  for (const Case& c : cases) {
    const std::string file = Temp("match.vreplay");
    const RunResult recorded = RunSim(c.args + " --trace --record " + file);
    ASSERT_EQ(recorded.status, 0) << c.name;
    std::remove(map.c_str());  // gone before the replay: it must not be needed
    const RunResult replayed = RunSim("--replay " + file + " --trace");
    WriteBitmap(map, 40, 30, 17);
    ASSERT_EQ(replayed.status, 0) << c.name << ": " << (replayed.err.empty() ? "" : replayed.err[0]);
    EXPECT_TRUE(replayed.err.empty()) << c.name;
    ASSERT_FALSE(RoundLines(recorded.out).empty()) << c.name;
    EXPECT_EQ(RoundLines(replayed.out), RoundLines(recorded.out)) << c.name;
    ASSERT_EQ(replayed.out.size(), recorded.out.size()) << c.name;
    // rounds, ticks, wins and no_winner follow the round lines.
    const std::size_t n = RoundLines(recorded.out).size();
    for (std::size_t i = n; i < n + 4; ++i) EXPECT_EQ(replayed.out[i], recorded.out[i]) << c.name;
  }
}

// Older replays play with the round lines they played with then: those saved before steps came
// in (format 1), recorded by the simulator and the play window (keys, a pause, Esc, resizes,
// labels drawn), long Expert matches recorded by release 1.0, and Expert matches recorded by 1.1
// (a pocket by the Logo at 400 x 300; Strong bullets in the Border), whose Experts played otherwise.
TEST(SimReplay, OlderReplaysPlayWithTheirRoundLines) {
  for (const char* name : {"format1/bullets_strong", "format1/humans_expert", "format1/custom_map",
                           "format1/border_clock_wrap", "format1/window_keys_pause_esc",
                           "release1_0/expert_duel", "release1_0/expert_four",
                           "release1_1/expert_pockets", "release1_1/expert_strong"}) {
    SCOPED_TRACE(name);
    const std::string base = std::string(VORTELLE_RECORD_DIR) + "/" + name;
    const std::vector<std::string> want = vortelle::test::ReadLines(base + ".lines");
    ASSERT_FALSE(want.empty());
    const RunResult played = RunSim("--replay " + base + ".vreplay --trace");
    EXPECT_EQ(played.status, 0) << (played.err.empty() ? "" : played.err[0]);
    EXPECT_EQ(RoundLines(played.out), want);
  }
}

// A replay whose recorded arena differs from the one played ends with the round and status 1;
// files that are not valid say why; a replay brings its own match options.
TEST(SimReplay, DivergenceAndBadFilesEndWithStatus1) {
  const std::string file = Temp("good.vreplay");
  const RemovedAtEnd made{{file, Temp("bent.vreplay"), Temp("cut.vreplay")}};
  ASSERT_EQ(RunSim("--players 2 --rounds 3 --size 200x150 --seed 4 --record " + file).status, 0);
  TDecodeResult read = ReadReplayFile(file);
  ASSERT_TRUE(read.Replay) << read.Error;
  read.Replay->Rounds[1].Hash ^= 0x100;
  const std::string bent = Temp("bent.vreplay");
  ASSERT_EQ(WriteReplayFile(bent, *read.Replay), "");
  const RunResult diverged = RunSim("--replay " + bent + " --trace");
  EXPECT_EQ(diverged.status, 1);
  ASSERT_EQ(diverged.err.size(), 1u);
  EXPECT_EQ(diverged.err[0], "vortelle-sim: Replay diverged in round 2");
  EXPECT_EQ(RoundLines(diverged.out).size(), 2u);  // it stops at the round that differs

  const std::string cut = Temp("cut.vreplay");
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  const RunResult bad = RunSim("--replay " + cut);
  EXPECT_EQ(bad.status, 1);
  ASSERT_EQ(bad.err.size(), 1u);
  EXPECT_EQ(bad.err[0], "vortelle-sim: Replay file is not valid: it ends too early (cut short?)");
  EXPECT_TRUE(bad.out.empty());

  const RunResult options = RunSim("--replay " + file + " --players 3");
  EXPECT_EQ(options.status, 2);
}

}  // namespace
