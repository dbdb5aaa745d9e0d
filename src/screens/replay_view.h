#pragma once
#include <memory>
#include <optional>

#include "engine/arena.h"
#include "engine/labels.h"
#include "input/control_board.h"
#include "platform/pace.h"
#include "platform/scaled_view.h"
#include "platform/text_raster.h"
#include "record/hosts.h"

namespace vortelle {

// Shows a replay as the play window showed the match: at the recorded client size and pace,
// scaled down without smoothing where the screen is smaller (the arena itself keeps its size).
// Keys do not steer: P pauses and resumes, Esc stops, and so does closing the window.
class TReplayWindow : public TScaledArenaView {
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

  // Tests: every wait takes scale times its time (0: none).
  void SetWaitScale(double scale) { wait_scale_ = scale; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  class TWaitHost;
  void HandleEvents();

  TQtTextRaster raster_;
  std::optional<TPlayLabels> labels_;
  TControlBoard board_;
  record::TStepHost* playback_ = nullptr;
  bool paused_ = false;
  double wait_scale_ = 1.0;
  TPacer pacer_;
};

extern TReplayWindow* ReplayWindow;

}  // namespace vortelle
