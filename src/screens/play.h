#pragma once
#include <functional>

#include "engine/labels.h"
#include "platform/arena_view.h"
#include "platform/text_raster.h"
#include "screens/play_layout.h"

namespace vortelle {

// The play window. Its client area is the arena; its labels are drawn by the arena, so a
// rider meets a label's text exactly where the window shows it.
class TPlayForm : public TArenaView {
 public:
  TPlayForm();

  TPlayLabels& Labels() { return labels_; }

  // Places the score labels of riders 2 to 4 (and the map rectangle) for the client area.
  void LayOut(TLayoutCause cause);

  void FormResize();
  // TArenaView's, and the labels laid out again for the window's size when let go.
  void HoldArenaSize(bool hold);

  // New Game: maximized, or over the whole screen when full screen is on.
  void ShowForGame();
  // F11: the whole screen for the arena, and back.
  void ToggleFullScreen();
  bool FullScreen() const { return full_screen_; }
  // Takes effect at once when the window is up, else at the next New Game.
  void SetFullScreen(bool on);
  // Told after F11 changed it.
  std::function<void()> OnFullScreenChange;
  // Full screen only: brings the Settings window up over the arena.
  void KeepSettingsInFront();
  void FormClose();
  // The key-down handler: one key into the Settings window's control board.
  void FormKeyDown(int key);

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void changeEvent(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void HoldOuterMinimum();
  // Whether the client area has the size a maximized window has on its screen.
  bool AtMaximizedSize() const;

  TQtTextRaster raster_;
  TPlayLabels labels_;
  bool full_screen_ = false;
  bool maximized_before_full_screen_ = true;
  // New Game laid the window out before the window system maximized it.
  bool new_game_until_maximized_ = false;
};

extern TPlayForm* PlayForm;

}  // namespace vortelle
