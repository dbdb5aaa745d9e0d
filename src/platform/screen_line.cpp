/*
 * Shows a short message at the bottom left of its parent widget and hides it when a single-shot
 * timer runs out.
 */
#include "platform/screen_line.h"

#include <algorithm>

namespace vortelle {

TScreenLine::TScreenLine(QWidget* over) : QLabel(over) {
  setStyleSheet(QStringLiteral("QLabel { color: yellow; background: rgba(0, 0, 0, 200); padding: 2px 6px; }"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
  hide_.setSingleShot(true);
  connect(&hide_, &QTimer::timeout, this, &QWidget::hide);
}

void TScreenLine::Say(const QString& text, int ms) {
  setText(text);
  // The height must be settled before the position is worked out from it.
  adjustSize();
  const QWidget* p = parentWidget();
  move(4, std::max(0, p->height() - height() - 4));
  raise();
  show();
  // Starting a running timer again gives a new message its full time.
  hide_.start(ms);
}

}  // namespace vortelle
