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

// 0x00BBGGRR -> 0xFFRRGGBB, as the play window shows it.
inline QRgb ToRgb32(TColor c) {
  return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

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
  void PaceWait(double ms) override { w_.pacer_.Wait(ms * w_.wait_scale_); }
  std::uint32_t CalendarSeconds() override { return 0; }
  bool PlayVisible() override { return true; }
  int PlayWidth() override { return 0; }
  void SetSettingsVisible(bool) override {}
  void PlaceMap(TArena&, const TMatchSettings&) override {}

 private:
  TReplayWindow& w_;
};

TReplayWindow::TReplayWindow()
    : QWidget(nullptr, Qt::Window), raster_(PlayLabelFont()) {
  setWindowTitle(kTitle);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::StrongFocus);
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
  arena_ = TArena();
  arena_.SetTrackDirty(true);
  labels_.reset();
  // A replay from the simulator has labels that put no pixels on the arena.
  labels_.emplace(arena_, replay.LabelFont.empty() ? nullptr : &raster_);
  board_ = TControlBoard{};
  paused_ = false;
  pacer_ = TPacer{};

  TWaitHost waits(*this);
  record::TPlaybackHost host(replay, waits, arena_, *labels_, board_, MapAccess());
  host.SetOnResize([this](int w, int h) { FitTo(w, h); });
  playback_ = &host;
  struct EndAtExit {
    TReplayWindow& w;
    ~EndAtExit() { w.playback_ = nullptr; }
  } end{*this};

  setWindowTitle(kTitle);
  show();  // first, so that the frame is known when the size is fitted to the screen
  host.Begin();
  raise();
  activateWindow();
  TMatch match(host, arena_, *labels_, board_, replay.Settings);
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

void TReplayWindow::FitTo(int w, int h) {
  QRect avail(0, 0, w, h);
  if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
    avail = s->availableGeometry();
  // Room beside the window's frame and title bar, once the window system has given them.
  const QSize frame = isVisible() ? frameGeometry().size() - size() : QSize(0, 0);
  const double room_w = std::max(avail.width() - frame.width(), 1);
  const double room_h = std::max(avail.height() - frame.height(), 1);
  scale_ = std::min({1.0, room_w / std::max(w, 1), room_h / std::max(h, 1)});
  const QSize size(std::max(1, int(std::lround(w * scale_))), std::max(1, int(std::lround(h * scale_))));
  setFixedSize(size);
  update();
}

void TReplayWindow::Flush() {
  const int cw = arena_.ClientWidth(), ch = arena_.ClientHeight();
  TDirtyRegion& dirty = arena_.Dirty();
  if (frame_.width() != cw || frame_.height() != ch) {
    frame_ = cw > 0 && ch > 0 ? QImage(cw, ch, QImage::Format_RGB32) : QImage();
    dirty.AddAll();
  }
  if (dirty.Empty()) return;
  auto convert = [&](int x, int y, int w, int h) {
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + w, cw), y1 = std::min(y + h, ch);
    const TColor* src = arena_.Shown();
    for (int row = y0; row < y1; ++row) {
      const TColor* s = src + std::size_t(row) * std::size_t(cw);
      auto* d = reinterpret_cast<QRgb*>(frame_.scanLine(row));
      for (int col = x0; col < x1; ++col) d[col] = ToRgb32(s[col]);
    }
  };
  if (dirty.All()) {
    convert(0, 0, cw, ch);
    update();
  } else {
    for (int i = 0; i < dirty.Count(); ++i) {
      const TDirtyRegion::Rect& r = dirty[i];
      convert(r.x, r.y, r.w, r.h);
      // Where the picture is scaled, the repaint covers every window pixel the rectangle
      // reaches.
      update(int(std::floor(r.x * scale_)) - 1, int(std::floor(r.y * scale_)) - 1,
             int(std::ceil(r.w * scale_)) + 3, int(std::ceil(r.h * scale_)) + 3);
    }
  }
  dirty.Clear();
}

void TReplayWindow::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  if (frame_.isNull()) {
    p.fillRect(event->rect(), Qt::black);
    return;
  }
  if (scale_ == 1.0) {
    for (const QRect& r : event->region()) {
      const QRect inside = r & frame_.rect();
      if (!inside.isEmpty()) p.drawImage(inside, frame_, inside);
      if (inside != r)
        for (const QRect& rest : QRegion(r).subtracted(QRegion(inside))) p.fillRect(rest, Qt::black);
    }
    return;
  }
  p.setClipRegion(event->region());
  p.drawImage(QRectF(0, 0, frame_.width() * scale_, frame_.height() * scale_), frame_);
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
