/*
 * Rebinds the game's keys from a window of buttons. A click goes to StartChoosing, which records
 * the slot and gives the window the focus; event then catches the next key press and hands its
 * code to KeyChosen, which tries it on a copy of the active table. An accepted key or a preset is
 * made active first, then the buttons are redrawn and OnChange is called. The flag choosing_ and
 * slot_ carry the wait between these steps, and hiding the window cancels it.
 */
#include "screens/keys.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "input/key_table.h"
#include "platform/controls.h"
#include "platform/fonts.h"
#include "platform/key_codes.h"
#include "platform/message.h"

namespace vortelle {

TKeysForm* KeysForm = nullptr;

namespace {

// Indexed by the number of a TKeyAction, so the order here must follow that enum. The names also
// go into the buttons' object names.
constexpr std::array<const char*, kKeyActions> kActionNames{"Up", "Left", "Right", "Down", "Shoot"};

QString SlotText(TKeySlot slot) {
  return QString::fromStdString(SlotName(slot));
}

}  // namespace

TKeysForm::TKeysForm(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(QStringLiteral("Keys"));
  setFont(SansFont(13));
  SetFormColor(this, clBtnFace);
  // The window takes the keys itself while it waits for one.
  setFocusPolicy(Qt::StrongFocus);

  auto* grid = new QGridLayout;
  for (std::size_t a = 0; a < kActionNames.size(); ++a)
    grid->addWidget(new QLabel(QString::fromLatin1(kActionNames[a]) + QLatin1Char(':')), int(a) + 1,
                    0);
  // Row 0 and column 0 hold the captions, so indexes shift by one: Down (a = 3) of the second
  // player (r = 1) sits in row 4, column 2.
  for (int r = 0; r < kMaxPlayers; ++r) {
    grid->addWidget(new QLabel(QStringLiteral("Player %1").arg(r + 1)), 0, r + 1, Qt::AlignHCenter);
    for (int a = 0; a < kKeyActions; ++a) {
      auto* b = new QPushButton;
      b->setObjectName(QStringLiteral("Key%1%2").arg(r + 1).arg(kActionNames[std::size_t(a)]));
      b->setMinimumWidth(96);
      KeyBtn[std::size_t(r)][std::size_t(a)] = b;
      grid->addWidget(b, a + 1, r + 1);
      // Captured by value below, because r and a are gone by the time a click comes.
      const TKeySlot slot{r, TKeyAction(a)};
      connect(b, &QPushButton::clicked, this,
              [this, slot] { Guarded([&] { StartChoosing(slot); }); });
    }
  }
  grid->addWidget(new QLabel(QStringLiteral("Pause:")), kKeyActions + 1, 0);
  PauseBtn = new QPushButton;
  PauseBtn->setObjectName(QStringLiteral("KeyPause"));
  grid->addWidget(PauseBtn, kKeyActions + 1, 1);
  // The pause key is asked for with a default TKeySlot, so its default Rider must be kPauseSlot
  // for Button to find PauseBtn.
  connect(PauseBtn, &QPushButton::clicked, this,
          [this] { Guarded([this] { StartChoosing(TKeySlot{}); }); });
  grid->addWidget(new QLabel(QStringLiteral("Esc ends a match, F11 switches full screen.")),
                  kKeyActions + 1, 2, 1, 3);

  Status = new QLabel;
  Status->setWordWrap(true);
  Status->setMinimumHeight(40);

  ClassicBtn = new QPushButton(QStringLiteral("Classic"));
  LaptopBtn = new QPushButton(QStringLiteral("Laptop (no keypad)"));
  CloseBtn = new QPushButton(QStringLiteral("Close"));
  connect(ClassicBtn, &QPushButton::clicked, this,
          [this] { Guarded([this] { Preset(ClassicKeys()); }); });
  connect(LaptopBtn, &QPushButton::clicked, this,
          [this] { Guarded([this] { Preset(LaptopKeys()); }); });
  connect(CloseBtn, &QPushButton::clicked, this, [this] { Guarded([this] { close(); }); });
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(new QLabel(QStringLiteral("Presets:")));
  buttons->addWidget(ClassicBtn);
  buttons->addWidget(LaptopBtn);
  buttons->addStretch(1);
  buttons->addWidget(CloseBtn);

  auto* column = new QVBoxLayout(this);
  column->addLayout(grid);
  column->addWidget(Status);
  column->addLayout(buttons);
  // Needs every button in KeyBtn and PauseBtn made, since it sets the text of each.
  ShowKeys();
  Status->setText(QStringLiteral("Click a key, then press the new key."));
}

QPushButton* TKeysForm::Button(TKeySlot slot) const {
  // Tested first, because kPauseSlot stands for no row of KeyBtn and must not be used as an index.
  if (slot.Rider == kPauseSlot) return PauseBtn;
  return KeyBtn[std::size_t(slot.Rider)][std::size_t(slot.Action)];
}

void TKeysForm::ShowKeys() {
  const TKeyBindings& keys = ActiveKeyTable().Keys();
  for (int r = 0; r < kMaxPlayers; ++r)
    for (int a = 0; a < kKeyActions; ++a) {
      const TKeySlot slot{r, TKeyAction(a)};
      Button(slot)->setText(KeyLabel(KeyOf(keys, slot)));
    }
  PauseBtn->setText(KeyLabel(keys.Pause));
  // Comes after the key labels are written, so the prompt replaces the label of the waiting
  // button.
  if (choosing_) Button(slot_)->setText(QStringLiteral("Press a key"));
}

// A call during another wait moves the wait to the new slot; ShowKeys gives the earlier button its
// label back. The focus leaves the clicked button, which would otherwise take keys such as Space
// as a click.
void TKeysForm::StartChoosing(TKeySlot slot) {
  choosing_ = true;
  slot_ = slot;
  ShowKeys();
  Status->setText(QStringLiteral("Press the key for %1.").arg(SlotText(slot)));
  setFocus(Qt::OtherFocusReason);
}

void TKeysForm::StopChoosing() {
  choosing_ = false;
  ShowKeys();
}

void TKeysForm::KeyChosen(int key) {
  if (!choosing_) return;
  const TKeySlot slot = slot_;
  // The wait ends before the key is judged, so a refused key also needs a new click to try again.
  StopChoosing();
  // Bind works on a copy, and only the Accepted case makes it active; a refusal leaves the keys in
  // use as they were.
  TKeyBindings keys = ActiveKeyTable().Keys();
  const TBindResult result = Bind(keys, slot, key);
  switch (result.Outcome) {
    case TBindOutcome::Accepted:
      SetActiveKeys(keys);
      ShowKeys();
      Status->setText(QStringLiteral("%1 is now %2.").arg(SlotText(slot), KeyLabel(key)));
      if (OnChange) OnChange();
      break;
    case TBindOutcome::Reserved:
      Status->setText(QStringLiteral("%1 cannot be taken: Esc ends a match and F11 switches full "
                                     "screen. %2 keeps its key.")
                          .arg(KeyLabel(key), SlotText(slot)));
      break;
    case TBindOutcome::Unreadable:
      Status->setText(QStringLiteral("The game cannot tell that key from others. %1 keeps its key.")
                          .arg(SlotText(slot)));
      break;
    case TBindOutcome::Taken:
      Status->setText(QStringLiteral("%1 is already the key of %2. %3 keeps its key.")
                          .arg(KeyLabel(key), SlotText(result.Holder), SlotText(slot)));
      break;
  }
}

// Drops a pending wait, then replaces the whole table. OnChange is called even if the preset
// equals the keys already in use. A table other than the classic one is described by the second
// player's keys, Rider[1].
void TKeysForm::Preset(const TKeyBindings& keys) {
  StopChoosing();
  SetActiveKeys(keys);
  ShowKeys();
  if (keys == ClassicKeys()) {
    Status->setText(QStringLiteral("The classic keys."));
  } else {
    const auto& two = keys.Rider[1];
    auto label = [&](TKeyAction a) { return KeyLabel(two[std::size_t(a)]); };
    Status->setText(QStringLiteral("Player 2 steers with %1 %2 %3 %4 and shoots with %5.")
                        .arg(label(TKeyAction::Up), label(TKeyAction::Left),
                             label(TKeyAction::Right), label(TKeyAction::Down),
                             label(TKeyAction::Fire)));
  }
  if (OnChange) OnChange();
}

bool TKeysForm::event(QEvent* event) {
  if (choosing_) {
    // Every key is a candidate while one is waited for: no shortcut, no focus move, no button.
    if (event->type() == QEvent::ShortcutOverride) {
      // Accepting the override makes Qt send the key on as an ordinary KeyPress instead of firing
      // a shortcut.
      event->accept();
      return true;
    }
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      // Repeats of a held key are swallowed without choosing anything; only a fresh press counts.
      if (!key->isAutoRepeat()) {
        const int code = KeyFromEvent(*key);
        Guarded([&] { KeyChosen(code); });
      }
      return true;
    }
  }
  return QWidget::event(event);
}

void TKeysForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  ShowKeys();
  // Centred at the first show only, so a later show leaves the window where the user moved it.
  if (!placed_) {
    placed_ = true;
    CenterOnScreen(this);
  }
}

void TKeysForm::hideEvent(QHideEvent* event) {
  StopChoosing();
  QWidget::hideEvent(event);
}

}  // namespace vortelle
