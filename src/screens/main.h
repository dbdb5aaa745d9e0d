#pragma once
#include <QMainWindow>
#include <functional>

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
  QAction* NetworkGame1 = nullptr;
  QAction* Replays1 = nullptr;
  QAction* Controllers1 = nullptr;
  QAction* Keys1 = nullptr;
  QAction* N1 = nullptr;
  QAction* Sound1 = nullptr;  // checkable, on at first start; the app plays through it
  QMenu* Colours1 = nullptr;
  QAction* ColoursClassic1 = nullptr;  // checkable, one of the two always checked
  QAction* ColoursSafe1 = nullptr;
  QAction* RestoreDefaults1 = nullptr;  // the remembered values' keeper acts on it
  QAction* N2 = nullptr;
  QAction* Exit1 = nullptr;
  QMenu* Help1 = nullptr;
  QAction* About1 = nullptr;
  TImage* Image1 = nullptr;
  TLabel* Label1 = nullptr;  // "Print Picture": visible while the export is on
  TLabel* Label2 = nullptr;  // "Picture Saved"
  // Called after the Keys window changed the keys (the remembered values' keeper sets it).
  std::function<void()> OnKeysChange;

  void NewGame1Click();
  void Replays1Click();
  void Controllers1Click();
  void Keys1Click();
  // Shows every arena in the palette of the checked Colours entry.
  void ColoursClick();
  void NetworkGame1Click();
  void Exit1Click();
  void About1Click();
  // One character typed on the title window (the picture export).
  void FormKeyPress(char key);
  // Puts the window at a remembered place instead of the centre of the screen.
  void SetPlace(const QPoint& place);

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
