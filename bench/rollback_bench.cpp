// The CPU of going back 15 ticks in a rollback match, at 1920 x 1080 with four riders and Strong
// bullets: the host's TRollbackHost, with a link whose every agreed step comes 15 points late and
// differs from what was played (rider 2 turns), so that each agreed step is a correction of 15
// ticks: the restore, the 15 ticks played again with their states saved, and the bookkeeping.
// Each correction is timed on its own, in this thread's CPU time, from the agreed step's coming
// to the next new point (so one new tick is in it too).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <deque>
#include <vector>

#include "heavy_match.h"
#include "engine/labels.h"
#include "engine/match.h"
#include "engine/players.h"
#include "input/control_board.h"
#include "net/rollback.h"

namespace {

using namespace vortelle;
using namespace vortelle::net;

// This thread's CPU time in seconds: what a correction costs, whatever else the machine runs.
double CpuNow() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

constexpr int kWidth = 1920, kHeight = 1080;
// The agreed step of a point comes once this many points after it were played.
constexpr std::uint32_t kLate = 15;

// The host's platform: no waits, a clock that moves once a second of ticks, and the end of a
// timed correction at the first new point after it.
class Platform : public IMatchHost {
 public:
  void ProcessMessages() override {
    ++points;
    // A correction whose next point is a new round's is timed with the round's set-up: left out.
    if (timing && match != nullptr && match->Phase() == TMatchPhase::Ticking) {
      times.push_back(CpuNow() - t0);
      repainted.push_back(double(DirtyPixels()));
    }
    timing = false;
    // What a window would repaint now: the correction and the new tick.
    if (arena != nullptr) arena->Dirty().Clear();
  }
  std::int64_t DirtyPixels() const {
    if (arena == nullptr) return 0;
    const TDirtyRegion& d = arena->Dirty();
    if (d.All()) return std::int64_t(arena->ClientWidth()) * arena->ClientHeight();
    std::int64_t n = 0;
    for (int i = 0; i < d.Count(); ++i) n += std::int64_t(d[i].w) * d[i].h;
    return n;
  }
  void Sleep(int) override {}
  void PaceWait(double) override {}
  std::uint32_t CalendarSeconds() override { return 1000u + std::uint32_t(points / 120); }
  bool PlayVisible() override { return points < stop_at; }
  int PlayWidth() override { return kWidth + 16; }
  void SetSettingsVisible(bool) override {}
  void PlaceMap(TArena&, const TMatchSettings&) override {}

  std::uint32_t points = 0, stop_at = 0;
  const TMatch* match = nullptr;
  TArena* arena = nullptr;
  bool timing = false;
  double t0 = 0.0;
  std::vector<double> times, repainted;
};

// The other machine, as far as the host can tell: its rider 2 turns at every point, and the host
// hears of it kLate points after it played the point.
class LateLink : public IRollbackLink {
 public:
  explicit LateLink(Platform& p) : platform_(p) {}
  void Service(int) override {}
  void Local(std::uint32_t point, const std::vector<record::TBoardChange>& changes) override {
    At(point).Board = changes;
    played_ = point;
  }
  void Readings(std::uint32_t point, const std::vector<TAnswer>& answers) override {
    At(point).Answers = answers;
  }
  const TBundle* Agreed(std::uint32_t point) override {
    // Once the window has closed the rest comes at once, so that the match can end.
    // Outside the ticks the host waits for it (the banner): it comes then, as it would.
    const bool closing = platform_.points >= platform_.stop_at;
    const bool waiting = match != nullptr && match->Phase() != TMatchPhase::Ticking;
    if (point < base_ || point > played_ || (played_ - point + 1 < kLate && !closing && !waiting))
      return nullptr;
    TBundle& b = At(point);
    if (b.Point != point + 1) {  // composed once
      b.Point = point + 1;
      const TPlayerConst& p = kPlayers[1];
      b.Board.push_back(record::TBoardChange{record::TBoardField::Direct2,
                                             std::uint8_t(point % 2 == 0 ? p.Up : p.Left)});
      platform_.timing = !closing && !waiting;
      platform_.t0 = CpuNow();
    }
    return &b;
  }
  void Forget(std::uint32_t point) override {
    while (base_ < point && !steps_.empty()) {
      steps_.pop_front();
      ++base_;
    }
  }
  void SendHash(const THash&) override {}
  void Leave() override {}
  const std::string& Ended() const override { return ended_; }
  const TMatch* match = nullptr;

 private:
  TBundle& At(std::uint32_t point) {
    while (base_ + steps_.size() <= point) steps_.emplace_back();
    return steps_[point - base_];
  }
  Platform& platform_;
  std::deque<TBundle> steps_;
  std::uint32_t base_ = 0, played_ = 0;
  std::string ended_;
};

TMatchSettings Settings(int level) { return bench::HeavyMatch(level, 2); }

double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, std::size_t(q * double(v.size())))];
}

// Plays until `corrections` corrections of 15 ticks have been timed.
void BM_Rollback15(benchmark::State& state, int level) {
  const std::size_t corrections = std::size_t(state.range(0));
  std::vector<double> all, repainted;
  TRollbackCounters counters;
  for (auto _ : state) {
    TArena arena(kWidth, kHeight);
    TPlayLabels labels(arena, nullptr);
    TControlBoard board;
    Platform platform;
    // The match ends (its window closes, on every machine alike) once enough were timed: each
    // new point of a tick brings one correction.
    platform.stop_at = std::uint32_t(corrections) + 400;
    platform.times.reserve(corrections + 400);
    platform.repainted.reserve(corrections + 400);
    arena.SetTrackDirty(true);
    platform.arena = &arena;
    LateLink link(platform);
    TRollbackHost host(platform, arena, labels, board, link, 0x1, true);
    host.SetDelay(0);
    TMatch match(host, arena, labels, board, Settings(level));
    link.match = platform.match = &match;
    host.Run(match);
    all.insert(all.end(), platform.times.begin(), platform.times.end());
    repainted.insert(repainted.end(), platform.repainted.begin(), platform.repainted.end());
    counters = host.Counters();
  }
  state.counters["median_us"] = 1e6 * Quantile(all, 0.5);
  state.counters["p99_us"] = 1e6 * Quantile(all, 0.99);
  state.counters["corrections"] = double(counters.Corrections);
  state.counters["deepest"] = double(counters.Deepest);
  // The window's repaint after a correction of 15 ticks and one new tick (the dirty region).
  state.counters["repaint_px_median"] = Quantile(repainted, 0.5);
  state.counters["repaint_px_p99"] = Quantile(repainted, 0.99);
  state.counters["pixels_undone_per_correction"] =
      counters.Corrections == 0 ? 0.0 : double(counters.Repainted) / double(counters.Corrections);
}

}  // namespace

BENCHMARK_CAPTURE(BM_Rollback15, hard, 2)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Rollback15, expert, kExpertLevel)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
