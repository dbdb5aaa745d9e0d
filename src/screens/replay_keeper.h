#pragma once
#include <QDateTime>
#include <QObject>

#include "record/hosts.h"

namespace vortelle {

class TArenaView;

// Records the match that Go! runs in the play window and keeps it in the replay folder when it
// ends, however it ends. A folder that cannot be written costs one message, after the match.
class TReplayKeeper : public QObject {
 public:
  TReplayKeeper(IMatchHost& inner, TArenaView& play, TPlayLabels& labels, TControlBoard& board);
  ~TReplayKeeper() override;

  // The host the match talks to.
  IMatchHost& Host() { return recorder_; }
  // Before the match runs.
  void Begin(const TMatchSettings& settings);
  // After it ran or threw; never throws. Returns the file written, or an empty string.
  QString Save() noexcept;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TArenaView& play_;
  record::TRecordingHost recorder_;
  QDateTime start_;
  bool begun_ = false;
};

}  // namespace vortelle
