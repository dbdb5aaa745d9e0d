/*
 * Connects the game controllers to the program and shows them in a window. StartPads creates Pads
 * and, if they run, has them read in two ways: by the match host's input poll, which hands keys to
 * the play window, and by an idle timer, which hands on none. While shown, ControllersForm copies
 * the state of Pads into its rows on a timer of its own. A rider chosen there goes to Pads first
 * and from there into the saved assignments. StartPads needs SettingsForm to exist.
 */
#include "screens/controllers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cstdlib>

#include "devices/pad_settings.h"
#include "platform/controls.h"
#include "platform/fonts.h"
#include "platform/message.h"
#include "screens/play.h"
#include "screens/net_play.h"
#include "screens/settings.h"

namespace vortelle {

TPads* Pads = nullptr;
TControllersForm* ControllersForm = nullptr;

namespace {

// Between matches the pads are read this often (plugs, pulls, the window's lights). During a
// match the timer goes on only to end the pause loop's wait for Qt events, so that a pad can
// end a pause; the match reads the pads itself.
constexpr int kIdlePollMs = 25;
// A trigger gives a reading, not a plain press: its light is on from this value up, so 7999 is
// still dark.
constexpr int kTriggerLit = 8000;

// Null while no pads run. The timer has no parent, so StopPads must delete it.
QTimer* IdlePoll = nullptr;

// A pad's key goes where the rider's keys go: the play window's key handler, and only while
// that window is up, as keys reach it only then (a pad's Esc must not bring the Settings window
// up over the title window when the play window was closed in the same tick).
const std::function<void(int)>& ToPlayWindow() {
  static const std::function<void(int)> to_play = [](int key) {
    Guarded([key] {
      if (PlayForm->isVisible()) PlayForm->FormKeyDown(key);
    });
  };
  return to_play;
}

// One axis at or past the dead zone is enough; the two are not combined into a distance.
bool Beyond(int x, int y) {
  return std::abs(x) >= kStickDeadZone || std::abs(y) >= kStickDeadZone;
}

// The test is a plain function pointer, so a lambda in the table can capture nothing and must
// judge by the view it is given.
struct Light {
  const char* caption;
  const char* tip;
  bool (*lit)(const TPadView&);
};

using B = TPadButton;
// The order here is the order of the lights on screen and the index into Row::Lights and Row::Lit.
// The array's size must match the number of entries: a spare one would hold a null test, which
// Refresh would call. The left stick's four lights compare one direction value, so no two of them
// are lit together.
const std::array<Light, 22> kLights{{
    {"A", "South button (A, cross): fire", [](const TPadView& v) { return v.IsHeld(B::South); }},
    {"B", "East button (B, circle)", [](const TPadView& v) { return v.IsHeld(B::East); }},
    {"X", "West button (X, square)", [](const TPadView& v) { return v.IsHeld(B::West); }},
    {"Y", "North button (Y, triangle)", [](const TPadView& v) { return v.IsHeld(B::North); }},
    {"LB", "Left shoulder", [](const TPadView& v) { return v.IsHeld(B::LeftShoulder); }},
    {"RB", "Right shoulder: fire", [](const TPadView& v) { return v.IsHeld(B::RightShoulder); }},
    {"LT", "Left trigger", [](const TPadView& v) { return v.LeftTrigger >= kTriggerLit; }},
    {"RT", "Right trigger", [](const TPadView& v) { return v.RightTrigger >= kTriggerLit; }},
    {"Back", "Back, Select: Esc", [](const TPadView& v) { return v.IsHeld(B::Back); }},
    {"Guide", "Guide", [](const TPadView& v) { return v.IsHeld(B::Guide); }},
    {"Start", "Start: pause", [](const TPadView& v) { return v.IsHeld(B::Start); }},
    {"LS", "Left stick pressed in", [](const TPadView& v) { return v.IsHeld(B::LeftStick); }},
    {"RS", "Right stick pressed in", [](const TPadView& v) { return v.IsHeld(B::RightStick); }},
    {"D\u2191", "D-pad up", [](const TPadView& v) { return v.IsHeld(B::DpadUp); }},
    {"D\u2193", "D-pad down", [](const TPadView& v) { return v.IsHeld(B::DpadDown); }},
    {"D\u2190", "D-pad left", [](const TPadView& v) { return v.IsHeld(B::DpadLeft); }},
    {"D\u2192", "D-pad right", [](const TPadView& v) { return v.IsHeld(B::DpadRight); }},
    {"L\u2191", "Left stick up", [](const TPadView& v) { return v.Stick == TPadAction::Up; }},
    {"L\u2193", "Left stick down", [](const TPadView& v) { return v.Stick == TPadAction::Down; }},
    {"L\u2190", "Left stick left", [](const TPadView& v) { return v.Stick == TPadAction::Left; }},
    {"L\u2192", "Left stick right", [](const TPadView& v) { return v.Stick == TPadAction::Right; }},
    {"R", "Right stick moved", [](const TPadView& v) { return Beyond(v.RightX, v.RightY); }},
}};

// The colour shows only because Rebuild turns on autoFillBackground for each light.
void ShowLit(QLabel* light, bool lit) {
  QPalette pal = light->palette();
  pal.setColor(QPalette::Window, lit ? QColor(255, 210, 0) : QColor(222, 222, 222));
  light->setPalette(pal);
}

}  // namespace

// Stopping first makes a second call start afresh. If the pads cannot run, Pads is kept all the
// same, with no poll or timer set, because the window asks it for the reason.
void StartPads(TPads::TStart start) {
  StopPads();
  Pads = new TPads(LoadPadAssignments(), start);
  if (Pads->Running()) {
    // The poll uses the global Pads without a null check, so it has to be taken off the host
    // before Pads is deleted.
    SettingsForm->Host().SetInputPoll([] { Pads->Poll(ToPlayWindow()); });
    // Between matches the pads are only watched: their presses reach no board.
    IdlePoll = new QTimer();
    QObject::connect(IdlePoll, &QTimer::timeout, [] {
      Guarded([] {
        // A joiner's network match reads the pads itself.
        const bool joined = NetPlayWindow != nullptr && NetPlayWindow->Playing();
        if (!SettingsForm->MatchRunning() && !joined) Pads->Poll();
      });
    });
    IdlePoll->start(kIdlePollMs);
    // Reads the pads once now, before the window's constructor calls Refresh, rather than 25 ms
    // later by the timer.
    Pads->Poll();
  }
  ControllersForm = new TControllersForm();
}

// Pads goes last, after the window, the timer and the host's poll that read it. Calling this with
// nothing started does no harm, as deleting null does nothing.
void StopPads() {
  delete ControllersForm;
  ControllersForm = nullptr;
  delete IdlePoll;
  IdlePoll = nullptr;
  if (SettingsForm != nullptr) SettingsForm->Host().SetInputPoll({});
  delete Pads;
  Pads = nullptr;
}

// The saved assignments are emptied even when Pads is null; Refresh then brings an existing
// window's combo boxes into line.
void ForgetPadAssignments() {
  if (Pads != nullptr) Pads->ForgetAssignments();
  SavePadAssignments({});
  if (ControllersForm != nullptr) ControllersForm->Refresh();
}

int TControllersForm::LightCount() {
  return int(kLights.size());
}

// The index must lie from 0 to LightCount() - 1; it is not checked.
QString TControllersForm::LightCaption(int light) {
  return QString::fromUtf8(kLights[std::size_t(light)].caption);
}

TControllersForm::TControllersForm() : QWidget(nullptr, Qt::Window) {
  setWindowTitle(QStringLiteral("Controllers"));
  setFont(SansFont(13));
  SetFormColor(this, clBtnFace);

  auto* layout = new QVBoxLayout(this);
  StatusLbl = new QLabel(this);
  StatusLbl->setWordWrap(true);
  // The status can carry a failure text from Pads, which is shown as it stands and not read as
  // rich text.
  StatusLbl->setTextFormat(Qt::PlainText);
  layout->addWidget(StatusLbl);
  auto* pads = new QWidget(this);
  grid_ = new QGridLayout(pads);
  grid_->setContentsMargins(0, 0, 0, 0);
  // The third column takes the spare width, which keeps the names and combo boxes together on the
  // left.
  grid_->setColumnStretch(2, 1);
  layout->addWidget(pads);
  MappingLbl = new QLabel(
      QStringLiteral("D-pad or left stick: the rider's four headings\n"
                     "A (cross) or right shoulder (RB): fire\n"
                     "Start: pause, and any button ends a pause\n"
                     "Back (Select): Esc, back to the Settings window\n"
                     "A rider with a controller still answers to its keys."),
      this);
  layout->addWidget(MappingLbl);
  CloseBtn = new QPushButton(QStringLiteral("Close"), this);
  layout->addWidget(CloseBtn, 0, Qt::AlignRight);
  connect(CloseBtn, &QPushButton::clicked, this, [this] { hide(); });

  // The timer is only set up here; showEvent starts it and hideEvent stops it, so a hidden window
  // does no refreshing.
  refresh_.setInterval(50);
  connect(&refresh_, &QTimer::timeout, this, [this] { Guarded([this] { Refresh(); }); });
  Refresh();
}

void TControllersForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Refresh();
  refresh_.start();
  // Centring happens at the first show alone, so that a later one does not undo a move by the
  // user.
  if (!placed_) {
    placed_ = true;
    CenterOnScreen(this);
  }
}

void TControllersForm::hideEvent(QHideEvent* event) {
  refresh_.stop();
  QWidget::hideEvent(event);
}

// Throws away all rows and makes new ones in the order of the given pads. Refresh relies on that
// order, as it matches pads and rows by index.
void TControllersForm::Rebuild(const std::vector<TPadView>& pads) {
  for (Row& row : rows_) {
    std::vector<QWidget*> widgets{row.Name, row.Rider};
    // A row does not store the strip that holds its lights, so it is found as the first light's
    // parent. Deleting the strip deletes the lights in it.
    if (!row.Lights.empty()) widgets.push_back(row.Lights.front()->parentWidget());
    for (QWidget* w : widgets) {
      // Deletion waits for the event loop, so the old widgets are hidden and taken out of the grid
      // at once; otherwise they would share cells with the new ones.
      w->hide();
      grid_->removeWidget(w);
      w->deleteLater();  // a combo box may be inside its own signal
    }
  }
  rows_.clear();
  for (const TPadView& pad : pads) {
    const int r = int(rows_.size());
    Row row;
    row.Id = pad.Id;
    row.Name = new QLabel(QString::fromStdString(pad.Name), grid_->parentWidget());
    row.Name->setTextFormat(Qt::PlainText);  // a pad names itself: show its name as text
    row.Rider = new QComboBox(grid_->parentWidget());
    row.Rider->addItems({QStringLiteral("Rider 1"), QStringLiteral("Rider 2"),
                         QStringLiteral("Rider 3"), QStringLiteral("Rider 4"),
                         QStringLiteral("None")});
    // The handler outlives this loop and the list of pads, so it keeps a copy of the id.
    const int id = pad.Id;
    // Qt sends activated only for a choice by the user. Refresh can therefore set the index
    // without that coming back here as a new assignment.
    connect(row.Rider, &QComboBox::activated, this,
            [this, id](int index) { Guarded([this, id, index] { RiderChosen(id, index); }); });
    auto* strip = new QWidget(grid_->parentWidget());
    auto* lights = new QHBoxLayout(strip);
    lights->setContentsMargins(0, 0, 0, 0);
    lights->setSpacing(2);
    for (const Light& l : kLights) {
      auto* light = new QLabel(QString::fromUtf8(l.caption), strip);
      light->setToolTip(QString::fromUtf8(l.tip));
      light->setAlignment(Qt::AlignCenter);
      light->setContentsMargins(4, 1, 4, 1);
      light->setMinimumWidth(light->sizeHint().width());
      light->setAutoFillBackground(true);
      ShowLit(light, false);
      lights->addWidget(light);
      row.Lights.push_back(light);
      // This must agree with the unlit colour set above, because Refresh repaints a light only
      // when its stored state differs.
      row.Lit.push_back(false);
    }
    // The pad's name and rider, its lights below.
    grid_->addWidget(row.Name, 2 * r, 0);
    grid_->addWidget(row.Rider, 2 * r, 1, Qt::AlignLeft);
    // Each pad takes two grid rows: the second pad (r = 1) has its name and rider in row 2 and its
    // lights in row 3, across all three columns.
    grid_->addWidget(strip, 2 * r + 1, 0, 1, 3);
    rows_.push_back(std::move(row));
  }
  adjustSize();
  KeepOnScreen();
}

void TControllersForm::KeepOnScreen() {
  const QScreen* s = screen();
  if (s == nullptr || !isVisible()) return;
  const QRect area = s->availableGeometry();
  const QRect frame = frameGeometry();
  // QRect::right() is the last pixel inside, hence the + 1. On an area from 0 to 1919, a frame 600
  // wide at 1500 moves to 1920 - 600 = 1320. The outer max wins when the frame is wider than the
  // area, so its left edge stays in view.
  const int x = std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
  const int y = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()));
  if (x != frame.left() || y != frame.top()) move(x, y);
}

void TControllersForm::Refresh() {
  if (Pads == nullptr) return;
  const std::vector<TPadView> pads = Pads->Pads();
  if (!Pads->Running())
    StatusLbl->setText(QStringLiteral("Game controllers cannot be used: %1")
                           .arg(QString::fromStdString(Pads->Why())));
  else if (pads.empty())
    StatusLbl->setText(
        QStringLiteral("No game controller is connected. Plug one in at any time."));
  else
    StatusLbl->setText(QStringLiteral("Give each controller a rider, or none."));

  // The ids must match in order too, not just in number. From here on pads[i] and rows_[i] are the
  // same pad.
  bool same = pads.size() == rows_.size();
  for (std::size_t i = 0; same && i < pads.size(); ++i) same = pads[i].Id == rows_[i].Id;
  if (!same) Rebuild(pads);

  for (std::size_t i = 0; i < pads.size(); ++i) {
    Row& row = rows_[i];
    // The combo box lists riders 0 to 3 at their own index and "None" at 4.
    const int index = pads[i].Rider == kNoRider ? 4 : pads[i].Rider;
    if (row.Rider->currentIndex() != index) row.Rider->setCurrentIndex(index);
    for (std::size_t l = 0; l < kLights.size(); ++l) {
      const bool lit = kLights[l].lit(pads[i]);
      // Without this, each pad would have 22 palettes set 20 times a second, changed or not.
      if (lit == row.Lit[l]) continue;
      row.Lit[l] = lit;
      ShowLit(row.Lights[l], lit);
    }
  }
}

void TControllersForm::RiderChosen(int id, int index) {
  if (Pads == nullptr) return;
  // Index 2 gives rider 2, shown as "Rider 3"; 4 ("None") and -1 both give kNoRider.
  Pads->Assign(id, index >= 0 && index < 4 ? index : kNoRider);
  SavePadAssignments(Pads->Remembered());
  Refresh();
}

}  // namespace vortelle
