#include "screens/replay_view.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <algorithm>
#include <cmath>

#include "engine/match.h"
#include "maps/map_access.h"
#include "platform/fonts.h"
#include "platform/message.h"

namespace vortelle {

TReplayWindow* ReplayWindow = nullptr;

namespace {

const QString kTitle = QStringLiteral("Vortelle replay  (P pauses, Esc stops)");

}  // namespace

// The replay's clock and keyboard: real waits at the recorded pace, and the window's own keys
// handled at every message point. The stream answers every question; this host is never asked.
class TReplayWindow::TWaitHost : public IMatchHost {
 public:
  explicit TWaitHost(TReplayWindow& w) : w_(w) {}
  void ProcessMessages() override { w_.HandleEvents(); }
  void Sleep(int ms) override {
    // The banner's wait, with P and Esc still heard.
    QElapsedTimer t;
    t.start();
    const double total = double(ms) * w_.wait_scale_;
    while (w_.playback_ != nullptr && !w_.playback_->Stopped()) {
      QCoreApplication::processEvents();
      const double left = total - double(t.elapsed());
      if (left <= 0.0) break;
      QThread::msleep(unsigned(std::min(10.0, left)));
    }
  }
  // In slices: a replay's Speed Ratio may ask for a tick of weeks, and P, Esc and closing the
  // window are heard meanwhile.
  void PaceWait(double ms) override {
    w_.pacer_.Wait(ms * w_.wait_scale_, [this] {
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      return w_.playback_ != nullptr && !w_.playback_->Stopped();
    });
  }
  std::uint32_t CalendarSeconds() override { return 0; }
  bool PlayVisible() override { return true; }
  int PlayWidth() override { return 0; }
  void SetSettingsVisible(bool) override {}
  void PlaceMap(TArena&, const TMatchSettings&) override {}

 private:
  TReplayWindow& w_;
};

TReplayWindow::TReplayWindow() : raster_(PlayLabelFont()) {
  setWindowTitle(kTitle);
}

TReplayWindow::~TReplayWindow() = default;

void TReplayWindow::HandleEvents() {
  Flush();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  while (paused_ && playback_ != nullptr && !playback_->Stopped())
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

QString TReplayWindow::Play(const record::TReplay& replay) {
  if (playback_ != nullptr) return {};
  // A fresh arena: nothing of an earlier replay may remain beneath the labels.
  Arena() = TArena();
  Arena().SetTrackDirty(true);
  labels_.reset();
  // A replay from the simulator has labels that put no pixels on the arena.
  labels_.emplace(Arena(), replay.Start.LabelFont.empty() ? nullptr : &raster_);
  board_ = TControlBoard{};
  paused_ = false;
  pacer_ = TPacer{};

  TWaitHost waits(*this);
  record::TReplaySteps steps(replay);
  record::TStepHost host(steps, waits, Arena(), *labels_, board_, MapAccess());
  host.SetOnResize([this](int w, int h) { FitTo(w, h); });
  playback_ = &host;
  struct EndAtExit {
    TReplayWindow& w;
    ~EndAtExit() { w.playback_ = nullptr; }
  } end{*this};

  setWindowTitle(kTitle);
  ShowFramed();  // first, so that the size fitted to the screen counts the frame
  host.Begin(replay.Start);
  raise();
  activateWindow();
  TMatch match(host, Arena(), *labels_, board_, replay.Start.Settings);
  QString result;
  try {
    match.Run();
  } catch (const std::exception& e) {
    if (host.Divergence().empty()) result = QString::fromUtf8(e.what());
  }
  host.Finish();
  if (!host.Divergence().empty()) result = QString::fromStdString(host.Divergence());
  Flush();
  setWindowTitle(host.Stopped() ? QStringLiteral("Vortelle replay (stopped)")
                                : QStringLiteral("Vortelle replay (ended)"));
  return result;
}

void TReplayWindow::Stop() {
  paused_ = false;
  if (playback_ != nullptr) playback_->Stop();
}

void TReplayWindow::keyPressEvent(QKeyEvent* event) {
  Guarded([&] {
    if (event->key() == Qt::Key_P) {
      if (playback_ != nullptr) paused_ = !paused_;
    } else if (event->key() == Qt::Key_Escape) {
      if (playback_ != nullptr)
        Stop();
      else
        close();
    }
  });
  event->accept();
}

void TReplayWindow::closeEvent(QCloseEvent* event) {
  Guarded([this] { Stop(); });
  event->accept();
}

}  // namespace vortelle
