/*
 * Builds the Options window from fixed coordinates and keeps dependent controls enabled or greyed
 * to match the choices they hang on. The choices live in the controls themselves, and other
 * windows read them from there. Handlers and code that restores the window share the Set...Enabled
 * methods, so both leave the same look. Hosting a network game adds a "Remote" entry to the rider
 * boxes through OfferRemote, and RemoteRiders turns those choices into a mask. Done and closing
 * the window take the same path, which gives Go! back and retries a match that was waiting for
 * machines.
 */
#include "screens/options.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include "platform/controls.h"
#include "platform/fonts.h"
#include "platform/message.h"
#include "platform/spin_edit.h"
#include "screens/key.h"
#include "screens/settings.h"

namespace vortelle {

TOptionForm* OptionForm = nullptr;

namespace {

QGroupBox* MakeGroup(QWidget* parent, const QString& caption, const QRect& geometry) {
  auto* g = new QGroupBox(caption, parent);
  g->setGeometry(geometry);
  return g;
}

// The starting text is given apart from the items and need not be one of them: the difficulty
// boxes show "Select", which is not in their list.
TComboBox* MakeCombo(QWidget* parent, const QStringList& items, const QString& text,
                     const QRect& geometry) {
  auto* c = new TComboBox(parent, items, text);
  c->setGeometry(geometry);
  c->SetColor(clWindow);
  return c;
}

// Enables a field and colours it as enabled (clWindow) or greyed (clSilver).
template <class Field>
void EnableField(Field* field, bool enabled) {
  field->setEnabled(enabled);
  field->SetColor(enabled ? clWindow : clSilver);
}

// The default for OpenPicDialog. Cancelling gives nothing, and a chosen name is made absolute so
// that it does not depend on the working directory when it is read later.
std::optional<QString> RunOpenPicDialog(QWidget* parent) {
  QFileDialog dialog(parent, QStringLiteral("Load Map"));
  // Bitmaps first, as always; pictures from any paint program second.
  dialog.setNameFilters({QStringLiteral("Bitmaps (*.bmp)"),
                         QStringLiteral("Pictures (*.bmp *.png *.jpg *.jpeg *.gif)")});
  dialog.setDefaultSuffix(QStringLiteral("bmp"));
  // The file need not exist: the name is checked when a round loads it.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setSizeGripEnabled(true);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return QFileInfo(dialog.selectedFiles().first()).absoluteFilePath();
}

}  // namespace

// Lays out the controls, then connects them. CustomizeWindowHint with only a title asks for a
// window without the usual title bar buttons, so Done is the ordinary way out. The starting states
// are set by hand to agree with what the handlers would do, because no handler is connected yet.
TOptionForm::TOptionForm()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowStaysOnTopHint),
      OpenPicDialog(RunOpenPicDialog) {
  setWindowTitle(QStringLiteral("Options"));
  setFont(SansFont(13));
  SetFormColor(this, clBtnFace);
  setFixedSize(480, 365);

  GroupBox1 = MakeGroup(this, QStringLiteral("Map"), {288, 0, 185, 137});
  RdioBtn1 = new QRadioButton(QStringLiteral("Premade maps"), GroupBox1);
  RdioBtn1->setGeometry(8, 24, 113, 17);
  RdioBtn1->setChecked(true);
  ComboBox1 =
      MakeCombo(GroupBox1,
                {QStringLiteral("Blank"), QStringLiteral("Border"), QStringLiteral("Talvori"),
                 QStringLiteral("Easteregg"), QStringLiteral("Logo")},
                QStringLiteral("Blank"), {24, 48, 105, 24});
  RdioBtn2 = new QRadioButton(QStringLiteral("Use other map"), GroupBox1);
  RdioBtn2->setGeometry(8, 80, 105, 17);
  MapEdit = new TEdit(GroupBox1);
  MapEdit->setGeometry(24, 104, 89, 24);
  // Matches the checked "Premade maps" button: the file name and Load... stay greyed until "Use
  // other map" is clicked.
  EnableField(MapEdit, false);
  LoadBtn = MakeButton(GroupBox1, QStringLiteral("Load..."), {120, 104, 57, 25});
  LoadBtn->setEnabled(false);

  GroupBox2 = MakeGroup(this, QStringLiteral("Goodies"), {8, 0, 193, 113});
  Label1 = new TLabel(GroupBox2, QStringLiteral("Bullets:"), 8, 24);
  BulletsCBox = MakeCombo(GroupBox2, {QStringLiteral("Off"), QStringLiteral("On")},
                          QStringLiteral("Off"), {56, 20, 49, 24});
  Label2 = new TLabel(GroupBox2, QStringLiteral("Bullet Strength:"), 24, 48);
  Label2->setEnabled(false);
  BStrengthCBox = MakeCombo(
      GroupBox2, {QStringLiteral("Weak"), QStringLiteral("Med"), QStringLiteral("Strong")},
      QStringLiteral("Weak"), {117, 44, 68, 24});
  // Bullets start "Off", so their strength starts greyed, as BulletsCBoxChange would leave it.
  EnableField(BStrengthCBox, false);
  Label13 = new TLabel(GroupBox2, QStringLiteral("Speed Ratio:"), 10, 75);
  SpeedRatioEdit = new TCSpinEdit(GroupBox2, 0, 0, 100, 500);
  SpeedRatioEdit->setGeometry(96, 72, 65, 26);

  KeyListBtn = MakeButton(this, QStringLiteral("Key List..."), {206, 8, 75, 25});
  SetFontColor(KeyListBtn, clRed);

  GroupBox3 = MakeGroup(this, QStringLiteral("Players"), {8, 168, 305, 153});
  // Rows are 32 pixels apart, and each box sits 3 pixels above its label so that their texts line
  // up.
  const std::array<int, 4> label_tops{24, 56, 88, 120};
  const std::array<int, 4> box_tops{21, 53, 85, 117};
  std::array<TLabel*, 4> names{};
  for (std::size_t r = 0; r < 4; ++r) {
    names[r] = new TLabel(GroupBox3, QStringLiteral("Player%1:").arg(r + 1), 8, label_tops[r]);
    PlayerCBox[r] = MakeCombo(GroupBox3, {QStringLiteral("Human"), QStringLiteral("Computer")},
                              QStringLiteral("Human"), {64, box_tops[r], 89, 24});
    DifficultyLbl[r] = new TLabel(GroupBox3, QStringLiteral("Difficulty:"), 160, label_tops[r]);
    DifficultCBox[r] = MakeCombo(
        GroupBox3,
        {QStringLiteral("Easy"), QStringLiteral("Medium"), QStringLiteral("Hard"),
         QStringLiteral("Expert")},
        QStringLiteral("Select"), {216, box_tops[r], 81, 24});
    // Every rider starts as "Human", and difficulty matters only for a computer rider.
    SetDifficultyEnabled(int(r), false);
  }
  // The numbered members and the arrays point at the same widgets, so a change through one shows
  // through the other. Code that works by rider uses the arrays.
  Label4 = names[0], Label5 = names[1], Label6 = names[2], Label7 = names[3];
  Player1CBox = PlayerCBox[0], Player2CBox = PlayerCBox[1];
  Player3CBox = PlayerCBox[2], Player4CBox = PlayerCBox[3];
  Label8 = DifficultyLbl[0], Label9 = DifficultyLbl[1];
  Label10 = DifficultyLbl[2], Label11 = DifficultyLbl[3];
  Difficult1CBox = DifficultCBox[0], Difficult2CBox = DifficultCBox[1];
  Difficult3CBox = DifficultCBox[2], Difficult4CBox = DifficultCBox[3];

  BitBtn1 = MakeButton(this, QStringLiteral("Done"), {203, 336, 75, 25});

  // Tab order: Done, the Map group, the Goodies group, Key List..., the Players group.
  QWidget* order[] = {BitBtn1,        RdioBtn1,       RdioBtn2,      MapEdit,        LoadBtn,
                      ComboBox1,      BulletsCBox,    BStrengthCBox, SpeedRatioEdit, KeyListBtn,
                      Player1CBox,    Player2CBox,    Player3CBox,   Player4CBox,    Difficult1CBox,
                      Difficult2CBox, Difficult3CBox, Difficult4CBox};
  // Each call links one neighbouring pair, so the chain follows the array from first to last; a
  // new control belongs in the array at its place.
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  connect(BitBtn1, &QPushButton::clicked, this, [this] { Guarded([this] { BitBtn1Click(); }); });
  connect(RdioBtn1, &QRadioButton::clicked, this, [this] { Guarded([this] { RdioBtn1Click(); }); });
  connect(RdioBtn2, &QRadioButton::clicked, this, [this] { Guarded([this] { RdioBtn2Click(); }); });
  connect(LoadBtn, &QPushButton::clicked, this, [this] { Guarded([this] { LoadBtnClick(); }); });
  connect(KeyListBtn, &QPushButton::clicked, this,
          [this] { Guarded([this] { KeyListBtnClick(); }); });
  BulletsCBox->OnChange = [this] { Guarded([this] { BulletsCBoxChange(); }); };
  for (int r = 0; r < 4; ++r) {
    // The rider number is captured by value, since the loop variable is gone by the time the box
    // changes.
    PlayerCBox[std::size_t(r)]->OnChange = [this, r] {
      Guarded([this, r] { PlayerCBoxChange(r); });
    };
    PlayerCBox[std::size_t(r)]->OnDblClick = [this, r] {
      Guarded([this, r] { PlayerCBoxDblClick(r); });
    };
  }
}

void TOptionForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Only the first show centres the window; later ones leave its position alone.
  if (!placed_) {
    placed_ = true;
    CenterOnScreen(this);
  }
}

// Goes by the entry's position, so the order of the two items matters. With no entry chosen,
// bullets are off.
bool TOptionForm::BulletsOn() const {
  return BulletsCBox->ItemIndex() == 1;
}

// Go! is enabled first, as the network window presses it only while it is enabled. The window is
// hidden before Go! is pressed because that call may play a whole match, and this window stays on
// top of others.
void TOptionForm::BitBtn1Click() {
  SettingsForm->GoBtn->setEnabled(true);
  hide();
  // Go! waited for a network game's machines while this window held it back: look again.
  if (SettingsForm->WaitingForRiders()) SettingsForm->GoBtnClick();
}

void TOptionForm::FormClose() {
  BitBtn1Click();
}

// Closing by the window system counts as Done. If that starts a waiting match, the event is
// accepted only after Go! returns.
void TOptionForm::closeEvent(QCloseEvent* event) {
  Guarded([this] { FormClose(); });
  event->accept();
}

// Changes only the controls below the radio buttons, not the buttons themselves; code that
// restores the window must check the right button too.
void TOptionForm::SetOtherMapEnabled(bool other) {
  EnableField(ComboBox1, !other);
  EnableField(MapEdit, other);
  LoadBtn->setEnabled(other);
}

void TOptionForm::RdioBtn1Click() {
  SetOtherMapEnabled(false);
}

void TOptionForm::RdioBtn2Click() {
  SetOtherMapEnabled(true);
}

void TOptionForm::LoadBtnClick() {
  // Calling an empty std::function would throw, so an unset dialog makes the button do nothing. A
  // cancelled one leaves the old name in place.
  if (!OpenPicDialog) return;
  if (const std::optional<QString> file = OpenPicDialog(this)) MapEdit->SetText(*file);
}

// Goes by the shown text in any case of letters; text that is neither "on" nor "off" leaves the
// strength box as it was.
void TOptionForm::BulletsCBoxChange() {
  const QString text = BulletsCBox->Text().toLower();
  if (text == QLatin1String("on"))
    SetStrengthEnabled(true);
  else if (text == QLatin1String("off"))
    SetStrengthEnabled(false);
}

void TOptionForm::SetStrengthEnabled(bool enabled) {
  EnableField(BStrengthCBox, enabled);
  Label2->setEnabled(enabled);
}

// Unlike Done, this hides the window without touching Go! or a waiting match.
void TOptionForm::KeyListBtnClick() {
  KeyForm->show();
  hide();
}

// Riders count from 0 here, so rider must be 0 to 3; the array index is not checked.
void TOptionForm::SetDifficultyEnabled(int rider, bool enabled) {
  DifficultyLbl[std::size_t(rider)]->setEnabled(enabled);
  EnableField(DifficultCBox[std::size_t(rider)], enabled);
}

namespace {
// The one spelling used to add, find and recognise the entry, so these cannot drift apart.
const QString kRemote = QStringLiteral("Remote");
bool IsRemote(const TComboBox* kind) {
  return kind->Text().compare(kRemote, Qt::CaseInsensitive) == 0;
}
}  // namespace

// Can be called repeatedly with the same value: the entry is added only where it is absent and
// removed only where it is present.
void TOptionForm::OfferRemote(bool offer) {
  for (std::size_t r = 0; r < 4; ++r) {
    TComboBox* kind = PlayerCBox[r];
    const int at = kind->findText(kRemote);
    if (offer) {
      if (at < 0) kind->AddItem(kRemote);
      continue;
    }
    // Done before the entry is looked at, so a box that says Remote without having the entry is
    // reset as well. Its difficulty is greyed, as for any human rider.
    if (IsRemote(kind)) {
      kind->SetItemIndex(0);  // "Human"
      kind->SetText(kind->itemText(0));
      SetDifficultyEnabled(int(r), false);
    }
    if (at < 0) continue;
    // Removing an entry can disturb the index and the shown text, so both are saved first. If the
    // index still pointed at Remote while the text said something else, no entry is left chosen;
    // either way the text is put back.
    const int chosen = kind->ItemIndex();
    const QString text = kind->Text();
    kind->removeItem(at);
    if (chosen == at) kind->SetItemIndex(-1);
    kind->SetText(text);
  }
}

// The text alone is not enough: the entry must also be on offer, so a box counts only while
// OfferRemote has it listed. Riders 2 and 4 set to Remote give 2 + 8 = 10.
std::uint8_t TOptionForm::RemoteRiders() const {
  std::uint8_t mask = 0;
  for (std::size_t r = 0; r < 4; ++r)
    if (IsRemote(PlayerCBox[r]) && PlayerCBox[r]->findText(kRemote) >= 0) mask |= std::uint8_t(1u << r);
  return mask;
}

// Only "Computer" has a difficulty; "Human", "Remote" and any other text grey it.
void TOptionForm::PlayerCBoxChange(int rider) {
  SetDifficultyEnabled(
      rider, PlayerCBox[std::size_t(rider)]->Text().toLower() == QLatin1String("computer"));
}

// Switches between Human and Computer; any text other than "Human", including "Remote", becomes
// "Human". The difficulty is set here directly, so it does not depend on SetText raising OnChange.
void TOptionForm::PlayerCBoxDblClick(int rider) {
  TComboBox* kind = PlayerCBox[std::size_t(rider)];
  const bool to_computer = kind->Text().toLower() == QLatin1String("human");
  kind->SetText(to_computer ? QStringLiteral("Computer") : QStringLiteral("Human"));
  SetDifficultyEnabled(rider, to_computer);
}

}  // namespace vortelle
