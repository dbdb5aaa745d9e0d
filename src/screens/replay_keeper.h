#pragma once
#include <QDateTime>
#include <QObject>
#include <functional>

#include "record/hosts.h"

namespace vortelle {

class TArenaView;

// Records the match that Go! runs in the play window and keeps it in the replay folder when it
// ends, however it ends. A folder that cannot be written costs one message, after the match.
class TReplayKeeper : public QObject {
 public:
  TReplayKeeper(IMatchHost& inner, TArenaView& play, TPlayLabels& labels, TControlBoard& board);
  // A match shown in a window that does not size its arena (a network game's joiner): the
  // resizes come with the stream and are seen where they act; maps: where its maps come from
  // (a joiner's custom map is the host's bytes, never a file here).
  TReplayKeeper(IMatchHost& inner, TArena& arena, TPlayLabels& labels, TControlBoard& board,
                record::TMapAccess maps);

  // Also told of every resize of the play window, in order.
  void SetOnResize(std::function<void(int, int)> f) { on_resize_ = std::move(f); }
  ~TReplayKeeper() override;

  // The host the match talks to.
  IMatchHost& Host() { return recorder_; }
  // Before the match runs; label_font: the labels' font, empty when they put no pixels.
  void Begin(const TMatchSettings& settings);
  void Begin(const TMatchSettings& settings, const std::string& label_font);
  // After it ran or threw; never throws. Returns the file written, or an empty string.
  QString Save() noexcept;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QObject* play_;
  record::TRecordingHost recorder_;
  std::function<void(int, int)> on_resize_;
  QDateTime start_;
  bool begun_ = false;
};

}  // namespace vortelle
