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

// 0x00BBGGRR -> 0xFFRRGGBB, as the play window shows it.
inline QRgb ToRgb32(TColor c) {
  return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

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

void TScaledArenaView::paintEvent(QPaintEvent* event) {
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

}  // namespace vortelle
