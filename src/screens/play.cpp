#include "screens/play.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <utility>

#include "input/key_table.h"
#include "platform/controls.h"
#include "platform/fonts.h"
#include "platform/key_codes.h"
#include "platform/message.h"
#include "screens/main.h"
#include "screens/options.h"
#include "screens/settings.h"

namespace vortelle {

TPlayForm* PlayForm = nullptr;

namespace {

constexpr int kPlayClientWidth = 569, kPlayClientHeight = 391;
constexpr int kMinOuterSize = 250;

}  // namespace

TPlayForm::TPlayForm() : raster_(PlayLabelFont()), labels_(Arena(), &raster_) {
  setWindowTitle(QStringLiteral("Vortelle"));
  SetFormColor(this, clBlack);
  setFocusPolicy(Qt::StrongFocus);
  // When restored: the client area, in the middle of the desktop.
  resize(kPlayClientWidth, kPlayClientHeight);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.x() + (area.width() - kPlayClientWidth) / 2,
         area.y() + (area.height() - kPlayClientHeight) / 2);
  }
  setMinimumSize(kMinOuterSize, kMinOuterSize);  // made exact once the frame is known
}

void TPlayForm::showEvent(QShowEvent* event) {
  TArenaView::showEvent(event);
  HoldOuterMinimum();
}

void TPlayForm::moveEvent(QMoveEvent* event) {
  TArenaView::moveEvent(event);
  HoldOuterMinimum();
}

void TPlayForm::HoldOuterMinimum() {
  // The smallest window is 250 x 250 with its frame. A window manager frames the window some
  // time after it is first shown, and framing it moves its client area: look again then.
  const QSize frame = frameGeometry().size() - geometry().size();
  const QSize least(std::max(kMinOuterSize - frame.width(), 1),
                    std::max(kMinOuterSize - frame.height(), 1));
  if (minimumSize() != least) setMinimumSize(least);
}

void TPlayForm::LayOut(TLayoutCause cause) {
  // New Game asks for the window maximized and lays it out at once; where the window system
  // maximizes it later, that resize is still New Game's.
  new_game_until_maximized_ =
      cause == TLayoutCause::NewGame && isMaximized() && !AtMaximizedSize();
  const TPlayLayout l = PlayLayout(width(), height(), cause);
  labels_.SetLeft(TPlayLabel::Label4, l.Label4);
  labels_.SetLeft(TPlayLabel::ScoreP4Lbl, l.ScoreP4Lbl);
  labels_.SetLeft(TPlayLabel::Label3, l.Label3);
  labels_.SetLeft(TPlayLabel::ScoreP3Lbl, l.ScoreP3Lbl);
  labels_.SetLeft(TPlayLabel::Label2, l.Label2);
  labels_.SetLeft(TPlayLabel::ScoreP2Lbl, l.ScoreP2Lbl);
  // The map rectangle (5, 26, w - 11, h - 30) is the arena's own: it follows the client area.
  FlushArena();
}

bool TPlayForm::AtMaximizedSize() const {
  const QScreen* on = screen();
  if (on == nullptr) return true;
  const QSize frame = frameGeometry().size() - geometry().size();
  return size() == on->availableGeometry().size() - frame;
}

void TPlayForm::FormResize() {
  // The maximize New Game asked for keeps New Game's layout; every other resize has its own.
  const bool new_games = std::exchange(new_game_until_maximized_, false) && isMaximized();
  LayOut(new_games ? TLayoutCause::NewGame : TLayoutCause::Resize);
}

void TPlayForm::resizeEvent(QResizeEvent* event) {
  TArenaView::resizeEvent(event);
  // The labels lie on the arena: they move only with it.
  if (!ArenaSizeHeld()) Guarded([this] { FormResize(); });
}

void TPlayForm::HoldArenaSize(bool hold) {
  const bool resized = !hold && (Arena().ClientWidth() != width() || Arena().ClientHeight() != height());
  TArenaView::HoldArenaSize(hold);
  if (resized) LayOut(TLayoutCause::Resize);
}

void TPlayForm::ShowForGame() {
  if (full_screen_)
    showFullScreen();
  else
    showMaximized();
}

void TPlayForm::SetFullScreen(bool on) {
  if (on == full_screen_) return;
  full_screen_ = on;
  if (!isVisible()) return;
  if (on) {
    maximized_before_full_screen_ = isMaximized();
    showFullScreen();
  } else if (maximized_before_full_screen_) {
    showMaximized();
  } else {
    showNormal();
  }
}

void TPlayForm::ToggleFullScreen() {
  SetFullScreen(!full_screen_);
  if (SettingsForm->isVisible()) KeepSettingsInFront();
  if (OnFullScreenChange) OnFullScreenChange();
}

void TPlayForm::KeepSettingsInFront() {
  // A window manager puts a full-screen window that has the focus above even the windows that
  // stay on top; the Settings window must not vanish behind the arena.
  if (!isFullScreen()) return;
  SettingsForm->raise();
  SettingsForm->activateWindow();
}

void TPlayForm::FormClose() {
  SettingsForm->StopWaiting();
  MainForm->show();
  hide();
  SettingsForm->hide();
  OptionForm->hide();
  SettingsForm->GoBtn->setEnabled(true);
}

void TPlayForm::changeEvent(QEvent* event) {
  TArenaView::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && !isMaximized())
    new_game_until_maximized_ = false;
}

void TPlayForm::hideEvent(QHideEvent* event) {
  TArenaView::hideEvent(event);
  new_game_until_maximized_ = false;
}

void TPlayForm::closeEvent(QCloseEvent* event) {
  Guarded([this] { FormClose(); });
  // Hidden, not destroyed.
  event->accept();
}

void TPlayForm::FormKeyDown(int key) {
  // Esc while Go! waits for a network game's machines: Go! waits no more.
  if (key == vk::Esc && SettingsForm->WaitingForRiders()) SettingsForm->StopWaiting();
  if (vortelle::FormKeyDown(SettingsForm->Board, key, OptionForm->BulletsOn()) ==
      TKeyEffect::ShowSettings) {
    SettingsForm->show();
    KeepSettingsInFront();
  }
}

bool TPlayForm::event(QEvent* event) {
  // Tab and Shift+Tab are keys like any other here (they end a pause), not focus moves.
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      keyPressEvent(key);
      return true;
    }
  }
  return TArenaView::event(event);
}

void TPlayForm::keyPressEvent(QKeyEvent* event) {
  // F11 is the window's own: it goes to no rider and leaves a pause as it is.
  if (event->key() == Qt::Key_F11 && event->modifiers() == Qt::NoModifier) {
    if (!event->isAutoRepeat()) Guarded([this] { ToggleFullScreen(); });
    event->accept();
    return;
  }
  const int key = KeyFromEvent(*event);
  Guarded([&] { FormKeyDown(key); });
  event->accept();
}

}  // namespace vortelle
