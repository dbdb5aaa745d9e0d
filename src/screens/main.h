#pragma once
#include <QMainWindow>

#include "maps/picture_export.h"

class QAction;
class QMenu;

namespace vortelle {

class TImage;
class TLabel;

// The title window: the title picture, the menu that opens a game, the About window and the
// way out, and the hidden picture export typed on the keyboard.
class TMainForm : public QMainWindow {
 public:
  TMainForm();

  QMenu* Game1 = nullptr;
  QAction* NewGame1 = nullptr;
  QAction* Controllers1 = nullptr;
  QAction* N1 = nullptr;
  QAction* Exit1 = nullptr;
  QMenu* Help1 = nullptr;
  QAction* About1 = nullptr;
  TImage* Image1 = nullptr;
  TLabel* Label1 = nullptr;  // "Print Picture": visible while the export is on
  TLabel* Label2 = nullptr;  // "Picture Saved"

  void NewGame1Click();
  void Controllers1Click();
  void Exit1Click();
  void About1Click();
  // One character typed on the title window (the picture export).
  void FormKeyPress(char key);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void ShowExportState();

  TPictureExport export_;
  bool placed_ = false;
};

extern TMainForm* MainForm;

}  // namespace vortelle
