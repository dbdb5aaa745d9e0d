/*
 * Puts a recording host between a match and its real host, and turns the recording into a replay
 * file once the match is over. The match talks to Host(), with Begin called before it runs and
 * Save after it returns or throws. In between, an event filter on the play window passes its
 * resizes to the recorder.
 */
#include "screens/replay_keeper.h"

#include <QResizeEvent>

#include "maps/map_access.h"
#include "platform/arena_view.h"
#include "platform/fonts.h"
#include "platform/message.h"
#include "platform/replay_folder.h"

namespace vortelle {

TReplayKeeper::TReplayKeeper(IMatchHost& inner, TArenaView& play, TPlayLabels& labels,
                             TControlBoard& board)
    : play_(&play), recorder_(inner, play.Arena(), labels, board, MapAccess()) {}

// With play_ null, Begin installs no event filter, so the SetOnResize callback is not called
// either.
TReplayKeeper::TReplayKeeper(IMatchHost& inner, TArena& arena, TPlayLabels& labels,
                             TControlBoard& board, record::TMapAccess maps)
    : play_(nullptr), recorder_(inner, arena, labels, board, std::move(maps)) {}

TReplayKeeper::~TReplayKeeper() {
  if (play_ != nullptr) play_->removeEventFilter(this);
}

void TReplayKeeper::Begin(const TMatchSettings& settings) {
  Begin(settings, kPlayLabelFontName);
}

void TReplayKeeper::Begin(const TMatchSettings& settings, const std::string& label_font) {
  start_ = QDateTime::currentDateTime();
  // The recorder is started before the filter is installed, so no resize can reach it ahead of
  // Begin.
  recorder_.Begin(settings, start_.toSecsSinceEpoch(), label_font);
  // Every resize the play window takes, in order: the arena keeps only what each size kept.
  if (play_ != nullptr) play_->installEventFilter(this);
  begun_ = true;
}

bool TReplayKeeper::eventFilter(QObject* watched, QEvent* event) {
  if (watched == play_ && play_ != nullptr && event->type() == QEvent::Resize) {
    const QSize s = static_cast<QResizeEvent*>(event)->size();
    recorder_.NoteResize(s.width(), s.height());
    if (on_resize_) on_resize_(s.width(), s.height());
  }
  // False lets the window go on to handle the resize itself, after the recorder has noted it.
  return false;
}

QString TReplayKeeper::Save() noexcept {
  if (play_ != nullptr) play_->removeEventFilter(this);
  if (!begun_) return {};
  // Cleared first, so a second Save returns an empty string without a message.
  begun_ = false;
  QString why;
  QString path;
  try {
    const record::TReplay& replay = recorder_.Finish();
    if (!recorder_.Unkeepable().empty())
      why = QString::fromStdString(recorder_.Unkeepable());
    else
      path = SaveReplay(replay, start_, &why);
  } catch (const std::exception& e) {
    // An exception leaving a noexcept function would end the program, so it becomes the reason
    // shown below.
    why = QString::fromUtf8(e.what());
  }
  if (path.isEmpty()) {
    ShowErrorMessage(QStringLiteral("No replay of this match was saved: %1.").arg(why));
  }
  return path;
}

}  // namespace vortelle
