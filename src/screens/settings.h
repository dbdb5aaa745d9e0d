#pragma once
#include <QWidget>

#include "engine/settings.h"
#include "input/control_board.h"
#include "platform/qt_host.h"

class QPushButton;

namespace vortelle {

class TCSpinEdit;
class TLabel;

// The small Settings window over the play window: players, rounds, speed, Options..., Go! and
// the way back to the title window. It owns the control board, and the match runs inside Go!.
class TSettingsForm : public QWidget {
 public:
  TSettingsForm();

  TCSpinEdit* PlayersEdit = nullptr;
  TCSpinEdit* RoundsEdit = nullptr;
  TCSpinEdit* SpeedEdit = nullptr;
  QPushButton* OptionBtn = nullptr;
  QPushButton* GoBtn = nullptr;
  QPushButton* BitBtn1 = nullptr;  // the return arrow
  TLabel* Label1 = nullptr;
  TLabel* Label2 = nullptr;
  TLabel* Label3 = nullptr;

  TControlBoard Board;

  void GoBtnClick();
  void OptionBtnClick();
  void BitBtn1Click();

  // What a match reads from this window and the Options window.
  TMatchSettings ReadMatchSettings() const;

  bool MatchRunning() const { return match_running_; }
  // Hosting a network game, Go! was pressed and waits for the remote riders' machines; the
  // match starts when the last one comes (Go! is pressed again for it).
  bool WaitingForRiders() const { return waiting_for_riders_; }
  void StopWaiting();
  TQtMatchHost& Host() { return host_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TQtMatchHost host_;
  void GoHosted();

  bool match_running_ = false;
  bool waiting_for_riders_ = false;
  bool placed_ = false;
};

extern TSettingsForm* SettingsForm;

}  // namespace vortelle
