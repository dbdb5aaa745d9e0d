// Engine speed: the tick alone, whole matches with their round set-ups, and the simulator's run.
// Every iteration plays the same match (a fixed start second), so runs compare like for like.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <stdexcept>
#include <vector>

#include "engine/labels.h"
#include "engine/match.h"
#include "input/control_board.h"
#include "sim/sim_host.h"
#include "sim/sim_options.h"

namespace {

using namespace vortelle;
using Clock = std::chrono::steady_clock;

// This thread's CPU time: what the work took when the shared machine lets other processes in.
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// The simulator's host, timing the two halves of every round: the set-up (from the previous
// round's closing wait, or the start, to the banner) and the ticks (banner to closing wait),
// in wall-clock time and in CPU time.
class TTimedHost : public sim::TSimHost {
 public:
  using TSimHost::TSimHost;

  void Start() {
    mark_ = Clock::now();
    cpu_mark_ = ThreadCpuSeconds();
    in_ticks_ = false;
  }
  void Sleep(int ms) override {
    const Clock::time_point now = Clock::now();
    const double cpu_now = ThreadCpuSeconds();
    const double wall = std::chrono::duration<double>(now - mark_).count();
    (in_ticks_ ? tick_.Wall : setup_.Wall) += wall;
    (in_ticks_ ? tick_.Cpu : setup_.Cpu) += cpu_now - cpu_mark_;
    mark_ = now;
    cpu_mark_ = cpu_now;
    in_ticks_ = !in_ticks_;
    TSimHost::Sleep(ms);
  }
  struct TSeconds {
    double Wall = 0.0;
    double Cpu = 0.0;
  };
  const TSeconds& Ticks() const { return tick_; }
  const TSeconds& SetUps() const { return setup_; }

 private:
  Clock::time_point mark_;
  double cpu_mark_ = 0.0;
  bool in_ticks_ = false;
  TSeconds tick_, setup_;
};

enum class TMeasure { TickAlone, WholeMatch };

sim::TSimOptions Options(const char* bullets, const char* map) {
  const std::vector<std::string> args{"--players", "4",     "--difficulty", "hard",
                                      "--bullets", bullets, "--map",        map,
                                      "--seed",    "1000"};
  sim::TParseResult parsed = sim::ParseSimArgs(args, 0);
  if (!parsed.Options) throw std::runtime_error(parsed.Error);
  return *parsed.Options;
}

// Plays the match in an arena that lives across iterations, as the play window's does.
void PlayMatches(benchmark::State& state, const sim::TSimOptions& options, TMeasure measure) {
  TArena arena(options.Width, options.Height);
  TPlayLabels labels(arena, nullptr);
  TTimedHost::TSeconds ticks_time, setup_time;
  long long ticks = 0, rounds = 0;
  for (auto _ : state) {
    TControlBoard board;
    TTimedHost host(options.Seed, options.Width, nullptr);
    TMatch match(host, arena, labels, board, options.Settings);
    host.Start();
    match.Run();
    const TTimedHost::TSeconds t = host.Ticks(), s = host.SetUps();
    state.SetIterationTime(measure == TMeasure::TickAlone ? t.Wall : t.Wall + s.Wall);
    ticks_time.Wall += t.Wall;
    ticks_time.Cpu += t.Cpu;
    setup_time.Wall += s.Wall;
    setup_time.Cpu += s.Cpu;
    ticks += host.Totals().Ticks;
    rounds += host.Totals().Rounds;
  }
  const bool alone = measure == TMeasure::TickAlone;
  const double wall = ticks_time.Wall + (alone ? 0.0 : setup_time.Wall);
  const double cpu = ticks_time.Cpu + (alone ? 0.0 : setup_time.Cpu);
  state.counters["ticks_per_s"] = double(ticks) / wall;
  state.counters["ticks_per_cpu_s"] = double(ticks) / cpu;
  state.counters["ticks_per_round"] = double(ticks) / double(rounds);
  state.counters["setup_us_per_round"] = 1e6 * setup_time.Wall / double(rounds);
}

void BM_Tick(benchmark::State& state, const char* bullets, const char* map) {
  PlayMatches(state, Options(bullets, map), TMeasure::TickAlone);
}

void BM_Match(benchmark::State& state, const char* bullets, const char* map) {
  PlayMatches(state, Options(bullets, map), TMeasure::WholeMatch);
}

// vortelle-sim as a whole, as a user runs it: process start, arena, ten rounds, exit. The
// rate is the match's ticks over the wall time from launch to exit.
void BM_SimProgram(benchmark::State& state) {
  const char* const args[] = {VORTELLE_SIM_BINARY,
                              "--players",
                              "4",
                              "--difficulty",
                              "hard",
                              "--bullets",
                              "strong",
                              "--map",
                              "border",
                              "--seed",
                              "1000"};
  std::vector<char*> argv;
  for (const char* a : args) argv.push_back(const_cast<char*>(a));
  argv.push_back(nullptr);
  long long ticks = 0;
  double seconds = 0.0;
  for (auto _ : state) {
    int pipe_fd[2];
    if (pipe(pipe_fd) != 0) return state.SkipWithError("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fd[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipe_fd[0]);
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    const int err = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fd[1]);
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = read(pipe_fd[0], buf, sizeof buf)) > 0;) out.append(buf, std::size_t(n));
    close(pipe_fd[0]);
    int status = 0;
    if (err == 0) waitpid(pid, &status, 0);
    const double run = std::chrono::duration<double>(Clock::now() - start).count();
    const std::size_t at = out.find("\nticks: ");
    if (err != 0 || status != 0 || at == std::string::npos)
      return state.SkipWithError("vortelle-sim failed");
    state.SetIterationTime(run);
    seconds += run;
    ticks += std::stoll(out.substr(at + 8));
  }
  state.counters["ticks_per_s"] = double(ticks) / seconds;
}

// Floors: what the machine needs for the pixel work alone, to say how close the engine is.
// The tick: four heads, two crossing the rows and two the columns, each reading 7 pixels and
// writing 2 around itself per tick, about the 28 reads and 8 writes a four-rider tick makes.
void BM_PixelFloor(benchmark::State& state) {
  TArena arena(1016, 700);
  std::array<TPoint, 4> heads{{{507, 36}, {507, 685}, {999, 363}, {15, 363}}};
  constexpr std::array<TPoint, 4> kStep{{{0, 1}, {0, -1}, {-1, 0}, {1, 0}}};
  long long ticks = 0;
  TColor sum = 0;
  for (auto _ : state) {
    for (int t = 0; t < 600; ++t) {
      for (std::size_t r = 0; r < 4; ++r) {
        const TPoint h = heads[r], d = kStep[r];
        sum += arena.Read(h.X + d.X, h.Y + d.Y) + arena.Read(h.X + 2 * d.X, h.Y + 2 * d.Y) +
               arena.Read(h.X + 3 * d.X, h.Y + 3 * d.Y) + arena.Read(h.X + d.Y, h.Y + d.X) +
               arena.Read(h.X - d.Y, h.Y - d.X) + arena.Read(h.X + 2 * d.Y, h.Y + 2 * d.X) +
               arena.Read(h.X, h.Y);
        arena.Write(h.X, h.Y, TColor(t));
        arena.Write(h.X - 5 * d.X, h.Y - 5 * d.Y, clBlack);
        heads[r] = {h.X + d.X, h.Y + d.Y};
      }
    }
    for (std::size_t r = 0; r < 4; ++r)
      heads[r] = {heads[r].X - 600 * kStep[r].X, heads[r].Y - 600 * kStep[r].Y};
    ticks += 600;
  }
  benchmark::DoNotOptimize(sum);
  state.counters["ticks_per_s"] = benchmark::Counter(double(ticks), benchmark::Counter::kIsRate);
}

// Round set-up: a blank map needs at least the client area written once.
void BM_FillFloor(benchmark::State& state) {
  std::vector<TColor> surface(1016 * 700);
  for (auto _ : state) {
    std::fill(surface.begin(), surface.end(), clBlack + TColor(state.iterations() & 1));
    benchmark::DoNotOptimize(surface.data());
  }
}

}  // namespace

BENCHMARK_CAPTURE(BM_Tick, strong_border, "strong", "border")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Match, strong_border, "strong", "border")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimProgram)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Tick, off_blank, "off", "blank")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Match, strong_blank, "strong", "blank")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_PixelFloor);
BENCHMARK(BM_FillFloor)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
