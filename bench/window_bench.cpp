// The play window's cost: what a tick takes beyond its wait in the real windows, the pace the
// game then keeps, and the floor of a bare Qt loop on the same platform. Run it on the
// offscreen platform and under Xvfb (see README.md); the play window's client area is
// 1920 x 1080 and four Hard computer riders play on the blank map.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/match.h"
#include "platform/application.h"
#include "platform/fonts.h"
#include "platform/pace.h"
#include "screens/forms.h"
#include "screens/main.h"
#include "screens/play.h"
#include "screens/settings.h"
#include "sound/sound_player.h"

namespace {

using namespace vortelle;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

double Micros(Clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// Resident and peak memory of this process, in MiB.
double StatusMiB(const char* field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field, 0) == 0)
      return std::stod(line.substr(std::string(field).size())) / 1024.0;
  return 0.0;
}

// A bare window that shows a picture and repaints a few pixels per round of the loop.
class TBareView : public QWidget {
 public:
  TBareView() : frame_(kWidth, kHeight, QImage::Format_RGB32) {
    frame_.fill(Qt::black);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
  }
  void Step(int i) {
    for (int r = 0; r < 4; ++r) {
      const int x = 100 + 400 * r + i % 300, y = 100 + (i / 300) % 800;
      frame_.setPixel(x, y, 0xFF00FFFFu);
      update(x, y, 1, 1);
    }
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    QPainter p(this);
    for (const QRect& r : e->region()) p.drawImage(r, frame_, r);
  }

 private:
  QImage frame_;
};

void BM_QtFloor(benchmark::State& state) {
  TBareView view;
  view.resize(kWidth, kHeight);
  view.show();
  if (!QTest::qWaitForWindowExposed(&view)) state.SkipWithError("window not exposed");
  int i = 0;
  for (auto _ : state) {
    view.Step(i++);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  view.hide();
}

// The play window of the game, laid out as New Game does, with a client area of 1920 x 1080.
bool OpenPlayWindow() {
  MainForm->show();
  MainForm->NewGame1->trigger();
  if (!QTest::qWaitForWindowExposed(PlayForm)) return false;
  PlayForm->showNormal();
  PlayForm->resize(kWidth, kHeight);
  for (int i = 0; i < 100 && PlayForm->Arena().ClientWidth() != kWidth; ++i) QTest::qWait(10);
  SettingsForm->hide();  // as Go! does: the match runs with the Settings window hidden
  return PlayForm->Arena().ClientWidth() == kWidth && PlayForm->Arena().ClientHeight() == kHeight;
}

// The game's match host with a stopwatch on its pace wait; the match talks to this one.
class TWaitWatch : public IMatchHost {
 public:
  explicit TWaitWatch(TQtMatchHost& host) : host_(host) {}

  void ProcessMessages() override { host_.ProcessMessages(); }
  void ProcessMessagesWhilePaused() override { host_.ProcessMessagesWhilePaused(); }
  void Sleep(int ms) override { host_.Sleep(ms); }
  void PaceWait(double ms) override {
    const Clock::time_point start = Clock::now();
    host_.PaceWait(ms);
    last_wait_us_ = Micros(Clock::now() - start);
  }
  std::uint32_t CalendarSeconds() override { return host_.CalendarSeconds(); }
  bool PlayVisible() override { return host_.PlayVisible(); }
  int PlayWidth() override { return host_.PlayWidth(); }
  void SetSettingsVisible(bool visible) override { host_.SetSettingsVisible(visible); }
  void PlaceMap(TArena& arena, const TMatchSettings& s) override { host_.PlaceMap(arena, s); }
  void OnMatchEvent(TMatchEvent event, int rider) override { host_.OnMatchEvent(event, rider); }

  double LastWaitUs() const { return last_wait_us_; }

 private:
  TQtMatchHost& host_;
  double last_wait_us_ = 0.0;
};

struct TTickTimes {
  std::vector<double> Us;        // a tick from the end of the one before: its wait and the rest
  std::vector<double> WaitUs;    // the wait alone
  std::vector<double> BeyondUs;  // the rest: bullets, steps, scores, repaint, messages
  double RssMiB = 0.0;
};

// Plays four computer riders (Hard unless level says otherwise) in the play window until ticks
// tick times are taken; a tick time is only taken between two tick ends of the same round.
TTickTimes PlayTicks(int speed, int speed_ratio, int ticks, int level = 2) {
  TMatchSettings s;
  s.Players = 4;
  s.Rounds = 999999;
  s.Speed = speed;
  s.SpeedRatio = speed_ratio;
  s.BulletsIndex = 0;
  s.KindText.fill("Computer");
  s.DifficultyText.fill(level == 3 ? "Expert" : "Hard");
  s.DifficultyIndex.fill(level);

  TTickTimes out;
  TQtMatchHost& host = SettingsForm->Host();
  TWaitWatch watch(host);
  host.SetSleepScale(0.0);  // the two round waits are not what is measured
  host.SetCalendar([] { return 1000u; });
  int last_round = -1, last_tick = -1;
  Clock::time_point last{};
  host.SetMessageHook([&](const TMessagePoint& p) {
    if (p.Paused || p.Match == nullptr) return;
    const Clock::time_point now = Clock::now();
    const int round = p.Match->RoundIndex(), tick = p.Match->Tick();
    if (round == last_round && tick == last_tick + 1) {
      const double us = Micros(now - last);
      out.Us.push_back(us);
      out.WaitUs.push_back(watch.LastWaitUs());
      out.BeyondUs.push_back(us - watch.LastWaitUs());
    }
    last_round = round;
    last_tick = tick;
    if (int(out.Us.size()) == ticks / 2) out.RssMiB = StatusMiB("VmRSS:");
    if (int(out.Us.size()) >= ticks) SettingsForm->Board.QuitLbl = 'q';
    last = Clock::now();  // the hook's own work is not the tick's
  });
  TMatch match(watch, PlayForm->Arena(), PlayForm->Labels(), SettingsForm->Board, s);
  host.BeginMatch(&match);
  match.Run();
  host.EndMatch();
  host.SetMessageHook({});
  return out;
}

double Mean(const std::vector<double>& v) {
  double sum = 0.0;
  for (double x : v) sum += x;
  return v.empty() ? 0.0 : sum / double(v.size());
}

// A tick's cost beyond its wait, with no wait at all (speed ratio 0).
void BM_WindowTick(benchmark::State& state) {
  std::vector<double> beyond;
  double rss = 0.0;
  for (auto _ : state) {
    const TTickTimes t = PlayTicks(60, 0, 3000);
    state.SetIterationTime(Mean(t.Us) * double(t.Us.size()) / 1e6);
    beyond.insert(beyond.end(), t.BeyondUs.begin(), t.BeyondUs.end());
    rss = t.RssMiB;
  }
  state.counters["mean_us"] = Mean(beyond);
  state.counters["median_us"] = Median(beyond);
  state.counters["rss_MiB"] = rss;
  state.counters["peak_MiB"] = StatusMiB("VmHWM:");
}

// The pace the game keeps: the nominal tick (ratio / speed ms) against the measured one, which
// is the wait (nominal and its overshoot) and the tick's cost beyond it.
void Pace(benchmark::State& state, int level) {
  const int speed = int(state.range(0));
  const double nominal_us = 1000.0 * 500.0 / double(speed);
  const int ticks = int(std::max(200.0, 1e6 / nominal_us));  // about a second of play
  TTickTimes all;
  for (auto _ : state) {
    const TTickTimes t = PlayTicks(speed, 500, ticks, level);
    state.SetIterationTime(Mean(t.Us) * double(t.Us.size()) / 1e6);
    all.Us.insert(all.Us.end(), t.Us.begin(), t.Us.end());
    all.WaitUs.insert(all.WaitUs.end(), t.WaitUs.begin(), t.WaitUs.end());
    all.BeyondUs.insert(all.BeyondUs.end(), t.BeyondUs.begin(), t.BeyondUs.end());
  }
  const double mean = Mean(all.Us);
  state.counters["nominal_us"] = nominal_us;
  state.counters["mean_us"] = mean;
  state.counters["median_us"] = Median(all.Us);
  state.counters["wait_over_us"] = Mean(all.WaitUs) - nominal_us;
  state.counters["beyond_wait_us"] = Mean(all.BeyondUs);
  state.counters["beyond_wait_median_us"] = Median(all.BeyondUs);
  state.counters["pace_pct"] = 100.0 * nominal_us / mean;
}

void BM_WindowPace(benchmark::State& state) {
  Pace(state, 2);
}

// The same with four Expert riders, whose decisions come on top of the tick's work.
void BM_WindowPaceExpert(benchmark::State& state) {
  Pace(state, 3);
}

// The wait alone, without a window: how far past its deadline PaceWait returns.
void BM_PaceWaitAlone(benchmark::State& state) {
  const double ms = 500.0 / double(state.range(0));
  std::vector<double> over;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    PaceWait(ms);
    const double us = Micros(Clock::now() - start);
    state.SetIterationTime(us / 1e6);
    over.push_back(us - 1000.0 * ms);
  }
  state.counters["mean_over_us"] = Mean(over);
  state.counters["median_over_us"] = Median(over);
}

}  // namespace

BENCHMARK(BM_QtFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaceWaitAlone)->Arg(60)->Arg(999)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WindowTick)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WindowPace)
    ->Arg(60)
    ->Arg(999)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_WindowPaceExpert)
    ->Arg(60)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  for (const QString& p : LoadFonts()) std::fprintf(stderr, "%s\n", qPrintable(p));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  CreateForms();
  // VORTELLE_BENCH_SOUND=1: the effects play as in the game, the audio device open throughout
  // (SDL_AUDIODRIVER=disk with SDL_DISKAUDIOFILE=/dev/null where there is no sound card).
  TSoundPlayer sound;
  if (const char* on = std::getenv("VORTELLE_BENCH_SOUND"); on != nullptr && on[0] == '1') {
    if (!sound.Open()) {
      std::fprintf(stderr, "window_bench: no audio device for VORTELLE_BENCH_SOUND\n");
      return 1;
    }
    SettingsForm->Host().SetEventSink([&sound](TMatchEvent e, int r) { sound.Play(e, r); });
    std::fprintf(stderr, "sound on\n");
  }
  if (!OpenPlayWindow()) {
    std::fprintf(stderr, "window_bench: the play window did not open at %d x %d\n", kWidth,
                 kHeight);
    return 1;
  }
  std::fprintf(stderr, "platform %s, play window client area %d x %d\n",
               qPrintable(QGuiApplication::platformName()), PlayForm->Arena().ClientWidth(),
               PlayForm->Arena().ClientHeight());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  DestroyForms();
  return 0;
}
