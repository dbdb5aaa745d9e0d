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
    : play_(play), recorder_(inner, play.Arena(), labels, board, MapAccess()) {}

TReplayKeeper::~TReplayKeeper() {
  play_.removeEventFilter(this);
}

void TReplayKeeper::Begin(const TMatchSettings& settings) {
  start_ = QDateTime::currentDateTime();
  recorder_.Begin(settings, start_.toSecsSinceEpoch(), kPlayLabelFontName);
  // Every resize the play window takes, in order: the arena keeps only what each size kept.
  play_.installEventFilter(this);
  begun_ = true;
}

bool TReplayKeeper::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &play_ && event->type() == QEvent::Resize) {
    const QSize s = static_cast<QResizeEvent*>(event)->size();
    recorder_.NoteResize(s.width(), s.height());
  }
  return false;
}

QString TReplayKeeper::Save() noexcept {
  play_.removeEventFilter(this);
  if (!begun_) return {};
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
    why = QString::fromUtf8(e.what());
  }
  if (path.isEmpty()) {
    ShowErrorMessage(QStringLiteral("No replay of this match was saved: %1.").arg(why));
  }
  return path;
}

}  // namespace vortelle
