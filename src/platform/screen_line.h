#pragma once
#include <QLabel>
#include <QTimer>

namespace vortelle {

// One line of news over a window's bottom edge ("Rider 2 left ..."), gone after a while. It is a
// widget of its own above the arena, so the arena's pixels stay what the match made them.
class TScreenLine : public QLabel {
 public:
  explicit TScreenLine(QWidget* over);
  void Say(const QString& text, int ms = 6000);

 private:
  QTimer hide_;
};

}  // namespace vortelle
