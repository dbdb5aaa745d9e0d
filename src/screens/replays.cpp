/*
 * Lists the saved replays in a table and plays, copies or deletes the one whose row is current.
 * The table is rebuilt from the replay folder at every showing and after a delete, and each row
 * carries its file's path, which the button handlers read back through Selected. Play, activating
 * a row and Open File all lead to PlayFile, which decodes the file again, checks that it can be
 * played here and now, and runs it in a replay window that is created on first use and then kept.
 */
#include "screens/replays.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/fonts.h"
#include "platform/message.h"
#include "platform/replay_folder.h"
#include "record/codec.h"
#include "screens/forms.h"
#include "screens/replay_view.h"
#include "screens/settings.h"

namespace vortelle {

TReplaysForm* ReplaysForm = nullptr;

namespace {

// The path is kept as data on column 0, apart from the visible text, which is a date for a good
// file and a file name for a bad one.
constexpr int kPathRole = Qt::UserRole;

// The test for no rounds comes first, since a match stopped before a round was finished may also
// have Winner 0 and would otherwise read as a tie. With 3 rounds played and Winner 2 the text is
// "Player 2".
QString WinnerText(const record::TReplaySummary& s) {
  if (s.RoundsPlayed == 0) return QStringLiteral("-");
  if (s.Winner == 0) return QStringLiteral("tie");
  return QStringLiteral("Player %1").arg(s.Winner);
}

}  // namespace

TReplaysForm::TReplaysForm() : QWidget(nullptr, Qt::Window) {
  setWindowTitle(QStringLiteral("Replays"));
  setFont(SansFont(13));
  List = new QTreeWidget(this);
  List->setColumnCount(5);
  List->setHeaderLabels({QStringLiteral("Date"), QStringLiteral("Players"),
                         QStringLiteral("Rounds"), QStringLiteral("Map"),
                         QStringLiteral("Winner")});
  List->setRootIsDecorated(false);
  // Every button that acts on a replay acts on one row, the current one.
  List->setSelectionMode(QAbstractItemView::SingleSelection);
  List->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

  PlayBtn = new QPushButton(QStringLiteral("&Play"), this);
  SaveAsBtn = new QPushButton(QStringLiteral("&Save As..."), this);
  DeleteBtn = new QPushButton(QStringLiteral("&Delete"), this);
  OpenBtn = new QPushButton(QStringLiteral("&Open File..."), this);
  CloseBtn = new QPushButton(QStringLiteral("Close"), this);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {PlayBtn, SaveAsBtn, DeleteBtn, OpenBtn}) buttons->addWidget(b);
  buttons->addStretch(1);
  buttons->addWidget(CloseBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(List);
  layout->addLayout(buttons);
  resize(560, 360);

  connect(PlayBtn, &QPushButton::clicked, this, [this] { Guarded([this] { PlayBtnClick(); }); });
  connect(SaveAsBtn, &QPushButton::clicked, this,
          [this] { Guarded([this] { SaveAsBtnClick(); }); });
  connect(DeleteBtn, &QPushButton::clicked, this,
          [this] { Guarded([this] { DeleteBtnClick(); }); });
  connect(OpenBtn, &QPushButton::clicked, this, [this] { Guarded([this] { OpenBtnClick(); }); });
  connect(CloseBtn, &QPushButton::clicked, this, &QWidget::close);
  // Activation (a double click or Enter, depending on the platform) takes the same way as Play.
  // The activated item is not passed on, because PlayBtnClick asks for the current row itself.
  connect(List, &QTreeWidget::itemActivated, this,
          [this] { Guarded([this] { PlayBtnClick(); }); });
}

void TReplaysForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Reading at each showing picks up matches that were saved while this window was hidden.
  Guarded([this] { Refresh(); });
}

void TReplaysForm::Refresh() {
  // Clearing deletes the row items, so no item pointer may be kept across a Refresh.
  List->clear();
  const QString folder = ReplayFolder();
  for (const QString& name : SavedReplays(folder)) {
    const QString path = QDir(folder).filePath(name);
    // Each file is decoded in full just to fill its row, so the time this takes grows with the
    // folder.
    const record::TDecodeResult read = record::ReadReplayFile(path.toStdString());
    QStringList columns;
    if (read.Replay) {
      const record::TReplaySummary s = record::Summarize(*read.Replay);
      // StartTime counts seconds since the epoch; the date appears in this machine's local time.
      const QDateTime start = QDateTime::fromSecsSinceEpoch(read.Replay->Start.StartTime);
      columns << start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) << QString::number(s.Players)
              << QStringLiteral("%1 of %2").arg(s.RoundsPlayed).arg(s.Rounds)
              << QString::fromStdString(s.Map) << WinnerText(s);
    } else {
      // A file that does not decode keeps a row, with its name in the Date column, so that it can
      // still be selected and deleted. Playing it shows the decoder's error.
      columns << name << QString() << QString() << QString() << QStringLiteral("(not valid)");
    }
    // Constructing the item with List as its parent appends it and gives List ownership.
    auto* item = new QTreeWidgetItem(List, columns);
    item->setData(0, kPathRole, path);
  }
  // The selection went with the old rows, so the first row becomes current and the buttons have
  // something to act on.
  if (List->topLevelItemCount() > 0) List->setCurrentItem(List->topLevelItem(0));
  const bool any = List->topLevelItemCount() > 0;
  // These three need a row; Open File does not and stays enabled even when the folder is empty.
  PlayBtn->setEnabled(any);
  SaveAsBtn->setEnabled(any);
  DeleteBtn->setEnabled(any);
}

QString TReplaysForm::Selected() const {
  const QTreeWidgetItem* item = List->currentItem();
  return item != nullptr ? item->data(0, kPathRole).toString() : QString();
}

// The checks run from the file outward: whether it decodes, whether it is playable, whether its
// label font is available, and last whether another loop is running. The first one that fails ends
// the attempt.
void TReplaysForm::PlayFile(const QString& path) {
  const record::TDecodeResult read = record::ReadReplayFile(path.toStdString());
  if (!read.Replay) {
    ShowErrorMessage(QString::fromStdString(read.Error));
    return;
  }
  std::string why = record::CheckPlayable(*read.Replay);
  // An empty LabelFont means the labels put no pixels on the arena, so no font is needed. A reason
  // already given by CheckPlayable is kept.
  if (why.empty() && !read.Replay->Start.LabelFont.empty() && read.Replay->Start.LabelFont != kPlayLabelFontName)
    why = "its labels are drawn in a font this program does not have";
  if (!why.empty()) {
    ShowErrorMessage(QString::fromStdString(record::NotValidMessage(why)));
    return;
  }
  // Play handles events while it runs, so this window's buttons still respond during a replay. A
  // second request is dropped without a message.
  if (ReplayWindow != nullptr && ReplayWindow->Playing()) return;
  // One loop at a time: a replay inside a running match would hold the match still, and one
  // playing when a hosted match starts would keep that from starting.
  if (MatchLoopBusy() || (SettingsForm != nullptr && SettingsForm->WaitingForRiders())) {
    ShowErrorMessage(QStringLiteral("A replay can be played once the match has ended."));
    return;
  }
  if (ReplayWindow == nullptr) ReplayWindow = new TReplayWindow();
  // This returns only once the replay has ended or been stopped, so the decoded replay in read
  // outlives its playback.
  const QString result = ReplayWindow->Play(*read.Replay);
  if (!result.isEmpty()) ShowErrorMessage(result);
}

void TReplaysForm::PlayBtnClick() {
  const QString path = Selected();
  if (!path.isEmpty()) PlayFile(path);
}

void TReplaysForm::SaveAsBtnClick() {
  const QString path = Selected();
  if (path.isEmpty()) return;
  const QString target = QFileDialog::getSaveFileName(
      this, QStringLiteral("Save Replay As"), QDir::home().filePath(QFileInfo(path).fileName()),
      QStringLiteral("Replays (*.vreplay)"));
  // A cancelled dialog returns an empty name.
  if (target.isEmpty()) return;
  if (QFile::exists(target)) QFile::remove(target);
  if (!QFile::copy(path, target)) ShowErrorMessage(QStringLiteral("Cannot write file %1").arg(target));
}

void TReplaysForm::DeleteBtnClick() {
  const QString path = Selected();
  if (path.isEmpty()) return;
  if (!QFile::remove(path)) ShowErrorMessage(QStringLiteral("Cannot delete file %1").arg(path));
  // The folder is read again even after a failed delete, so the rows match what is on disk.
  Refresh();
}

void TReplaysForm::OpenBtnClick() {
  const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open Replay"),
                                                    ReplayFolder(),
                                                    QStringLiteral("Replays (*.vreplay)"));
  if (!path.isEmpty()) PlayFile(path);
}

}  // namespace vortelle
