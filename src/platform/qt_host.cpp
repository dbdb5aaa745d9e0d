/*
 * Carries out a match's waits, window calls and message handling on Qt. Both message calls run one
 * sequence: flush the arena, call the hook, handle Qt events, then poll for other input. Callbacks
 * are tested before use, so an unset one is skipped, except that an unset calendar falls back to
 * the system time.
 */
#include "platform/qt_host.h"

#include <QCoreApplication>
#include <QWidget>
#include <chrono>
#include <ctime>
#include <thread>

#include "platform/arena_view.h"
#include "platform/pace.h"

namespace vortelle {

// The two windows are held by reference and must outlive the host.
TQtMatchHost::TQtMatchHost(TArenaView& play, QWidget& settings, PlaceMapFn place_map)
    : play_(play), settings_(settings), place_map_(std::move(place_map)) {}

void TQtMatchHost::Flush(bool paused) {
  play_.FlushArena();
  if (hook_) hook_(TMessagePoint{paused, match_});
}

void TQtMatchHost::HandleMessages(bool paused) {
  // Flushing first means the repaint requests are made before the paused branch can block.
  Flush(paused);
  if (paused)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  else
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  // The one place where input that comes without Qt events reaches the board.
  if (input_poll_) input_poll_();
}

void TQtMatchHost::ProcessMessages() {
  HandleMessages(false);
}

void TQtMatchHost::ProcessMessagesWhilePaused() {
  HandleMessages(true);
}

void TQtMatchHost::Sleep(int ms) {
  // A scale of 0.5 turns 30 ms into 15.
  const double scaled = double(ms) * sleep_scale_;
  if (scaled > 0.0) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(scaled));
}

void TQtMatchHost::PaceWait(double ms) {
  // sleep_scale_ has no effect here, and the pacer remembers its deadline between calls.
  pacer_.Wait(ms);
}

std::uint32_t TQtMatchHost::CalendarSeconds() {
  if (calendar_) return calendar_();
  return std::uint32_t(std::time(nullptr));
}

bool TQtMatchHost::PlayVisible() {
  return play_.isVisible();
}

int TQtMatchHost::PlayWidth() {
  return play_.frameGeometry().width();
}

void TQtMatchHost::SetSettingsVisible(bool visible) {
  settings_.setVisible(visible);
  // The keys must reach the play window once the Settings window is gone.
  if (!visible && play_.isVisible()) play_.activateWindow();
}

void TQtMatchHost::PlaceMap(TArena& arena, const TMatchSettings& settings) {
  if (place_map_) place_map_(arena, settings);
}

}  // namespace vortelle
