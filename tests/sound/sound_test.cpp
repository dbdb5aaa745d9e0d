// The effects as they reach the audio output. SDL's disk driver writes what the device would
// play into a file, in real time; a played match must leave the crash and the winner's effect
// there sample for sample, and a muted one nothing but silence.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "sound/sound_player.h"
#include "support/scripted_host.h"

namespace vortelle {
namespace {

using testing::FakeRaster;
using testing::ScriptedHost;

using Bytes = std::vector<std::uint8_t>;

// The effects that can come with a crash start with this much silence (tools/mksounds).
constexpr std::size_t kAfterCrashBytes = std::size_t(TSoundPlayer::kRate) * 300 / 1000 * 2;
// How much of an effect must turn up unchanged: about 90 ms.
constexpr std::size_t kCheckedBytes = 4000;

// Real waits, so that the effects stand in the output as far apart as they come in the match.
class SoundHost : public ScriptedHost {
 public:
  explicit SoundHost(TSoundPlayer& player) : player_(player) {}
  void Sleep(int ms) override {
    ScriptedHost::Sleep(ms);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms / 2));
  }
  void PaceWait(double ms) override {
    ScriptedHost::PaceWait(ms);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  void OnMatchEvent(TMatchEvent event, int rider) override {
    ScriptedHost::OnMatchEvent(event, rider);
    player_.Play(event, rider);
  }

 private:
  TSoundPlayer& player_;
};

// Two human riders head on in a 200 x 160 arena: rider 2 crashes in tick 55 and rider 1 wins.
void PlayHeadOn(TSoundPlayer& player) {
  FakeRaster raster;
  TArena arena(200, 160);
  TPlayLabels labels(arena, &raster);
  TControlBoard board;
  SoundHost host(player);
  host.board = &board;
  TMatchSettings settings;
  settings.Players = 2;
  settings.Rounds = 1;
  TMatch match(host, arena, labels, board, settings);
  host.match = &match;
  match.Run();
  ASSERT_EQ(match.Winner(), 1);
}

Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Contains(const Bytes& haystack, std::span<const std::uint8_t> needle) {
  return std::search(haystack.begin(), haystack.end(),
                     std::boyer_moore_searcher(needle.begin(), needle.end())) != haystack.end();
}

class SoundOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("vortelle_sound_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    output_ = dir_ / "output.raw";
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", output_.c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path dir_, output_;
};

TEST_F(SoundOutput, APlayedMatchWritesTheCrashAndTheWinner) {
  Bytes crash, won;
  {
    TSoundPlayer player;
    ASSERT_TRUE(player.Open());
    const auto c = player.EffectData(TMatchEvent::Crash);
    const auto w = player.EffectData(TMatchEvent::RoundWon);
    ASSERT_GE(c.size(), kCheckedBytes);
    ASSERT_GE(w.size(), kAfterCrashBytes + kCheckedBytes);
    crash.assign(c.begin(), c.begin() + kCheckedBytes);
    won.assign(w.begin() + kAfterCrashBytes, w.begin() + kAfterCrashBytes + kCheckedBytes);
    // Neither starts in silence, or finding it would prove little.
    EXPECT_NE(std::count(crash.begin(), crash.end(), 0), std::ptrdiff_t(crash.size()));
    EXPECT_NE(std::count(won.begin(), won.end(), 0), std::ptrdiff_t(won.size()));
    PlayHeadOn(player);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // Game Over plays out
  }
  const Bytes out = ReadFile(output_);
  ASSERT_FALSE(out.empty());
  EXPECT_TRUE(Contains(out, crash)) << "the crash is not in the output";
  EXPECT_TRUE(Contains(out, won)) << "the winner's effect is not in the output";
}

TEST_F(SoundOutput, MutedWritesSilence) {
  {
    TSoundPlayer player;
    ASSERT_TRUE(player.Open());
    player.SetEnabled(false);
    PlayHeadOn(player);
  }
  const Bytes out = ReadFile(output_);
  ASSERT_GT(out.size(), std::size_t(TSoundPlayer::kRate));  // about a second or more of output
  EXPECT_EQ(std::count(out.begin(), out.end(), 0), std::ptrdiff_t(out.size()));
}

// Muting in the middle of an effect cuts it off. Game Over sounds from 0.3 s to 1.6 s; muted at
// 0.8 s, well under two thirds of it can have reached the output, and some of it must have.
TEST_F(SoundOutput, MutingStopsWhatIsPlaying) {
  std::ptrdiff_t whole = 0;
  {
    TSoundPlayer player;
    ASSERT_TRUE(player.Open());
    const auto effect = player.EffectData(TMatchEvent::GameOver);
    whole = std::ptrdiff_t(effect.size()) - std::count(effect.begin(), effect.end(), 0);
    player.Play(TMatchEvent::GameOver, -1);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    player.SetEnabled(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  }
  const Bytes out = ReadFile(output_);
  const std::ptrdiff_t heard = std::ptrdiff_t(out.size()) - std::count(out.begin(), out.end(), 0);
  EXPECT_GT(heard, 0);
  EXPECT_LT(heard, whole * 2 / 3);
}

// No audio here: the player says so once and every effect is skipped without a word.
TEST(SoundPlayer, NoDeviceIsSilence) {
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  TSoundPlayer player;
  EXPECT_FALSE(player.Open());
  player.Play(TMatchEvent::RoundBanner, -1);
  player.Play(TMatchEvent::Crash, 0);
  EXPECT_FALSE(player.IsOpen());
  EXPECT_TRUE(player.EffectData(TMatchEvent::Crash).empty());
}

}  // namespace
}  // namespace vortelle
