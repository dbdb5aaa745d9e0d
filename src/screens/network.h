#pragma once
#include <QWidget>
#include <memory>

#include "net_qt/lan_finder.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace vortelle {

class THostSession;
class TJoinSession;

// The port a game is hosted on unless the player chooses another.
inline constexpr quint16 kDefaultNetPort = 7491;

// Game > Network Game...: host a game (the port, this machine's addresses, the machines that
// joined and the riders each steers) or join one (the games found on the local network, or an
// address typed in). Hosting, the Settings and Options windows work as always and the Options
// window's kind boxes offer "Remote"; joining, the host's match plays in a window of its own. The
// host chooses rollback (the default) or lockstep for its matches; a joiner plays either.
class TNetworkForm : public QWidget {
 public:
  TNetworkForm();
  ~TNetworkForm() override;

  QSpinBox* PortEdit = nullptr;
  QPushButton* HostBtn = nullptr;
  QComboBox* ModeBox = nullptr;  // how the hosted match meets the others: rollback or lockstep
  QLabel* AddressesLbl = nullptr;
  QListWidget* MachinesList = nullptr;
  QLabel* HostStatusLbl = nullptr;
  QListWidget* GamesList = nullptr;
  QPushButton* SearchBtn = nullptr;
  QLineEdit* AddressEdit = nullptr;
  QComboBox* TakeBox = nullptr;  // which rider to steer, or to watch
  QPushButton* JoinBtn = nullptr;
  QLabel* JoinStatusLbl = nullptr;

  // The next hosted match plays with rollback (every machine plays its own keys at once and
  // goes back where the host's steps differ), not lockstep.
  bool RollbackChosen() const;

  // The game this machine hosts, or null.
  THostSession* Hosting() const { return host_.get(); }
  // The game this machine has joined and waits in, or null.
  TJoinSession* Joined() const { return join_.get(); }

  void HostBtnClick();
  void SearchBtnClick();
  void JoinBtnClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void StopHosting();
  void ShowHosting();
  void ShowGames();
  void Answered();
  void EndJoin(const QString& status);

  std::unique_ptr<THostSession> host_;
  std::unique_ptr<TJoinSession> join_;
  TLanFinder finder_;
  bool placed_ = false;
};

extern TNetworkForm* NetworkForm;

}  // namespace vortelle
