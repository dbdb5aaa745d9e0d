#pragma once
#include <QTimer>
#include <QWidget>
#include <vector>

#include "devices/pads.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;

namespace vortelle {

// The game controllers of the whole program; null until StartPads.
extern TPads* Pads;

// Starts the game controllers (a failure only shows in the Controllers window), reads them at
// every message point of a match and every 25 ms between matches, and creates the Controllers
// window. After the six windows; StopPads before they go.
void StartPads(TPads::TStart start = &TPads::StartSdl);
void StopPads();
// Game > Restore Defaults: no pad keeps a rider given to it, in the settings file or now.
void ForgetPadAssignments();

// The Controllers window: the connected pads by name, the rider each steers (or none), the
// mapping, and a light for each button and axis that is pressed now.
class TControllersForm : public QWidget {
 public:
  TControllersForm();

  QLabel* StatusLbl = nullptr;  // why no pad can be used, or that none is connected
  QLabel* MappingLbl = nullptr;
  QPushButton* CloseBtn = nullptr;

  struct Row {
    int Id = 0;
    QLabel* Name = nullptr;
    QComboBox* Rider = nullptr;  // Rider 1 .. Rider 4, None
    std::vector<QLabel*> Lights;
    std::vector<bool> Lit;
  };
  const std::vector<Row>& Rows() const { return rows_; }
  static int LightCount();
  static QString LightCaption(int light);

  // Brings the window up to date with the pads.
  void Refresh();
  void RiderChosen(int id, int index);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void Rebuild(const std::vector<TPadView>& pads);
  void KeepOnScreen();

  QGridLayout* grid_ = nullptr;
  std::vector<Row> rows_;
  QTimer refresh_;
  bool placed_ = false;
};

extern TControllersForm* ControllersForm;

}  // namespace vortelle
