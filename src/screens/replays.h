#pragma once
#include <QWidget>

class QPushButton;
class QTreeWidget;

namespace vortelle {

// The saved replays, newest first (date, players, rounds, map, winner), with Play, Save As...,
// Delete and Open File... (any .vreplay).
class TReplaysForm : public QWidget {
 public:
  TReplaysForm();

  QTreeWidget* List = nullptr;
  QPushButton* PlayBtn = nullptr;
  QPushButton* SaveAsBtn = nullptr;
  QPushButton* DeleteBtn = nullptr;
  QPushButton* OpenBtn = nullptr;
  QPushButton* CloseBtn = nullptr;

  // Reads the replay folder again.
  void Refresh();
  // The selected replay's file, or an empty string.
  QString Selected() const;

  void PlayBtnClick();
  void SaveAsBtnClick();
  void DeleteBtnClick();
  void OpenBtnClick();
  // Plays a file in the replay window; shows why when it cannot be played.
  void PlayFile(const QString& path);

 protected:
  void showEvent(QShowEvent* event) override;
};

extern TReplaysForm* ReplaysForm;

}  // namespace vortelle
