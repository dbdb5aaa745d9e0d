// The cost of one Expert decision, in the positions real play brings: riders move as the match
// moves them (trail pixel, step, crash test; bullets off, or Strong bullets fired and stepped as
// the match does), rounds follow one another, and only the Expert's calls are timed. Besides the
// mean per decision it reports the 99th percentile and the slowest decision, and the work (pixels
// filled, blocks searched) per decision.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include <time.h>

#include "bullets/bullet.h"
#include "computer/expert.h"
#include "computer/fire.h"
#include "computer/steer.h"
#include "engine/arena.h"
#include "engine/rider_state.h"
#include "engine/settings.h"
#include "input/control_board.h"
#include "maps/place_map.h"

namespace {

using namespace vortelle;
using Clock = std::chrono::steady_clock;

// This thread's CPU time: on a shared machine the wall clock also counts other processes' turns.
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

struct TRider {
  TPoint Head;
  bool Riding = true;
};

// The other riders, in rider order, leaving out the rider itself.
constexpr std::array<std::array<int, 3>, 4> kOthers{{{1, 2, 3}, {0, 2, 3}, {0, 1, 3}, {0, 1, 2}}};

// Four riders on a map; levels[r] is the steering index. Plays on from round to round.
class TDriver {
 public:
  TDriver(int cw, int ch, const char* map, std::array<int, 4> levels, bool strong)
      : arena_(cw, ch), levels_(levels), strong_(strong) {
    settings_.PremadeMap = map;
    expert_.Reserve(cw, ch);  // as the match does when it starts
    NewRound();
  }

  // Plays until the next Expert decision has been made; returns its wall-clock seconds and
  // leaves its CPU seconds in cpu.
  double NextDecision(double& cpu) {
    while (true) {
      if (rider_ == 0) {
        if (strong_ && tick_ > 0) StepLiveBullets();  // the end of the tick before
        if (Alive() <= 1) NewRound();
        ++tick_;
        random_.Seed(std::uint32_t(1000 + tick_ / 120));
        if (strong_) StepLiveBullets();
      }
      const int r = rider_;
      rider_ = (rider_ + 1) % 4;
      TRider& me = riders_[std::size_t(r)];
      if (!me.Riding) continue;
      const TPlayerConst& p = kPlayers[std::size_t(r)];
      char heading;
      bool fire = false;
      double took = -1.0;
      if (levels_[std::size_t(r)] == kExpertLevel) {
        TExpertView v;
        v.Round = round_;
        v.Tick = tick_;
        v.Players = 4;
        v.BulletsOn = v.StrongBullets = strong_;
        for (std::size_t i = 0; i < 4; ++i) {
          v.Heads[i] = riders_[i].Head;
          v.Riding[i] = riders_[i].Riding;
          const TBulletState& b = bullets_[i];
          v.Bullets[i] = {
              board_.AliveLbl[i], board_.AliveLbl[i] && b.StepCount != 0, b.Heading, {b.X, b.Y}};
        }
        const double c0 = ThreadCpuSeconds();
        const Clock::time_point t0 = Clock::now();
        heading = expert_.Steer(arena_, random_, r, v, preferred_);
        if (strong_) fire = expert_.Fire(arena_, r, v, heading) == 1;
        took = std::chrono::duration<double>(Clock::now() - t0).count();
        cpu = ThreadCpuSeconds() - c0;
        if (cpu > slowest_) {
          slowest_ = cpu;
          slowest_tick_ = tick_;
          slowest_pixels_ = expert_.LastWork().FillPixels;
        }
        pixels_ += expert_.LastWork().FillPixels;
        blocks_ += expert_.LastWork().CoarseBlocks;
      } else {
        heading = ComputerSteer(arena_, random_, r, me.Head.X, me.Head.Y, levels_[std::size_t(r)],
                                preferred_);
        if (strong_) {
          std::array<TPoint, 3> others;
          for (std::size_t i = 0; i < 3; ++i)
            others[i] = riders_[std::size_t(kOthers[std::size_t(r)][i])].Head;
          fire = ComputerFire(arena_, r, me.Head.X, me.Head.Y, others, 2, heading) == 1;
        }
      }
      TBulletState& b = bullets_[std::size_t(r)];
      const bool request = fire && b.Cooldown == 0;
      if (request && b.StepCount == 0) {
        b.Heading = heading;
        b.X = me.Head.X;
        b.Y = me.Head.Y;
      }
      arena_.Write(me.Head.X, me.Head.Y, p.Color);
      const TPoint step = StepOf(p, heading);
      me.Head = {me.Head.X + step.X, me.Head.Y + step.Y};
      if (arena_.Read(me.Head.X, me.Head.Y) != clBlack) me.Riding = false;
      if (request && BulletStep(r, b, arena_, board_, TStrength::Strong) != TBulletResult::Refused)
        ++b.StepCount;
      if (took >= 0.0) return took;
    }
  }

  long long Pixels() const { return pixels_; }
  // The slowest decision in CPU time: the tick of its round and the pixels its fills visited.
  int SlowestTick() const { return slowest_tick_; }
  int SlowestPixels() const { return slowest_pixels_; }
  long long Blocks() const { return blocks_; }
  int Rounds() const { return round_ + 1; }

 private:
  int Alive() const {
    int n = 0;
    for (const TRider& r : riders_) n += r.Riding ? 1 : 0;
    return n;
  }
  void StepLiveBullets() {
    for (int r = 0; r < 4; ++r)
      if (board_.AliveLbl[std::size_t(r)])
        BulletStep(r, bullets_[std::size_t(r)], arena_, board_, TStrength::Strong);
  }
  void NewRound() {
    ++round_;
    board_.AliveLbl.fill(false);
    bullets_ = {};
    arena_.Clear();
    PlaceMap(arena_, settings_);
    const int w = arena_.MapPictureWidth(), h = arena_.MapPictureHeight();
    for (int x = 0; x < w; ++x) {
      arena_.WriteMapPixel(x, 0, clBlue);
      arena_.WriteMapPixel(x, h - 1, clBlue);
    }
    for (int y = 0; y < h; ++y) {
      arena_.WriteMapPixel(0, y, clBlue);
      arena_.WriteMapPixel(w - 1, y, clBlue);
    }
    arena_.ComposeMap();
    for (int r = 0; r < 4; ++r) {
      riders_[std::size_t(r)] = {StartPosition(r, arena_.ClientWidth(), arena_.ClientHeight()),
                                 true};
      preferred_[std::size_t(r)] =
          kPlayers[std::size_t(r)].PreferredByDraw[std::size_t((round_ + r) % 4)];
    }
    tick_ = 0;
    rider_ = 0;
  }

  TArena arena_;
  TMatchSettings settings_;
  std::array<int, 4> levels_;
  bool strong_;
  TControlBoard board_;
  std::array<TBulletState, 4> bullets_{};
  std::array<TRider, 4> riders_{};
  std::array<char, 4> preferred_{};
  TRandom random_;
  TExpert expert_;
  int round_ = -1;
  int tick_ = 0;
  int rider_ = 0;
  long long pixels_ = 0, blocks_ = 0;
  double slowest_ = 0.0;
  int slowest_tick_ = 0, slowest_pixels_ = 0;
};

// args: width, height; how many riders (from rider 1) play at Expert, the rest at Hard.
void BM_ExpertDecision(benchmark::State& state, const char* map, bool strong = false) {
  const int experts = int(state.range(2));
  std::array<int, 4> levels{};
  for (int r = 0; r < 4; ++r) levels[std::size_t(r)] = r < experts ? kExpertLevel : 2;
  TDriver driver(int(state.range(0)), int(state.range(1)), map, levels, strong);
  std::vector<double> took, cpu;
  took.reserve(1 << 20);
  cpu.reserve(1 << 20);
  for (auto _ : state) {
    double c = 0.0;
    const double s = driver.NextDecision(c);
    state.SetIterationTime(s);
    if (took.size() < took.capacity()) {
      took.push_back(s);
      cpu.push_back(c);
    }
  }
  if (took.empty()) return;
  const double n = double(took.size());
  for (auto [v, name] : {std::pair{&took, "wall"}, std::pair{&cpu, "cpu"}}) {
    std::sort(v->begin(), v->end());
    double sum = 0.0;
    for (double s : *v) sum += s;
    state.counters[std::string(name) + "_mean_us"] = 1e6 * sum / n;
    state.counters[std::string(name) + "_p99_us"] = 1e6 * (*v)[std::size_t(0.99 * (n - 1))];
    state.counters[std::string(name) + "_max_us"] = 1e6 * v->back();
  }
  state.counters["pixels"] = double(driver.Pixels()) / double(state.iterations());
  state.counters["blocks"] = double(driver.Blocks()) / double(state.iterations());
  state.counters["rounds"] = driver.Rounds();
  state.counters["slowest_tick"] = driver.SlowestTick();
  state.counters["slowest_pixels"] = driver.SlowestPixels();
}

}  // namespace

// Enough decisions to pass through several rounds' openings, middles and ends.
BENCHMARK_CAPTURE(BM_ExpertDecision, blank, "Blank")
    ->Args({1920, 1080, 1})
    ->Args({1920, 1080, 4})
    ->Args({1016, 700, 1})
    ->Args({400, 300, 1})
    ->Iterations(300000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ExpertDecision, logo, "Logo")
    ->Args({1920, 1080, 1})
    ->Iterations(300000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
// Strong bullets: the Expert's own shots (Fire timed with Steer) and its fills around bullets.
BENCHMARK_CAPTURE(BM_ExpertDecision, blank_strong, "Blank", true)
    ->Args({1920, 1080, 1})
    ->Args({1920, 1080, 4})
    ->Args({400, 300, 1})
    ->Iterations(300000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
