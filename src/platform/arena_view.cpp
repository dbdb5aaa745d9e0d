#include "platform/arena_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

namespace vortelle {

namespace {

// 0x00BBGGRR -> 0xFFRRGGBB. The top byte must be set: some paint paths treat a zero there as
// transparent and show black.
inline QRgb ToRgb32(TColor c) {
  return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

}  // namespace

TArenaView::TArenaView(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  arena_.SetTrackDirty(true);
}

void TArenaView::Convert(int x, int y, int w, int h) {
  const int cw = arena_.ClientWidth(), ch = arena_.ClientHeight();
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + w, cw), y1 = std::min(y + h, ch);
  if (x0 >= x1 || y0 >= y1) return;
  const TColor* src = arena_.Shown();
  for (int row = y0; row < y1; ++row) {
    const TColor* s = src + std::size_t(row) * std::size_t(cw);
    auto* d = reinterpret_cast<QRgb*>(frame_.scanLine(row));
    for (int col = x0; col < x1; ++col) d[col] = ToRgb32(s[col]);
  }
}

void TArenaView::FlushArena() {
  const int cw = arena_.ClientWidth(), ch = arena_.ClientHeight();
  TDirtyRegion& dirty = arena_.Dirty();
  if (frame_.width() != cw || frame_.height() != ch) {
    frame_ = cw > 0 && ch > 0 ? QImage(cw, ch, QImage::Format_RGB32) : QImage();
    dirty.AddAll();
  }
  if (dirty.Empty()) return;
  if (dirty.All()) {
    Convert(0, 0, cw, ch);
    update();
  } else {
    for (int i = 0; i < dirty.Count(); ++i) {
      const TDirtyRegion::Rect& r = dirty[i];
      Convert(r.x, r.y, r.w, r.h);
      update(r.x, r.y, r.w, r.h);
    }
  }
  dirty.Clear();
}

void TArenaView::paintEvent(QPaintEvent* event) {
  FlushArena();
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  const QRect area = rect();
  for (const QRect& r : event->region()) {
    const QRect inside = r & area & frame_.rect();
    if (!inside.isEmpty()) p.drawImage(inside, frame_, inside);
    // Beyond the arena (only while a resize is on its way): the background, black.
    if (inside != r)
      for (const QRect& rest : QRegion(r).subtracted(QRegion(inside))) p.fillRect(rest, Qt::black);
  }
}

void TArenaView::resizeEvent(QResizeEvent* event) {
  arena_.Resize(width(), height());
  FlushArena();
  QWidget::resizeEvent(event);
}

}  // namespace vortelle
