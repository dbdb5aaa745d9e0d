#pragma once
#include <QImage>
#include <QWidget>

#include "engine/arena.h"
#include "platform/arena_frame.h"

namespace vortelle {

// A window whose whole client area is a TArena, drawn 1:1: the colour shown at a pixel is the
// colour the arena reads there. Only what changed since the last flush is converted and
// repainted; on a high-DPI screen the arena's logical pixels are scaled without smoothing.
class TArenaView : public QWidget {
 public:
  explicit TArenaView(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

  TArena& Arena() { return arena_; }
  const TArena& Arena() const { return arena_; }

  // Hands what changed in the arena to the window system as repaint requests.
  void FlushArena();

  // While held, the arena keeps its size whatever the window's (a rollback match: every
  // machine's arena must have the same size at every tick, and a resize cannot be gone back
  // over); the window shows black beyond it. Let go, the arena takes the window's size.
  void HoldArenaSize(bool hold);
  bool ArenaSizeHeld() const { return size_held_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  // The client area is the arena: it follows every change of size.
  void resizeEvent(QResizeEvent* event) override;

 private:
  TArena arena_;
  TArenaFrame frame_;
  bool size_held_ = false;
};

}  // namespace vortelle
