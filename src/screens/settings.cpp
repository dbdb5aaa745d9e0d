/*
 * Shows the small Settings window, which stays on top, and starts matches from its Go! button. Go!
 * gathers the values of this window and the Options window into one TMatchSettings, then either
 * runs a local match under a replay recorder or turns to the hosted network session, which may
 * leave it waiting for riders. A match runs inside the click that started it, with match_running_
 * set for its whole length. Leaving for the main window also ends any waiting.
 */
#include "screens/settings.h"

#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>

#include "engine/match.h"
#include "maps/place_map.h"
#include "platform/controls.h"
#include "platform/fonts.h"
#include "platform/message.h"
#include "platform/spin_edit.h"
#include "net_qt/sessions.h"
#include "screens/forms.h"
#include "screens/main.h"
#include "screens/net_host.h"
#include "screens/network.h"
#include "screens/options.h"
#include "screens/play.h"
#include "screens/replay_keeper.h"

namespace vortelle {

TSettingsForm* SettingsForm = nullptr;

namespace {

// A red arrow pointing left whose tail rises at the right end, on transparent ground.
QPixmap ReturnArrow() {
  // The size equals the icon size set on BitBtn1, so the arrow is drawn pixel for pixel.
  QPixmap pm(25, 15);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::red);
  // The tip is at (1, 9), the head spans y 4 to 14 at x = 6, the shaft runs between y 7 and 11,
  // and the tail between x 19 and 23 rises to y 1.
  p.drawPolygon(
      QPolygon({{1, 9}, {6, 4}, {6, 7}, {19, 7}, {19, 1}, {23, 1}, {23, 11}, {6, 11}, {6, 14}}));
  return pm;
}

}  // namespace

// host_ is bound to *PlayForm in the initializer list, so the play window must be created before
// this one.
TSettingsForm::TSettingsForm()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      host_(*PlayForm, *this, [](TArena& arena, const TMatchSettings& s) { PlaceMap(arena, s); }) {
  setWindowTitle(QStringLiteral("Settings"));
  setFont(SansFont(13));
  SetFormColor(this, clBtnFace);
  // The controls are placed at fixed pixel positions without a layout, so the window must not
  // change size.
  setFixedSize(146, 189);

  const QFont spin_font = SerifFont(16);
  PlayersEdit = new TCSpinEdit(this, 1, 4, 1, 2);
  PlayersEdit->setGeometry(72, 16, 41, 29);
  RoundsEdit = new TCSpinEdit(this, 1, 999999, 5, 10);
  RoundsEdit->setGeometry(72, 48, 49, 29);
  SpeedEdit = new TCSpinEdit(this, 1, 999, 10, 60);
  SpeedEdit->setGeometry(72, 80, 49, 29);
  for (TCSpinEdit* e : {PlayersEdit, RoundsEdit, SpeedEdit}) e->setFont(spin_font);

  OptionBtn = MakeButton(this, QStringLiteral("Options..."), {40, 120, 67, 25});
  SetFontColor(OptionBtn, clBlue);
  GoBtn = MakeButton(this, QStringLiteral("Go!"), {48, 152, 49, 25});
  SetFontColor(GoBtn, clBlue);
  BitBtn1 = MakeButton(this, QString(), {8, 152, 33, 25});
  BitBtn1->setIcon(QIcon(ReturnArrow()));
  BitBtn1->setIconSize(QSize(25, 15));

  Label2 = new TLabel(this, QStringLiteral("Players:"), 16, 24);
  Label1 = new TLabel(this, QStringLiteral("Rounds:"), 16, 56);
  Label3 = new TLabel(this, QStringLiteral("Speed:"), 16, 88);

  setTabOrder(PlayersEdit, RoundsEdit);
  setTabOrder(RoundsEdit, SpeedEdit);
  setTabOrder(SpeedEdit, OptionBtn);
  setTabOrder(OptionBtn, GoBtn);
  // The arrow button lies to the left of Go! but comes after it in the tab order.
  setTabOrder(GoBtn, BitBtn1);

  // Guarded is applied inside GoBtnClick, around the match alone, so that resetting match_running_
  // stays outside it.
  connect(GoBtn, &QPushButton::clicked, this, [this] { GoBtnClick(); });
  connect(OptionBtn, &QPushButton::clicked, this,
          [this] { Guarded([this] { OptionBtnClick(); }); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { Guarded([this] { BitBtn1Click(); }); });
}

void TSettingsForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Only the first showing centres the window; later ones leave it where the user put it.
  if (!placed_) {
    placed_ = true;
    CenterOnScreen(this);
  }
  if (PlayForm != nullptr) PlayForm->KeepSettingsInFront();
}

// The result is a copy, so edits made in either window during a match do not alter the settings it
// was started with.
TMatchSettings TSettingsForm::ReadMatchSettings() const {
  TMatchSettings s;
  s.Players = PlayersEdit->Value();
  s.Rounds = RoundsEdit->Value();
  s.Speed = SpeedEdit->Value();
  s.SpeedRatio = OptionForm->SpeedRatioEdit->Value();
  s.BulletsIndex = OptionForm->BulletsCBox->ItemIndex();
  s.StrengthText = OptionForm->BStrengthCBox->Text().toStdString();
  // The radio button outranks the list: while it is checked, MapChoice is kCustomMapChoice
  // whatever ComboBox1 shows.
  s.MapChoice =
      OptionForm->RdioBtn2->isChecked() ? kCustomMapChoice : OptionForm->ComboBox1->ItemIndex();
  if (s.MapChoice == kCustomMapChoice) s.CustomMapFile = OptionForm->MapEdit->Text().toStdString();
  // This is filled in for a custom map too, so MapChoice must be consulted to know which map is
  // meant.
  s.PremadeMap = OptionForm->ComboBox1->Text().toStdString();
  // All four riders are read, even when Players is lower.
  for (std::size_t r = 0; r < 4; ++r) {
    s.KindText[r] = OptionForm->PlayerCBox[r]->Text().toStdString();
    s.DifficultyText[r] = OptionForm->DifficultCBox[r]->Text().toStdString();
    s.DifficultyIndex[r] = OptionForm->DifficultCBox[r]->ItemIndex();
  }
  return s;
}

void TSettingsForm::GoBtnClick() {
  // After Esc this window is back on show while the match has yet to take the quit letter; a
  // click then must not start a second match inside the first, nor one inside a replay or a
  // game this machine joined.
  if (MatchLoopBusy()) return;
  if (NetworkForm != nullptr && NetworkForm->Hosting() != nullptr) {
    GoHosted();
    return;
  }
  match_running_ = true;
  Guarded([this] {
    const TMatchSettings settings = ReadMatchSettings();
    // Every match is recorded and kept in the replay folder when it ends, however it ends.
    TReplayKeeper keeper(host_, *PlayForm, PlayForm->Labels(), Board);
    // The match is given the keeper's host rather than host_, otherwise nothing would be recorded.
    TMatch match(keeper.Host(), PlayForm->Arena(), PlayForm->Labels(), Board, settings);
    keeper.Begin(settings);
    host_.BeginMatch(&match);
    // Declared after keeper and match, the guard runs while both still exist, whether Run returns
    // or throws. The host lets go of the match before the replay is saved.
    const auto end = qScopeGuard([&] {
      host_.EndMatch();
      keeper.Save();
    });
    match.Run();
  });
  match_running_ = false;
  PlayForm->FlushArena();
}

// The caller must have checked that Hosting() is not null. If the session is not ready, this only
// marks the wait and returns; a later call that finds it ready ends the wait and runs the match.
void TSettingsForm::GoHosted() {
  THostSession& session = *NetworkForm->Hosting();
  session.Refresh();
  if (!session.ReadyNow()) {
    waiting_for_riders_ = true;
    const std::uint8_t missing = session.Link().Missing();
    PlayForm->setWindowTitle(
        missing != 0
            ? QStringLiteral("Vortelle - waiting for a machine to steer riders %1 (Esc stops waiting)")
                  .arg(QString::fromStdString(net::RiderList(missing)))
            : QStringLiteral("Vortelle - waiting for the machines to answer (Esc stops waiting)"));
    return;
  }
  // The wait ends before the match starts, so the title is plain again and Esc in the play window
  // no longer counts as cancelling a wait.
  StopWaiting();
  match_running_ = true;
  Guarded([&] {
    const QString result = RunHostedMatch(session, ReadMatchSettings(), NetworkForm->RollbackChosen());
    if (!result.isEmpty()) ShowErrorMessage(result);
  });
  match_running_ = false;
  PlayForm->FlushArena();
}

void TSettingsForm::StopWaiting() {
  // With no wait in progress nothing happens, so callers need not check first, and the title is
  // left alone.
  if (!waiting_for_riders_) return;
  waiting_for_riders_ = false;
  PlayForm->setWindowTitle(QStringLiteral("Vortelle"));
}

void TSettingsForm::OptionBtnClick() {
  // It may be open already, behind this window: bring it forward.
  OptionForm->show();
  OptionForm->raise();
  OptionForm->activateWindow();
  // Go! stays off once Options is opened; BitBtn1Click and the play window's FormClose are among
  // the places that turn it on again.
  GoBtn->setEnabled(false);
}

// Takes the same steps as closing the play window. Go! is enabled again at the end because opening
// Options may have left it disabled.
void TSettingsForm::BitBtn1Click() {
  StopWaiting();
  MainForm->show();
  PlayForm->hide();
  hide();
  OptionForm->hide();
  GoBtn->setEnabled(true);
}

}  // namespace vortelle
