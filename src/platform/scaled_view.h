#pragma once
#include <QImage>
#include <QWidget>

#include "engine/arena.h"
#include "platform/arena_frame.h"

namespace vortelle {

// A window that shows an arena whose size it does not choose (a replay's, another machine's):
// at its own size where the screen has room, scaled down without smoothing where it has not.
// Only what changed since the last flush is converted and repainted.
class TScaledArenaView : public QWidget {
 public:
  explicit TScaledArenaView(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::Window);

  TArena& Arena() { return arena_; }
  const TArena& Arena() const { return arena_; }
  // How the arena is shown: 1, or smaller where the screen is.
  double Scale() const { return scale_; }

  // Hands what changed in the arena to the window system as repaint requests.
  void Flush();
  // The arena is now w x h: sizes the window to show all of it.
  void FitTo(int w, int h);
  // Shows the window and gives the window system a moment to frame it, so that the size fitted
  // afterwards counts the frame and the window can be kept on the screen.
  void ShowFramed();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TArena arena_;
  TArenaFrame frame_;
  double scale_ = 1.0;
};

}  // namespace vortelle
