#include "screens/key.h"

#include <QGroupBox>
#include <QPushButton>
#include <array>

#include "platform/controls.h"
#include "platform/fonts.h"
#include "platform/message.h"
#include "screens/options.h"

namespace vortelle {

TKeyForm* KeyForm = nullptr;

namespace {

struct TRiderKeys {
  int left;
  const char* caption;
  int key_left;                     // where the red key texts stand
  std::array<const char*, 5> keys;  // up, left, right, down, shoot
};

constexpr std::array<TRiderKeys, 4> kRiders{{
    {8, "Player 1", 72, {"i", "j", "l", "k", "n"}},
    {112, "Player 2", 72, {"8", "4", "6", "5", "1"}},
    {216, "Player 3", 56, {"Up", "Left", "Right", "Down", "Ctrl"}},
    {320, "Player 4", 72, {"w", "a", "d", "s", "z"}},
}};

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

  int n = 1;
  for (const TRiderKeys& rider : kRiders) {
    auto* group = new QGroupBox(QString::fromLatin1(rider.caption), this);
    group->setObjectName(QStringLiteral("GroupBox%1").arg(n++));
    group->setGeometry(rider.left, 8, 97, 145);
    for (std::size_t row = 0; row < kRows.size(); ++row) {
      new TLabel(group, QString::fromLatin1(kRows[row]), 8, kRowTops[row]);
      new TLabel(group, QString::fromLatin1(rider.keys[row]), rider.key_left, kRowTops[row], clRed);
    }
  }
  new TLabel(this, QStringLiteral("Reset:"), 8, 168);
  new TLabel(this, QStringLiteral("Esc"), 56, 168, clRed);
  new TLabel(this, QStringLiteral("Pause:"), 8, 192);
  new TLabel(this, QStringLiteral("p"), 56, 192, clRed);

  BackBtn = new QPushButton(QStringLiteral("Back"), this);
  BackBtn->setGeometry(176, 192, 65, 25);
  connect(BackBtn, &QPushButton::clicked, this, [this] { Guarded([this] { BackBtnClick(); }); });
}

void TKeyForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!placed_) {
    placed_ = true;
    CenterOnScreen(this);
  }
}

void TKeyForm::BackBtnClick() {
  OptionForm->show();
  hide();
}

}  // namespace vortelle
