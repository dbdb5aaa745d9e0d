#pragma once
#include <QImage>
#include <QWidget>
#include <memory>
#include <optional>

#include "engine/arena.h"
#include "engine/labels.h"
#include "input/control_board.h"
#include "platform/pace.h"
#include "platform/text_raster.h"
#include "record/hosts.h"

namespace vortelle {

// Shows a replay as the play window showed the match: at the recorded client size and pace,
// scaled down without smoothing where the screen is smaller (the arena itself keeps its size).
// Keys do not steer: P pauses and resumes, Esc stops, and so does closing the window.
class TReplayWindow : public QWidget {
 public:
  TReplayWindow();
  ~TReplayWindow() override;

  // Plays the replay to its end or until stopped, inside a nested event loop as Go! does.
  // Returns an empty string, "Replay diverged in round <n>", or the message the recorded match
  // ended with (a map that could not be used).
  QString Play(const record::TReplay& replay);
  bool Playing() const { return playback_ != nullptr; }
  bool Paused() const { return paused_; }
  void Stop();

  const TArena& Arena() const { return arena_; }
  // How the arena is shown: 1, or smaller where the screen is.
  double Scale() const { return scale_; }
  // Tests: every wait takes scale times its time (0: none).
  void SetWaitScale(double scale) { wait_scale_ = scale; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  class TWaitHost;
  void Flush();
  void FitTo(int w, int h);
  void HandleEvents();

  TArena arena_;
  QImage frame_;
  TQtTextRaster raster_;
  std::optional<TPlayLabels> labels_;
  TControlBoard board_;
  record::TPlaybackHost* playback_ = nullptr;
  bool paused_ = false;
  double scale_ = 1.0;
  double wait_scale_ = 1.0;
  TPacer pacer_;
};

extern TReplayWindow* ReplayWindow;

}  // namespace vortelle
