/*
 * Keeps an arena the size of its widget and paints it. Changes become update requests through
 * FlushArena, which paintEvent also runs before drawing from the converted image. While the size
 * is held, resizes leave the arena alone until HoldArenaSize(false) catches up.
 */
#include "platform/arena_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

namespace vortelle {

TArenaView::TArenaView(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {
  // Qt erases nothing before a paint with these attributes, so paintEvent must cover the whole
  // region itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  arena_.SetTrackDirty(true);
}

void TArenaView::FlushArena() {
  frame_.Flush(
      arena_, [this] { update(); },
      [this](const TDirtyRegion::Rect& r) { update(r.x, r.y, r.w, r.h); });
}

void TArenaView::paintEvent(QPaintEvent* event) {
  FlushArena();
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  const QRect area = rect();
  for (const QRect& r : event->region()) {
    // With a 640 wide arena held in an 800 wide window, columns 640 to 799 fall outside and turn
    // black.
    const QRect inside = r & area & frame_.Image().rect();
    if (!inside.isEmpty()) p.drawImage(inside, frame_.Image(), inside);
    // Beyond the arena (only while a resize is on its way): the background, black.
    if (inside != r)
      for (const QRect& rest : QRegion(r).subtracted(QRegion(inside))) p.fillRect(rest, Qt::black);
  }
}

void TArenaView::HoldArenaSize(bool hold) {
  size_held_ = hold;
  if (hold || (arena_.ClientWidth() == width() && arena_.ClientHeight() == height())) return;
  arena_.Resize(width(), height());
  FlushArena();
}

void TArenaView::resizeEvent(QResizeEvent* event) {
  if (size_held_) {
    update();  // what the window gained is black until the arena may follow
    QWidget::resizeEvent(event);
    return;
  }
  arena_.Resize(width(), height());
  FlushArena();
  QWidget::resizeEvent(event);
}

}  // namespace vortelle
