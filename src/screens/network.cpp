/*
 * Runs both sides of a network game from one window: hosting for other machines, or finding and
 * joining a game that another machine hosts. Each side is an optional session, host_ or join_, and
 * starting one disables the other side's button until it ends. Hosting feeds the Settings and
 * Options windows: it offers "Remote" riders there and presses Go! itself once a waiting match has
 * its machines. Joining goes from an address through Connect to the host's answer, then plays the
 * match to its end inside Answered, and EndJoin puts the controls back. Work that may run a match
 * is connected with queued signals, so it starts only after the session has finished its own call.
 */
#include "screens/network.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkInterface>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cstdlib>

#include "net_qt/sessions.h"
#include "platform/controls.h"
#include "platform/fonts.h"
#include "platform/message.h"
#include "screens/forms.h"
#include "screens/net_host.h"
#include "screens/net_play.h"
#include "screens/options.h"
#include "screens/settings.h"
#include "platform/spin_edit.h"

namespace vortelle {

TNetworkForm* NetworkForm = nullptr;

namespace {

constexpr int kConnectMs = 3000;

// Every interface unless told otherwise (tests keep to loopback).
std::string BindAddress() {
  // An empty variable counts as unset, so both cases listen on every interface.
  const char* bind = std::getenv("VORTELLE_NET_BIND");
  return bind != nullptr && *bind != '\0' ? bind : "0.0.0.0";
}

// Lists this machine's IPv4 addresses that others could type in. With no network up, the loopback
// address stands in, so the label is not left blank.
QString MachineAddresses() {
  QStringList list;
  for (const QHostAddress& a : QNetworkInterface::allAddresses())
    if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) list << a.toString();
  if (list.isEmpty()) list << QStringLiteral("127.0.0.1");
  return list.join(QStringLiteral(", "));
}

// Handed to THostSession::Start as a function rather than a value, so the session can read what
// the Settings and Options windows say at the time it asks. Both forms must therefore exist for as
// long as a session is hosted.
THostSession::TOffer Offer() {
  THostSession::TOffer o;
  o.Players = SettingsForm->PlayersEdit->Value();
  o.Remote = RemoteRidersInPlay(o.Players, OptionForm->RemoteRiders());
  return o;
}

}  // namespace

TNetworkForm::TNetworkForm() : QWidget(nullptr, Qt::Window) {
  setWindowTitle(QStringLiteral("Network Game"));
  setFont(SansFont(13));

  auto* host_box = new QGroupBox(QStringLiteral("Host a game"), this);
  PortEdit = new QSpinBox(host_box);
  // The upper limit is the largest port there is, so the casts of this value to quint16 elsewhere
  // lose nothing.
  PortEdit->setRange(1024, 65535);
  PortEdit->setValue(kDefaultNetPort);
  HostBtn = new QPushButton(QStringLiteral("&Host"), host_box);
  ModeBox = new QComboBox(host_box);
  // In the order of TNetworkForm::RollbackChosen; read when Go! starts a match.
  ModeBox->addItems({QStringLiteral("Rollback: every machine's keys act at once"),
                     QStringLiteral("Lockstep: keys wait for the slowest machine")});
  AddressesLbl = new QLabel(host_box);
  AddressesLbl->setTextInteractionFlags(Qt::TextSelectableByMouse);
  MachinesList = new QListWidget(host_box);
  MachinesList->setMinimumHeight(70);
  HostStatusLbl = new QLabel(host_box);
  HostStatusLbl->setWordWrap(true);
  auto* port_row = new QHBoxLayout();
  port_row->addWidget(PortEdit);
  port_row->addWidget(HostBtn);
  port_row->addStretch();
  auto* host_form = new QFormLayout(host_box);
  host_form->addRow(QStringLiteral("Port:"), port_row);
  host_form->addRow(QStringLiteral("Play:"), ModeBox);
  host_form->addRow(QStringLiteral("This machine:"), AddressesLbl);
  host_form->addRow(QStringLiteral("Joined:"), MachinesList);
  host_form->addRow(HostStatusLbl);

  auto* join_box = new QGroupBox(QStringLiteral("Join a game"), this);
  GamesList = new QListWidget(join_box);
  GamesList->setMinimumHeight(70);
  SearchBtn = new QPushButton(QStringLiteral("&Search"), join_box);
  AddressEdit = new QLineEdit(join_box);
  AddressEdit->setPlaceholderText(QStringLiteral("address or address:port"));
  AddressEdit->setMaxLength(255);
  TakeBox = new QComboBox(join_box);
  // The position is the meaning: JoinBtnClick reads 0 as any free rider, 1 to 4 as that rider and
  // 5 as watching. Reordering or inserting entries must be matched there.
  TakeBox->addItems({QStringLiteral("A free rider"), QStringLiteral("Rider 1"), QStringLiteral("Rider 2"),
                     QStringLiteral("Rider 3"), QStringLiteral("Rider 4"), QStringLiteral("Watch only")});
  JoinBtn = new QPushButton(QStringLiteral("&Join"), join_box);
  JoinStatusLbl = new QLabel(join_box);
  JoinStatusLbl->setWordWrap(true);
  auto* games_row = new QHBoxLayout();
  games_row->addWidget(GamesList, 1);
  games_row->addWidget(SearchBtn, 0, Qt::AlignTop);
  auto* join_row = new QHBoxLayout();
  join_row->addWidget(TakeBox);
  join_row->addWidget(JoinBtn);
  join_row->addStretch();
  auto* join_form = new QFormLayout(join_box);
  join_form->addRow(QStringLiteral("Games found:"), games_row);
  join_form->addRow(QStringLiteral("Address:"), AddressEdit);
  join_form->addRow(QStringLiteral("Steer:"), join_row);
  join_form->addRow(JoinStatusLbl);

  auto* all = new QVBoxLayout(this);
  all->addWidget(host_box);
  all->addWidget(join_box);
  resize(540, 500);  // room for a found game's whole line

  connect(HostBtn, &QPushButton::clicked, this, [this] { Guarded([this] { HostBtnClick(); }); });
  connect(SearchBtn, &QPushButton::clicked, this, [this] { Guarded([this] { SearchBtnClick(); }); });
  connect(JoinBtn, &QPushButton::clicked, this, [this] { Guarded([this] { JoinBtnClick(); }); });
  connect(GamesList, &QListWidget::currentRowChanged, this, [this](int row) {
    // The row is used as an index into the finder's games, which holds because ShowGames adds one
    // row per game in the same order. Clearing the list can report row -1; it is ignored, and the
    // address already filled in stays.
    if (row >= 0 && row < finder_.Games().size()) {
      const TFoundGame& g = finder_.Games()[row];
      AddressEdit->setText(QStringLiteral("%1:%2").arg(g.Address.toString()).arg(g.Port));
    }
  });
  // The button's handler also leaves a joined game, so a double click is passed on only while
  // nothing is joined. Selecting the row has already put its address in AddressEdit.
  connect(GamesList, &QListWidget::itemDoubleClicked, this,
          [this] { Guarded([this] { if (!join_) JoinBtnClick(); }); });
  connect(&finder_, &TLanFinder::GamesChanged, this, [this] { Guarded([this] { ShowGames(); }); });
  ShowHosting();
}

// Defined here because the header only forward-declares the two session classes, and unique_ptr
// needs their full definitions to delete them.
TNetworkForm::~TNetworkForm() = default;

bool TNetworkForm::RollbackChosen() const {
  return ModeBox->currentIndex() == 0;
}

void TNetworkForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Centred on the first show only, so a window the player has moved is not pulled back.
  if (!placed_) {
    placed_ = true;
    CenterOnScreen(this);
  }
  AddressesLbl->setText(MachineAddresses());
  SearchBtnClick();
}

// Starts hosting, or stops it when a session already exists. A failed start leaves host_ null and
// the reason in the status label, with the other controls untouched.
void TNetworkForm::HostBtnClick() {
  if (host_) {
    StopHosting();
    return;
  }
  QString error;
  host_ = THostSession::Start(BindAddress(), quint16(PortEdit->value()), &Offer, error);
  if (!host_) {
    HostStatusLbl->setText(QStringLiteral("Cannot host on port %1: %2").arg(PortEdit->value()).arg(error));
    return;
  }
  OptionForm->OfferRemote(true);
  // This connection redraws the lists as soon as the session changes. The next one listens to the
  // same signal but is queued, because pressing Go! can run a whole match.
  connect(host_.get(), &TNetSession::Changed, this, [this] { Guarded([this] { ShowHosting(); }); });
  // Go! waits for the remote riders' machines; the last one to come starts the match, outside
  // the session's own servicing.
  connect(host_.get(), &TNetSession::Changed, this,
          [this] {
            // host_ is tested again because a queued call can arrive after hosting has stopped.
            // When a disabled Go! makes this pass do nothing, TOptionForm::BitBtn1Click presses
            // Go! later, so the start is not lost.
            Guarded([this] {
              // Not while the Options window holds Go! back.
              if (host_ && host_->Ready() && SettingsForm->WaitingForRiders() &&
                  SettingsForm->GoBtn->isEnabled())
                SettingsForm->GoBtnClick();
            });
          },
          Qt::QueuedConnection);
  // Called after both connections are made, so a change it reports reaches them.
  host_->Refresh();
  ShowHosting();
}

void TNetworkForm::StopHosting() {
  // The match uses the session to its end.
  if (SettingsForm->MatchRunning()) return;
  // The wait is ended while the session still exists, and only then is the session destroyed.
  // Withdrawing the offer afterwards turns riders still set to Remote back into human ones.
  SettingsForm->StopWaiting();
  host_.reset();
  OptionForm->OfferRemote(false);
  ShowHosting();
}

// Rebuilds the hosting half of the window from the session's present state, so it can be called at
// any time and any number of times.
void TNetworkForm::ShowHosting() {
  const bool hosting = host_ != nullptr;
  HostBtn->setText(hosting ? QStringLiteral("Stop &hosting") : QStringLiteral("&Host"));
  PortEdit->setEnabled(!hosting);
  // While a game is joined this button reads "Leave", so it must stay usable then; otherwise it is
  // off for as long as this machine hosts.
  JoinBtn->setEnabled(!hosting || join_ != nullptr);
  MachinesList->clear();
  if (!hosting) {
    HostStatusLbl->setText(QString());
    return;
  }
  for (const net::THostLink::TMachineView& m : host_->Link().Machines()) {
    const QString where = m.Name.empty() ? QStringLiteral("a machine") : QString::fromStdString(m.Name);
    MachinesList->addItem(m.Watch ? QStringLiteral("%1 watches").arg(where)
                                  : QStringLiteral("%1 steers riders %2")
                                        .arg(where, QString::fromStdString(net::RiderList(m.Riders))));
  }
  QString status = QStringLiteral("Hosting on port %1. In Options, make riders Remote; Go! starts "
                                  "when each has a machine.")
                       .arg(host_->Port());
  // A mask of the remote riders still without a machine; zero means none are missing and the line
  // is left out.
  if (const std::uint8_t missing = host_->Link().Missing())
    status += QStringLiteral("\nWaiting for riders %1.").arg(QString::fromStdString(net::RiderList(missing)));
  if (!host_->Log().isEmpty()) status += QLatin1Char('\n') + host_->Log().back();
  HostStatusLbl->setText(status);
}

// Empties the list at once and asks again; answers come in later through GamesChanged. The port
// asked is the one in the hosting half's PortEdit, which JoinBtnClick also hands to the address
// parser.
void TNetworkForm::SearchBtnClick() {
  finder_.Clear();
  ShowGames();
  const quint16 port = quint16(PortEdit->value());
  // Kept to loopback (as tests are), the search stays there too.
  if (!QHostAddress(QString::fromStdString(BindAddress())).isLoopback())
    finder_.Search(port, QHostAddress::Broadcast);
  // This machine is asked directly as well, so a game hosted on it can be found without relying on
  // the broadcast.
  finder_.Search(port, QHostAddress::LocalHost);
}

// Rebuilds the whole list, one row per game in the finder's order, which the row handler in the
// constructor depends on. The version is shown only where it differs from ours.
void TNetworkForm::ShowGames() {
  const QString ours = QString::fromStdString(NetVersion());
  GamesList->clear();
  for (const TFoundGame& g : finder_.Games()) {
    QString text = QStringLiteral("%1:%2  %3 players").arg(g.Address.toString()).arg(g.Port).arg(g.Players);
    text += g.Remote.isEmpty() ? QStringLiteral(", no remote riders")
                               : QStringLiteral(", remote riders %1").arg(g.Remote);
    if (g.Started) text += QStringLiteral(" (playing)");
    if (g.Version != ours) text += QStringLiteral(" (version %1)").arg(g.Version);
    GamesList->addItem(text);
  }
}

// Joins the game at the typed address, or leaves the joined one. During a match the click does
// nothing, since the running Play call still uses the session that EndJoin would destroy.
void TNetworkForm::JoinBtnClick() {
  if (join_) {
    if (NetPlayWindow != nullptr && NetPlayWindow->Playing()) return;
    EndJoin(QStringLiteral("Left the game."));
    return;
  }
  if (host_) return;
  // One loop at a time: the host's match cannot play inside another.
  if (MatchLoopBusy()) {
    JoinStatusLbl->setText(QStringLiteral("A network game can be joined once the match has ended."));
    return;
  }
  QString address, error;
  quint16 port = 0;
  if (!ParseJoinAddress(AddressEdit->text(), quint16(PortEdit->value()), address, port, error)) {
    JoinStatusLbl->setText(error);
    return;
  }
  net::THello hello;
  hello.Version = NetVersion();
  const int take = TakeBox->currentIndex();
  hello.Watch = take == 5;
  // Riders are bits: entry 3, "Rider 3", gives 1 << 2 = 4. "A free rider" and "Watch only" both
  // give 0, and the Watch flag tells them apart.
  hello.Take = take >= 1 && take <= 4 ? std::uint8_t(1u << (take - 1)) : std::uint8_t(0);
  JoinStatusLbl->setText(QStringLiteral("Connecting to %1:%2...").arg(address).arg(port));
  QApplication::setOverrideCursor(Qt::WaitCursor);
  join_ = TJoinSession::Connect(address.toStdString(), port, hello, kConnectMs, error);
  // Restored before the result is looked at, so a failed attempt does not leave the wait cursor
  // behind.
  QApplication::restoreOverrideCursor();
  if (!join_) {
    JoinStatusLbl->setText(QStringLiteral("Cannot join: %1").arg(error));
    return;
  }
  JoinBtn->setText(QStringLiteral("&Leave"));
  HostBtn->setEnabled(false);
  JoinStatusLbl->setText(
      QStringLiteral("Joined the game at %1. The match starts when the host presses Go!").arg(join_->Where()));
  // The match runs outside the session's own servicing.
  connect(join_.get(), &TJoinSession::Answered, this, [this] { Guarded([this] { Answered(); }); },
          Qt::QueuedConnection);
}

// Handles the host's answer: a refusal ends the join with its reason, and a welcome plays the
// match before this returns. The call is queued, so the player may have left in the meantime and
// join_ may be null.
void TNetworkForm::Answered() {
  if (!join_) return;
  std::string error;
  const std::optional<net::TWelcome> welcome = join_->Link().Welcome(error);
  if (!welcome) {
    EndJoin(QString::fromStdString(error));
    return;
  }
  // No riders in the welcome means this machine only watches.
  JoinStatusLbl->setText(welcome->Riders != 0
                             ? QStringLiteral("Playing: this machine steers riders %1.")
                                   .arg(QString::fromStdString(net::RiderList(welcome->Riders)))
                             : QStringLiteral("Watching the match."));
  // Made for the first match and reused for later ones.
  if (NetPlayWindow == nullptr) NetPlayWindow = new TNetPlayWindow();
  // Returns only when the match is over, with other events handled meanwhile. The session is
  // passed by reference and must live until then.
  const QString result = NetPlayWindow->Play(*join_, *welcome);
  // A message from the match comes first, then the player's own leaving, and otherwise the match
  // simply ended.
  EndJoin(!result.isEmpty()              ? result
          : NetPlayWindow->LeftIt() ? QStringLiteral("You left the match.")
                                    : QStringLiteral("The match is over."));
  // Shown after EndJoin, so the window is already back in its unjoined state while the message is
  // up.
  if (!result.isEmpty()) ShowErrorMessage(result);
}

// Destroys the session first, so status must not refer to text the session owns; callers pass
// strings of their own.
void TNetworkForm::EndJoin(const QString& status) {
  join_.reset();
  JoinBtn->setText(QStringLiteral("&Join"));
  HostBtn->setEnabled(true);
  JoinStatusLbl->setText(status);
}

}  // namespace vortelle
