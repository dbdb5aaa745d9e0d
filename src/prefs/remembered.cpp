#include "prefs/remembered.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>

#include "input/key_table.h"
#include "platform/controls.h"
#include "platform/spin_edit.h"
#include "screens/controllers.h"
#include "screens/key.h"
#include "screens/keys.h"
#include "screens/main.h"
#include "screens/options.h"
#include "screens/play.h"
#include "screens/settings.h"

namespace vortelle {

namespace {

// Typing lands here several times a second; one write covers a burst.
constexpr int kSaveDelayMs = 300;
// A match is running: the file waits for it, so that no tick waits for the disk.
constexpr int kMatchRetryMs = 1000;

TComboValue Read(const TComboBox* box) {
  return {box->Text(), box->ItemIndex()};
}

// Puts a box back as it was without running its handlers: the chosen entry, then the text,
// which may differ from the entry's (typed, or set by a double click).
void Write(TComboBox* box, const TComboValue& v) {
  if (v.Index < 0) box->setCurrentIndex(-1);
  box->SetItemIndex(v.Index);
  box->SetText(v.Text);
}

TIntRange RangeOf(const TCSpinEdit* e) {
  return {e->MinValue(), e->MaxValue()};
}

// A place where a window of this size shows its title bar on some screen.
bool OnAScreen(const QPoint& place, const QSize& size) {
  return QGuiApplication::screenAt(place + QPoint(size.width() / 2, 8)) != nullptr;
}

}  // namespace

TRemembered::TRemembered(std::unique_ptr<QSettings> file) : file_(std::move(file)) {
  title_default_size_ = MainForm->size();
  defaults_ = Current();
  // The keys and colours of a first start, whatever the windows show now.
  defaults_.Keys = ClassicKeys();
  defaults_.Colours = TPalette::Classic;
  const TPrefs loaded = LoadPrefs(*file_, defaults_, WindowLimits());
  Apply(loaded);
  saved_ = Current();
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] { Save(); });
  Watch();
}

TRemembered::~TRemembered() {
  if (timer_.isActive()) SaveNow();
  if (PlayForm != nullptr) PlayForm->OnFullScreenChange = nullptr;
  if (MainForm != nullptr) MainForm->OnKeysChange = nullptr;
}

std::unique_ptr<QSettings> TRemembered::UserFile() {
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                     QStringLiteral("vortelle"), QStringLiteral("vortelle"));
}

TPrefLimits TRemembered::WindowLimits() {
  TPrefLimits l;
  l.Players = RangeOf(SettingsForm->PlayersEdit);
  l.Rounds = RangeOf(SettingsForm->RoundsEdit);
  l.Speed = RangeOf(SettingsForm->SpeedEdit);
  l.SpeedRatio = RangeOf(OptionForm->SpeedRatioEdit);
  l.MapEntries = OptionForm->ComboBox1->count();
  l.BulletsEntries = OptionForm->BulletsCBox->count();
  l.StrengthEntries = OptionForm->BStrengthCBox->count();
  for (std::size_t r = 0; r < 4; ++r) {
    l.KindEntries[r] = OptionForm->PlayerCBox[r]->count();
    l.DifficultyEntries[r] = OptionForm->DifficultCBox[r]->count();
  }
  return l;
}

TPrefs TRemembered::Current() const {
  TPrefs p;
  p.Players = SettingsForm->PlayersEdit->Value();
  p.Rounds = SettingsForm->RoundsEdit->Value();
  p.Speed = SettingsForm->SpeedEdit->Value();
  p.OtherMap = OptionForm->RdioBtn2->isChecked();
  p.Map = Read(OptionForm->ComboBox1);
  p.MapFile = OptionForm->MapEdit->Text();
  p.Bullets = Read(OptionForm->BulletsCBox);
  p.Strength = Read(OptionForm->BStrengthCBox);
  p.StrengthEnabled = OptionForm->BStrengthCBox->isEnabled();
  p.SpeedRatio = OptionForm->SpeedRatioEdit->Value();
  for (std::size_t r = 0; r < 4; ++r) {
    p.Kind[r] = Read(OptionForm->PlayerCBox[r]);
    // A remote rider belongs to the network game being hosted: the next start has none.
    if ((OptionForm->RemoteRiders() >> r) & 1u) p.Kind[r] = TComboValue{QStringLiteral("Human"), 0};
    p.Difficulty[r] = Read(OptionForm->DifficultCBox[r]);
  }
  p.Sound = MainForm->Sound1->isChecked();
  p.FullScreen = PlayForm->FullScreen();
  p.Keys = ActiveKeyTable().Keys();
  p.Colours = MainForm->ColoursSafe1->isChecked() ? TPalette::ColourSafe : TPalette::Classic;
  p.TitleSize = title_size_;
  p.TitlePlace = title_place_;
  p.TitleMaximized = MainForm->isMaximized();
  return p;
}

void TRemembered::Apply(const TPrefs& p) {
  SettingsForm->PlayersEdit->SetValue(p.Players);
  SettingsForm->RoundsEdit->SetValue(p.Rounds);
  SettingsForm->SpeedEdit->SetValue(p.Speed);

  TOptionForm& o = *OptionForm;
  (p.OtherMap ? o.RdioBtn2 : o.RdioBtn1)->setChecked(true);
  o.SetOtherMapEnabled(p.OtherMap);
  Write(o.ComboBox1, p.Map);
  o.MapEdit->SetText(p.MapFile);
  Write(o.BulletsCBox, p.Bullets);
  Write(o.BStrengthCBox, p.Strength);
  // The bullets box's text decides when it is "on" or "off"; otherwise the state it left.
  const QString bullets = p.Bullets.Text.toLower();
  o.SetStrengthEnabled(bullets == QLatin1String("on")    ? true
                       : bullets == QLatin1String("off") ? false
                                                         : p.StrengthEnabled);
  o.SpeedRatioEdit->SetValue(p.SpeedRatio);
  for (std::size_t r = 0; r < 4; ++r) {
    Write(o.PlayerCBox[r], p.Kind[r]);
    Write(o.DifficultCBox[r], p.Difficulty[r]);
    o.SetDifficultyEnabled(int(r), p.Kind[r].Text.toLower() == QLatin1String("computer"));
  }

  MainForm->Sound1->setChecked(p.Sound);
  PlayForm->SetFullScreen(p.FullScreen);
  SetActiveKeys(p.Keys);
  if (KeyForm != nullptr) KeyForm->ShowKeys();
  if (KeysForm != nullptr) KeysForm->ShowKeys();
  (p.Colours == TPalette::ColourSafe ? MainForm->ColoursSafe1 : MainForm->ColoursClassic1)
      ->setChecked(true);

  title_size_ = p.TitleSize;
  title_place_ = p.TitlePlace;
  const QSize size = p.TitleSize.value_or(title_default_size_);
  if (MainForm->isMaximized() && !p.TitleMaximized) MainForm->showNormal();
  MainForm->resize(size);
  if (p.TitlePlace && OnAScreen(*p.TitlePlace, size))
    MainForm->SetPlace(*p.TitlePlace);
  else if (MainForm->isVisible())
    CenterOnScreen(MainForm);
  if (p.TitleMaximized && !MainForm->isMaximized()) {
    if (MainForm->isVisible())
      MainForm->showMaximized();
    else
      MainForm->setWindowState(MainForm->windowState() | Qt::WindowMaximized);
  }
}

void TRemembered::Watch() {
  auto changed = [this] { Changed(); };
  for (TCSpinEdit* e : {SettingsForm->PlayersEdit, SettingsForm->RoundsEdit,
                        SettingsForm->SpeedEdit, OptionForm->SpeedRatioEdit})
    if (auto* line = e->findChild<QLineEdit*>())
      connect(line, &QLineEdit::textChanged, this, changed);
  std::vector<TComboBox*> boxes{OptionForm->ComboBox1, OptionForm->BulletsCBox,
                                OptionForm->BStrengthCBox};
  for (std::size_t r = 0; r < 4; ++r) {
    boxes.push_back(OptionForm->PlayerCBox[r]);
    boxes.push_back(OptionForm->DifficultCBox[r]);
  }
  for (TComboBox* b : boxes) {
    connect(b->lineEdit(), &QLineEdit::textChanged, this, changed);
    connect(b, &QComboBox::activated, this, changed);
  }
  connect(OptionForm->MapEdit, &QLineEdit::textChanged, this, changed);
  connect(OptionForm->RdioBtn2, &QRadioButton::toggled, this, changed);
  connect(MainForm->Sound1, &QAction::toggled, this, changed);
  connect(MainForm->ColoursSafe1, &QAction::toggled, this, changed);
  MainForm->OnKeysChange = changed;
  connect(MainForm->RestoreDefaults1, &QAction::triggered, this, [this] { RestoreDefaults(); });
  PlayForm->OnFullScreenChange = changed;
  MainForm->installEventFilter(this);
}

bool TRemembered::eventFilter(QObject* watched, QEvent* event) {
  if (watched == MainForm && MainForm->isVisible()) {
    const QEvent::Type t = event->type();
    if (t == QEvent::Move || t == QEvent::Resize || t == QEvent::WindowStateChange) {
      // Only a normal window's size and place are its own; maximized keeps the last ones.
      if (!(MainForm->windowState() &
            (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))) {
        title_size_ = MainForm->size();
        title_place_ = MainForm->pos();
      }
      Changed();
    }
  }
  return QObject::eventFilter(watched, event);
}

void TRemembered::Changed() {
  timer_.start(kSaveDelayMs);
}

void TRemembered::Save() {
  if (SettingsForm->MatchRunning()) {
    timer_.start(kMatchRetryMs);
    return;
  }
  SaveNow();
}

void TRemembered::SaveNow() {
  timer_.stop();
  const TPrefs now = Current();
  if (now == saved_) return;
  SavePrefs(*file_, now);
  file_->sync();  // a folder that cannot be written: the status says so, nothing else happens
  saved_ = now;
}

void TRemembered::RestoreDefaults() {
  Apply(defaults_);
  SaveNow();
  // The riders given to game controllers are kept by the pads in their own group.
  ForgetPadAssignments();
}

}  // namespace vortelle
