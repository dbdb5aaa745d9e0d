// What starting a sound effect costs the match: TSoundPlayer::Play at a crash, timed alone, with
// the device open and mixing. Where there is no sound card, run it with SDL's disk driver:
//   SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null build/sound_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "sound/sound_player.h"

namespace {

using Clock = std::chrono::steady_clock;

vortelle::TSoundPlayer* Player = nullptr;

// One effect started every 2 ms, so that the mixer is busy with many at once, as in a match
// with four riders firing.
void BM_PlayCrash(benchmark::State& state) {
  std::vector<double> us;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    Player->Play(vortelle::TMatchEvent::Crash, 0);
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(s);
    us.push_back(s * 1e6);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The slow ones are those that found the mixer at work: they wait for its lock.
  std::sort(us.begin(), us.end());
  state.counters["p99_us"] = us[us.size() * 99 / 100];
  state.counters["max_us"] = us.back();
}

}  // namespace

BENCHMARK(BM_PlayCrash)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1000);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  vortelle::TSoundPlayer player;
  if (!player.Open()) {
    std::fprintf(stderr, "sound_bench: no audio device (try SDL_AUDIODRIVER=disk)\n");
    return 1;
  }
  Player = &player;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
