/*
 * Lists the keys in use for the four riders and for pause. The constructor lays out fixed captions
 * and empty red labels, and ShowKeys fills those labels from the active key table, once at
 * creation and again at every show. KeyText and PauseText read back what the labels display.
 */
#include "screens/key.h"

#include <QGroupBox>
#include <QPushButton>
#include <array>

#include "input/key_table.h"
#include "platform/controls.h"
#include "platform/fonts.h"
#include "platform/key_codes.h"
#include "platform/message.h"
#include "screens/options.h"

namespace vortelle {

TKeyForm* KeyForm = nullptr;

namespace {

struct TRiderKeys {
  int left;
  const char* caption;
  // Counted from the left of the rider's box, which is 97 wide: 72 leaves 25 pixels for the key
  // text, 56 leaves 41.
  int key_left;  // where the red key texts stand
};

constexpr std::array<TRiderKeys, 4> kRiders{{
    {8, "Player 1", 72},
    {112, "Player 2", 72},
    {216, "Player 3", 56},
    {320, "Player 4", 72},
}};

// As the list always named keys: letters small, keypad digits by their digit alone.
QString ListText(int key) {
  // Codes 96 to 105 are the keypad digits, so 101 is listed as "5".
  if (key >= 96 && key <= 105) return QString::number(key - 96);
  const QString label = KeyLabel(key);
  // Only one-character labels are made small; a longer key name keeps its capitals.
  return label.size() == 1 ? label.toLower() : label;
}

// Must follow the order of the keys within TKeyBindings::Rider, or a key would stand beside the
// wrong word.
constexpr std::array<const char*, 5> kRows{"Up:", "Left:", "Right:", "Down:", "Shoot:"};
constexpr std::array<int, 5> kRowTops{24, 48, 72, 96, 120};

}  // namespace

TKeyForm::TKeyForm()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowStaysOnTopHint) {
  setWindowTitle(QStringLiteral("Key List"));
  setFont(SansFont(13));
  SetFormColor(this, clBtnFace);
  setFixedSize(425, 222);

  for (std::size_t r = 0; r < kRiders.size(); ++r) {
    const TRiderKeys& rider = kRiders[r];
    auto* group = new QGroupBox(QString::fromLatin1(rider.caption), this);
    group->setObjectName(QStringLiteral("GroupBox%1").arg(r + 1));
    group->setGeometry(rider.left, 8, 97, 145);
    for (std::size_t row = 0; row < kRows.size(); ++row) {
      new TLabel(group, QString::fromLatin1(kRows[row]), 8, kRowTops[row]);
      key_labels_[r][row] = new TLabel(group, QString(), rider.key_left, kRowTops[row], clRed);
    }
  }
  new TLabel(this, QStringLiteral("Reset:"), 8, 168);
  // Fixed text, unlike the pause key, which ShowKeys reads from the table.
  new TLabel(this, QStringLiteral("Esc"), 56, 168, clRed);
  new TLabel(this, QStringLiteral("Pause:"), 8, 192);
  pause_label_ = new TLabel(this, QString(), 56, 192, clRed);
  // Has to wait until all the key labels, pause's included, exist, since it writes to each without
  // a check.
  ShowKeys();

  BackBtn = new QPushButton(QStringLiteral("Back"), this);
  BackBtn->setGeometry(176, 192, 65, 25);
  connect(BackBtn, &QPushButton::clicked, this, [this] { Guarded([this] { BackBtnClick(); }); });
}

void TKeyForm::ShowKeys() {
  // The list's rows are up, left, right, down, shoot: the Keys window's order.
  const TKeyBindings& keys = ActiveKeyTable().Keys();
  for (std::size_t r = 0; r < key_labels_.size(); ++r)
    for (std::size_t row = 0; row < key_labels_[r].size(); ++row)
      key_labels_[r][row]->SetCaption(ListText(keys.Rider[r][row]));
  pause_label_->SetCaption(ListText(keys.Pause));
}

// Rider counts from 0 to 3 and row from 0 to 4, unchecked. The result is in the list's own
// spelling, with single letters small.
QString TKeyForm::KeyText(int rider, int row) const {
  return key_labels_[std::size_t(rider)][std::size_t(row)]->Caption();
}

QString TKeyForm::PauseText() const {
  return pause_label_->Caption();
}

void TKeyForm::showEvent(QShowEvent* event) {
  // The keys may have changed while the window was hidden, so the labels are filled again before
  // it appears.
  ShowKeys();
  QWidget::showEvent(event);
  if (!placed_) {
    placed_ = true;
    CenterOnScreen(this);
  }
}

void TKeyForm::BackBtnClick() {
  // Options comes up before this window goes, so one of the two is showing throughout.
  OptionForm->show();
  hide();
}

}  // namespace vortelle
