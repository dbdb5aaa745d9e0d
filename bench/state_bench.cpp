// Going back in a match: saving a tick's state, and restoring the state of 30 ticks back, at
// 1920 x 1080 with four computer riders and Strong bullets, as rollback will do every tick.
// Each tick is saved into a ring of 31 states and the state 30 ticks back is released, so the
// arena's undo log holds what a 30-tick window needs and no more.
#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>

#include "heavy_match.h"
#include "engine/labels.h"
#include "engine/match.h"
#include "input/control_board.h"

// Every allocation counted, to show that saving and restoring allocate nothing once the ring
// of states is sized.
namespace {
std::atomic<long> g_allocations{0};
}  // namespace

// The replacements pair malloc with free; GCC cannot see that through the inlined new.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n != 0 ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace vortelle;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kBack = 30;
constexpr int kRing = kBack + 1;

// No waits; the clock is a function of the message point, so a tick played again is the same.
class StepHost : public IMatchHost {
 public:
  void ProcessMessages() override { ++point; }
  void Sleep(int) override {}
  void PaceWait(double) override {}
  std::uint32_t CalendarSeconds() override { return 1000u + std::uint32_t(point / 120); }
  bool PlayVisible() override { return true; }
  int PlayWidth() override { return kWidth + 16; }
  void SetSettingsVisible(bool) override {}
  void PlaceMap(TArena&, const TMatchSettings&) override {}
  int point = 0;
};

TMatchSettings Settings(int level) { return bench::HeavyMatch(level, 0); }

// A match at its ticks, with the ring of states saved so far.
struct Rig {
  explicit Rig(int level) : labels(arena, nullptr), settings(Settings(level)) { Start(); }

  void Start() {
    match = std::make_unique<TMatch>(host, arena, labels, board, settings);
    saved = released = 0;
    // Into the first round, past its first ticks.
    while (match->Advance() && !(match->Phase() == TMatchPhase::Ticking && match->Tick() >= 50)) {
    }
  }
  TMatchState& At(long n) { return ring[std::size_t(n % kRing)]; }
  // One tick played, then its state saved; the state that fell out of the window is released.
  // Returns the seconds the save took.
  double TickAndSave() {
    match->Advance();
    if (match->Phase() != TMatchPhase::Ticking) {
      Start();  // the round ended: a window does not cross it
      return TickAndSave();
    }
    points[std::size_t(saved % kRing)] = host.point;
    const long allocations = g_allocations.load(std::memory_order_relaxed);
    const Clock::time_point t0 = Clock::now();
    match->Save(At(saved));
    if (saved >= released + kBack) {
      released = saved - kBack;
      match->Release(At(released));
    }
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    if (saved >= 2 * kRing) {
      save_allocations += g_allocations.load(std::memory_order_relaxed) - allocations;
      ++counted_saves;
    }
    ++saved;
    return s;
  }

  TArena arena{kWidth, kHeight};
  TPlayLabels labels;
  TControlBoard board;
  TMatchSettings settings;
  StepHost host;
  std::unique_ptr<TMatch> match;
  std::array<TMatchState, kRing> ring;
  std::array<int, kRing> points{};
  long saved = 0;
  long released = 0;  // after a restore the states past it are void; they are not released
  long save_allocations = 0, counted_saves = 0;
};

void BM_SaveState(benchmark::State& state, int level) {
  Rig rig(level);
  for (auto _ : state) state.SetIterationTime(rig.TickAndSave());
  state.counters["logged_changes"] = double(rig.arena.LoggedChanges());
  state.counters["allocs_per_save"] = double(rig.save_allocations) / double(rig.counted_saves);
}

// Restores the state of 30 ticks back and plays the 30 ticks again, saving each as before.
// The time is the restore's; the replay's is a counter, since rollback pays both.
void BM_Restore30Back(benchmark::State& state, int level) {
  Rig rig(level);
  double replay_s = 0.0;
  long replays = 0, restore_allocations = 0;
  for (auto _ : state) {
    while (rig.saved <= kBack) rig.TickAndSave();
    const long back = rig.saved - 1 - kBack;
    const long allocations = g_allocations.load(std::memory_order_relaxed);
    const Clock::time_point t0 = Clock::now();
    const bool ok = rig.match->Restore(rig.At(back));
    const double restore_s = std::chrono::duration<double>(Clock::now() - t0).count();
    restore_allocations += g_allocations.load(std::memory_order_relaxed) - allocations;
    if (!ok) return state.SkipWithError("the state 30 ticks back is not held");
    state.SetIterationTime(restore_s);
    rig.host.point = rig.points[std::size_t(back % kRing)];
    rig.saved = back + 1;
    const Clock::time_point r0 = Clock::now();
    for (int i = 0; i < kBack; ++i) rig.TickAndSave();
    replay_s += std::chrono::duration<double>(Clock::now() - r0).count();
    ++replays;
  }
  state.counters["replay_30_us"] = 1e6 * replay_s / double(replays);
  state.counters["allocs_per_restore"] = double(restore_allocations) / double(replays);
}

}  // namespace

// The manual time leaves out the ticks played around each save and restore, so a fixed count
// keeps a run short: each iteration plays one tick (saves) or 30 (restores).
BENCHMARK_CAPTURE(BM_SaveState, hard, 2)
    ->UseManualTime()
    ->Iterations(3000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SaveState, expert, kExpertLevel)
    ->UseManualTime()
    ->Iterations(3000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Restore30Back, hard, 2)
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Restore30Back, expert, kExpertLevel)
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
