#include "platform/scaled_view.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <algorithm>
#include <cmath>

namespace vortelle {

namespace {

// Long enough for a window manager to frame a new window; without one nothing frames it.
constexpr int kFrameWaitMs = 300;

}  // namespace

TScaledArenaView::TScaledArenaView(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::StrongFocus);
}

void TScaledArenaView::ShowFramed() {
  show();
  QElapsedTimer waited;
  waited.start();
  while (frameGeometry().size() == size() && waited.elapsed() < kFrameWaitMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(5);
  }
}

void TScaledArenaView::FitTo(int w, int h) {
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
  // A window that grew past the screen's edge moves back onto it.
  const QRect outer(frameGeometry().topLeft(), size + frame);
  if (isVisible() && !avail.contains(outer))
    move(std::clamp(outer.x(), avail.left(), std::max(avail.left(), avail.right() + 1 - outer.width())),
         std::clamp(outer.y(), avail.top(), std::max(avail.top(), avail.bottom() + 1 - outer.height())));
  update();
}

void TScaledArenaView::Flush() {
  frame_.Flush(
      arena_, [this] { update(); },
      [this](const TDirtyRegion::Rect& r) {
        // Where the picture is scaled, the repaint covers every window pixel the rectangle
        // reaches.
        update(int(std::floor(r.x * scale_)) - 1, int(std::floor(r.y * scale_)) - 1,
               int(std::ceil(r.w * scale_)) + 3, int(std::ceil(r.h * scale_)) + 3);
      });
}

void TScaledArenaView::paintEvent(QPaintEvent* event) {
  // A palette change repaints the whole window; the picture is converted again for it.
  if (frame_.Outdated())
    frame_.Flush(
        arena_, [] {}, [](const TDirtyRegion::Rect&) {});
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  if (frame_.Image().isNull()) {
    p.fillRect(event->rect(), Qt::black);
    return;
  }
  if (scale_ == 1.0) {
    for (const QRect& r : event->region()) {
      const QRect inside = r & frame_.Image().rect();
      if (!inside.isEmpty()) p.drawImage(inside, frame_.Image(), inside);
      if (inside != r)
        for (const QRect& rest : QRegion(r).subtracted(QRegion(inside))) p.fillRect(rest, Qt::black);
    }
    return;
  }
  p.setClipRegion(event->region());
  p.drawImage(QRectF(0, 0, frame_.Image().width() * scale_, frame_.Image().height() * scale_),
              frame_.Image());
}

}  // namespace vortelle
