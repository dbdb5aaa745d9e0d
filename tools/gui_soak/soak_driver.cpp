/*
 * Sends random key, mouse and window actions to the program's windows, drawn from one seeded
 * generator, and checks after them that the windows and messages still agree. Start() writes the
 * test files, shows the title window and posts the first step; after that Step() keeps itself
 * going through the event loop. A step first looks at the end condition and the rules between the
 * windows, then Act() picks a target: a modal window, else a popup, else one of the shown windows
 * by weight. Modal loops and matches run steps nested inside an earlier one, so a handler may
 * return many steps after it began. The message list and its running count link them: OnModal()
 * records a box, and the handler that caused it compares afterwards. A failure or the end of the
 * time turns the steps to WindDown(), which closes everything and exits.
 */
#include "gui_soak/soak_driver.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHelpEvent>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QWheelEvent>
#include <cstdio>

#include "platform/controls.h"
#include "platform/spin_edit.h"
#include "screens/about.h"
#include "screens/key.h"
#include "screens/main.h"
#include "screens/options.h"
#include "screens/play.h"
#include "screens/settings.h"

namespace vortelle::soak {

namespace {

// One key press for QTest. Modifiers is part of the key's identity: Key_5 with KeypadModifier is a
// rider's key, while Key_5 without it is the top-row 5. Name only goes to the log.
struct TKey {
  Qt::Key Key;
  Qt::KeyboardModifiers Modifiers;
  const char* Name;
};

// Every rider's direction and fire keys, as the key list shows them.
const std::vector<TKey> kRiderKeys = {
    {Qt::Key_I, Qt::NoModifier, "i"},
    {Qt::Key_J, Qt::NoModifier, "j"},
    {Qt::Key_K, Qt::NoModifier, "k"},
    {Qt::Key_L, Qt::NoModifier, "l"},
    {Qt::Key_N, Qt::NoModifier, "n"},
    {Qt::Key_8, Qt::KeypadModifier, "keypad 8"},
    {Qt::Key_4, Qt::KeypadModifier, "keypad 4"},
    {Qt::Key_6, Qt::KeypadModifier, "keypad 6"},
    {Qt::Key_5, Qt::KeypadModifier, "keypad 5"},
    {Qt::Key_1, Qt::KeypadModifier, "keypad 1"},
    {Qt::Key_Up, Qt::NoModifier, "Up"},
    {Qt::Key_Left, Qt::NoModifier, "Left"},
    {Qt::Key_Right, Qt::NoModifier, "Right"},
    {Qt::Key_Down, Qt::NoModifier, "Down"},
    {Qt::Key_Control, Qt::ControlModifier, "Ctrl"},
    {Qt::Key_W, Qt::NoModifier, "w"},
    {Qt::Key_A, Qt::NoModifier, "a"},
    {Qt::Key_S, Qt::NoModifier, "s"},
    {Qt::Key_D, Qt::NoModifier, "d"},
    {Qt::Key_Z, Qt::NoModifier, "z"},
};

// Keys no rider uses: each still ends a pause.
const std::vector<TKey> kOtherKeys = {
    {Qt::Key_Space, Qt::NoModifier, "Space"},
    {Qt::Key_Return, Qt::NoModifier, "Enter"},
    {Qt::Key_F1, Qt::NoModifier, "F1"},
    {Qt::Key_5, Qt::NoModifier, "top-row 5"},
    {Qt::Key_Q, Qt::NoModifier, "q"},
    {Qt::Key_Shift, Qt::ShiftModifier, "Shift"},
    {Qt::Key_Backspace, Qt::NoModifier, "Bksp"},
    {Qt::Key_Home, Qt::NoModifier, "Home"},
    {Qt::Key_J, Qt::ShiftModifier, "Shift+J"},
    {Qt::Key_Backtab, Qt::ShiftModifier, "Shift+Tab"},
    {Qt::Key_Escape, Qt::ShiftModifier, "Shift+Esc"},
};

// The files the export writes, by the digit that completes its sequence.
const char* const kExportFiles[] = {"Cycles", "Logo", "Border", "EasterEgg", "Talvori"};
// A folder takes this export's name, so its writing must fail with a message.
const QString kBlockedExport = QStringLiteral("Logo");

// Ordinary values are mixed with signs, letters, empty text and a number too large for 32 bits, so
// that the edit fields meet text they cannot take as it stands.
const QStringList kPlayersTexts = {"1",  "2", "3",   "4",  "0",          "9",
                                   "-1", "",  "abc", "+3", "99999999999"};
const QStringList kRoundsTexts = {"1", "2", "3", "0", "-4", "", "x", "99999999999", "+2"};
const QStringList kSpeedTexts = {"60", "100", "500", "999", "5000", "40", "abc", "", "-", "0"};
// The long numbers sit at the edges of a signed 32-bit value: -2147483648 and 2147483647 are its
// lowest and highest, and 2147483648 is one past it.
const QStringList kSpeedRatioTexts = {
    "0",          "5",          "10", "20", "-500", "-2147483648", "99999999999",
    "2147483648", "2147483647", "",   "-",  "abc",  "+7",          "1-2"};
// The word lists for the drop-down fields mix different letter case, words that are no choice at
// all and, in some, empty text.
const QStringList kBulletsTexts = {"On", "off", "ON", "maybe", ""};
const QStringList kStrengthTexts = {"Weak", "Med", "Strong", "med", "xyz"};
const QStringList kMapTexts = {"Border", "LOGO", "talvori", "Easteregg", "Blank", "", "xyz"};
const QStringList kKindTexts = {"Computer", "human", "robot", "COMPUTER", ""};
const QStringList kDifficultyTexts = {"Easy", "medium", "Hard", "Select", "?"};

// Lowest byte first, as bitmap headers need it: 5000 is 0x1388, so four bytes of it are 88 13 00
// 00. Bytes above the requested count are dropped.
QByteArray LittleEndian(std::uint32_t v, int bytes) {
  QByteArray out;
  for (int i = 0; i < bytes; ++i) out.append(char((v >> (8 * i)) & 0xFF));
  return out;
}

// A run-length encoded 8-bit bitmap that claims 5000 x 5000 pixels in a few bytes.
QByteArray HugeBitmap() {
  // Pixel data follows the 14-byte file header, the 40-byte info header and a palette of 256
  // entries of 4 bytes, so it starts at 1078. With two bytes of data the whole file is 1080 bytes.
  const std::uint32_t data_start = 14 + 40 + 256 * 4;
  QByteArray b =
      "BM" + LittleEndian(data_start + 2, 4) + LittleEndian(0, 4) + LittleEndian(data_start, 4);
  // The info header: its own size, width, height, one plane, 8 bits per pixel, compression 1
  // (run-length encoding) and 2 bytes of data. These take 24 bytes, and the 16 zeros fill it up to
  // 40.
  b += LittleEndian(40, 4) + LittleEndian(5000, 4) + LittleEndian(5000, 4) + LittleEndian(1, 2) +
       LittleEndian(8, 2) + LittleEndian(1, 4) + LittleEndian(2, 4) + QByteArray(16, '\0');
  b += QByteArray(256 * 4, '\0');
  // The length must be given, since the literal starts with a zero byte and would otherwise be
  // taken as empty.
  b += QByteArray("\x00\x01", 2);  // end of bitmap
  return b;
}

// A file that cannot be opened or is written short is only reported on stderr; the run goes on.
void WriteBytes(const QString& name, const QByteArray& bytes) {
  QFile f(name);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
    std::fprintf(stderr, "gui_soak: cannot write %s\n", qPrintable(name));
}

// Makes a typed character readable in the log, where the raw control character would not show.
QString Printable(char c) {
  if (c == '\x01') return QStringLiteral("Ctrl+A");
  return QString(QLatin1Char(c));
}

QString Quoted(const QString& s) {
  return QLatin1Char('"') + s + QLatin1Char('"');
}

}  // namespace

// The generator is seeded here once and nothing reseeds it. Each draw moves it on, so adding,
// removing or reordering draws anywhere in this class changes what a given seed plays.
TSoakDriver::TSoakDriver(const TSoakOptions& options, TActionLog& log, TMonitor& monitor)
    : options_(options), log_(log), monitor_(monitor), rng_(options.Seed) {}

// Both ends are included, so an index into n items needs Uniform(0, n - 1). lo must not be above
// hi.
int TSoakDriver::Uniform(int lo, int hi) {
  return std::uniform_int_distribution<int>(lo, hi)(rng_);
}

// True with probability p. It costs a draw even when the answer is thrown away, so its place in a
// condition matters: behind an && it draws only when the left side holds.
bool TSoakDriver::Chance(double p) {
  return std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < p;
}

// Called before the action's event is sent, so that a hang or crash inside the action finds it
// already in the log. The number is the current step_, which nested steps may have raised since
// the caller began.
void TSoakDriver::Log(const QString& action) {
  log_.Add(step_, action.toStdString());
  if (options_.Trace) std::printf("%llu %s\n", (unsigned long long)step_, qPrintable(action));
}

// Only the first failure is kept, because later ones are often its consequences. It does not stop
// anything itself: the caller carries on, and the next step sees Failed() and starts to wind down.
void TSoakDriver::Fail(const QString& why) {
  if (Failed()) return;
  failure_ = why;
  Log(QStringLiteral("FAILED: ") + why);
  std::fprintf(stderr, "gui_soak: FAILED at step %llu: %s\nLast actions:\n%s",
               (unsigned long long)step_, qPrintable(why), log_.Last(40).c_str());
}

// Fills the current folder with map files, good and bad, and pairs each name with the message that
// loading it must show. main() has made that folder the working one, so the relative names resolve
// there.
void TSoakDriver::MakeMapFiles() {
  const QDir here = QDir::current();
  QImage picture(200, 150, QImage::Format_RGB32);
  picture.fill(Qt::black);
  {
    // The painter lives in a block of its own so that it has finished with the picture before the
    // first save.
    QPainter p(&picture);
    p.fillRect(60, 40, 30, 70, Qt::white);
    p.fillRect(120, 20, 10, 100, QColor(0, 0, 255));
  }
  picture.save(QStringLiteral("ok.bmp"), "BMP");
  // A valid bitmap whose name has no extension: the refusal must come from the name, not from the
  // content.
  picture.save(QStringLiteral("noext"), "BMP");
  picture.save(QStringLiteral("picture.png"), "PNG");
  picture.save(QStringLiteral("picture.tiff"), "PNG");  // a picture, but not of a kind maps take
  picture.convertToFormat(QImage::Format_Indexed8).save(QStringLiteral("maze.BMP"), "BMP");
  QByteArray garbage;
  // These 700 draws come from the shared generator before the first step, so changing their number
  // shifts every later action of a seed.
  for (int i = 0; i < 700; ++i) garbage.append(char(Uniform(0, 255)));
  garbage[0] = 'B';  // looks like a bitmap at first sight
  garbage[1] = 'M';
  WriteBytes(QStringLiteral("garbage.bmp"), garbage);
  WriteBytes(QStringLiteral("huge.bmp"), HugeBitmap());
  // A folder with a bitmap's name: the extension is accepted, but there is no file to open.
  here.mkdir(QStringLiteral("folder.bmp"));
  here.mkdir(kBlockedExport);

  // Each file by its own name and by its full path (the Load Map dialog gives full paths); a
  // message that names the file names it as it was typed.
  const QString open = QStringLiteral("Cannot open file ");
  // An empty Message means that the map must load without any message.
  const struct {
    const char* Name;
    QString Message;  // "%1" stands for the name as typed
  } files[] = {
      {"ok.bmp", {}},
      {"maze.BMP", {}},
      {"noext", QStringLiteral("Unknown picture file extension (.)")},
      {"picture.png", {}},
      {"picture.tiff", QStringLiteral("Unknown picture file extension (.tiff)")},
      {"missing.bmp", open + QStringLiteral("%1")},
      {"folder.bmp", open + QStringLiteral("%1")},
      {"garbage.bmp", QStringLiteral("Bitmap image is not valid")},
      {"huge.bmp", QStringLiteral("Bitmap image is too large (5000 x 5000 pixels)")},
  };
  // The empty name has no path form, so it is entered alone. With the nine files below under two
  // names each, there are 19 cases.
  map_cases_ = {{QString(), QStringLiteral("Unknown picture file extension (.)")}};
  for (const auto& f : files) {
    const QString name = QString::fromLatin1(f.Name), path = here.absoluteFilePath(name);
    for (const QString& typed : {name, path})
      map_cases_.push_back(
          {typed, f.Message.contains(QLatin1String("%1")) ? f.Message.arg(typed) : f.Message});
    // Only full paths are offered to the file dialog, one per file, including the folder and the
    // file that does not exist.
    dialog_files_ << path;
  }
}

// The messages shown since message_count_ stood at count. The list keeps only the latest 64 while
// the count runs on: with 70 counted, 64 kept and count 68, it takes min(2, 64) and returns the
// last two. If more were shown than are kept, it returns all that are left.
QStringList TSoakDriver::MessagesSince(qsizetype count) const {
  return messages_.mid(messages_.size() - std::min(message_count_ - count, messages_.size()));
}

// The comparison is exact, letter case included. Null means a name that MakeMapFiles() did not
// prepare. An emptied field finds the first case, as a null and an empty QString compare equal.
// The pointer stays good because map_cases_ is filled only once, before the first step.
const TSoakDriver::TMapCase* TSoakDriver::MapCase(const QString& name) const {
  for (const TMapCase& c : map_cases_)
    if (c.Name == name) return &c;
  return nullptr;
}

// Recognizes the messages a map may cause, whatever the file name in them. The export's "Cannot
// create file" is left out on purpose, so that ClickGo() does not take an export's message for its
// own.
bool TSoakDriver::IsMapMessage(const QString& m) {
  return (m.startsWith(QLatin1String("Unknown picture file extension (.")) &&
          m.endsWith(QLatin1Char(')'))) ||
         m.startsWith(QLatin1String("Cannot open file ")) ||
         m == QLatin1String("Bitmap image is not valid") ||
         m.startsWith(QLatin1String("Bitmap image is too large ("));
}

// The forms must exist already, and the steps begin once the event loop runs. The calendar given
// to the match host depends only on the seed and the number of calls: the first 64 calls return
// the seed cut to 32 bits, the next 64 one more, and so on.
void TSoakDriver::Start() {
  MakeMapFiles();
  TQtMatchHost& host = SettingsForm->Host();
  host.SetSleepScale(options_.SleepScale);
  // The computer riders reseed from the calendar at every tick: a clock of our own keeps a
  // replay with the same seed on the same draws.
  host.SetCalendar([this] { return std::uint32_t(options_.Seed) + calendar_calls_++ / 64; });
  // Start values within the limits that KeepMatchesShort() holds, so that the first match is short
  // too.
  SettingsForm->RoundsEdit->SetValue(2);
  OptionForm->SpeedRatioEdit->SetValue(5);
  MainForm->show();
  // Started last, so that making the files and showing the window does not use up the run's time.
  clock_.start();
  PostStep();
}

// A queued call returns at once and is delivered by whichever event loop runs next, including the
// loop of a modal dialog. Calling Step() directly would recurse without letting the windows handle
// their events.
void TSoakDriver::PostStep() {
  QMetaObject::invokeMethod(
      qApp, [this] { Step(); }, Qt::QueuedConnection);
}

// The beat comes before any return, as it tells the monitor that the event loop is alive.
// Returning on stopped_ before posting is what ends the chain of steps.
void TSoakDriver::Step() {
  monitor_.Beat();
  if (stopped_) return;
  // Queued first: when this step's action does not return for a while, the next step runs
  // inside it.
  PostStep();
  ++step_;
  // A failure takes the same way out as the end of the time. The flag is set once and never
  // cleared, so the closing is logged once and no random action follows it.
  if (!winding_down_ && (Failed() || clock_.elapsed() >= qint64(options_.Seconds) * 1000)) {
    winding_down_ = true;
    Log(QStringLiteral("time is up: closing every window"));
  }
  if (winding_down_) {
    WindDown();
    return;
  }
  if (!CheckWindows()) return;
  // Only between matches: the fields may hold odd values while one runs, since they are put right
  // before the next can start.
  if (!SettingsForm->MatchRunning()) KeepMatchesShort();
  Act();
}

// Exactly one of the title and play windows may be visible. Nothing is checked while a modal
// window or a popup is up. The tests form one chain, so only the first broken rule is reported,
// and false makes Step() skip its action.
bool TSoakDriver::CheckWindows() {
  if (QApplication::activeModalWidget() != nullptr || QApplication::activePopupWidget() != nullptr)
    return true;
  // The ways between the windows keep these whatever the order of the clicks.
  if (MainForm->isVisible() == PlayForm->isVisible())
    Fail(QStringLiteral("the title window and the play window are both %1")
             .arg(MainForm->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden")));
  else if (SettingsForm->isVisible() && !PlayForm->isVisible())
    Fail(QStringLiteral("the Settings window is shown without the play window"));
  else if (!SettingsForm->GoBtn->isEnabled() && !OptionForm->isVisible() && !KeyForm->isVisible())
    Fail(QStringLiteral("Go! is disabled with neither the Options nor the Key List window shown"));
  return !Failed();
}

void TSoakDriver::KeepMatchesShort() {
  // Many short matches find more than a few long ones: few rounds, and at most half a
  // millisecond of pace per tick. Typed values outside that are taken back before Go! reads
  // them; the typing itself is what the soak is after.
  if (SettingsForm->RoundsEdit->Value() > 3) {
    Log(QStringLiteral("(rounds back to 2)"));
    SettingsForm->RoundsEdit->SetValue(2);
  }
  // Only high values are taken back; zero and negative ratios stay, as they give no wait. The wait
  // per tick is ratio over speed in milliseconds, so the slowest pair let through is 20 / 40 = 0.5
  // ms.
  if (OptionForm->SpeedRatioEdit->Value() > 20) {
    Log(QStringLiteral("(speed ratio back to 10)"));
    OptionForm->SpeedRatioEdit->SetValue(10);
  }
  // Speed is the divisor of the wait, so a low one matters only when the ratio is positive.
  if (OptionForm->SpeedRatioEdit->Value() > 0 && SettingsForm->SpeedEdit->Value() < 40) {
    Log(QStringLiteral("(speed back to 60)"));
    SettingsForm->SpeedEdit->SetValue(60);
  }
}

// Does one thing per step, from the innermost outwards: modal window, popup, play window, running
// match, then Exit. Returning after each gives the nested loop that showed the window a chance to
// unwind before the next look.
void TSoakDriver::WindDown() {
  // A bound for windows that keep coming back. The event loop still beats in that case, so the
  // hang check would not catch it. _Exit leaves at once, without unwinding the nested loops.
  if (++wind_down_steps_ > 1000000) {
    std::fprintf(stderr, "gui_soak: the windows could not be closed at the end\nLast actions:\n%s",
                 log_.Last(40).c_str());
    std::fflush(stderr);
    std::_Exit(1);
  }
  if (QWidget* modal = QApplication::activeModalWidget()) {
    Log(QStringLiteral("closing %1").arg(QString::fromLatin1(modal->metaObject()->className())));
    // reject() ends a dialog as its Cancel would, so the code waiting for it gets an answer; a
    // plain widget can only be closed.
    if (auto* dialog = qobject_cast<QDialog*>(modal))
      dialog->reject();
    else
      modal->close();
    return;
  }
  if (QWidget* popup = QApplication::activePopupWidget()) {
    popup->close();
    return;
  }
  if (PlayForm->isVisible()) {
    Log(QStringLiteral("play window: close box"));
    PlayForm->close();
    return;
  }
  if (SettingsForm->MatchRunning()) return;  // it ends at its next look at the play window
  // Set before Exit is triggered: the step already queued by this one then returns without posting
  // another.
  stopped_ = true;
  Log(QStringLiteral("Game > Exit"));
  MainForm->Exit1->trigger();
}

// Chooses where the next input goes. A modal window comes first, as it keeps the user from the
// others, and then a popup list.
void TSoakDriver::Act() {
  if (QWidget* modal = QApplication::activeModalWidget()) return OnModal(modal);
  // Forgotten as soon as no modal window is up. A later one may be created at the same address,
  // and OnModal() would otherwise take it for the one already seen.
  modal_ = nullptr;
  if (QWidget* popup = QApplication::activePopupWidget()) return OnPopup(popup);

  const bool in_match = SettingsForm->MatchRunning();
  // In a match a step comes at every tick; players press a key every few ticks.
  if (in_match && !Chance(0.1)) return;

  struct TWindow {
    QWidget* Window;
    int Weight;
  };
  // The higher its weight, the more often a window is chosen. The play window gets 12 in a match,
  // so that most input there reaches the game, but only 2 outside one.
  std::vector<TWindow> shown;
  if (MainForm->isVisible()) shown.push_back({MainForm, 3});
  if (PlayForm->isVisible()) shown.push_back({PlayForm, in_match ? 12 : 2});
  if (SettingsForm->isVisible()) shown.push_back({SettingsForm, 4});
  if (OptionForm->isVisible()) shown.push_back({OptionForm, 5});
  if (KeyForm->isVisible()) shown.push_back({KeyForm, 1});
  int total = 0;
  for (const TWindow& w : shown) total += w.Weight;
  // With no window shown there is nothing to act on, and Uniform(0, -1) would not be a valid
  // range.
  if (total == 0) return;
  // Walks the weights until r falls inside one. With the play window at 2, Settings at 4 and
  // Options at 5, r is 0 to 10; r = 7 leaves 5 after the play window and 1 after Settings, which
  // is below 5, so Options is chosen.
  int r = Uniform(0, total - 1);
  QWidget* window = nullptr;
  for (const TWindow& w : shown) {
    if (r < w.Weight) {
      window = w.Window;
      break;
    }
    r -= w.Weight;
  }
  if (window == MainForm) OnTitle();
  if (window == PlayForm) OnPlay(in_match);
  if (window == SettingsForm) OnSettings();
  if (window == OptionForm) OnOptions();
  if (window == KeyForm) OnKeyList();
}

// Runs at each step while the window is up. Its first part records and checks a new window once;
// the rest decides whether and how to answer it.
void TSoakDriver::OnModal(QWidget* modal) {
  if (modal != modal_) {
    modal_ = modal;
    auto* box = qobject_cast<QMessageBox*>(modal);
    // The title tells the program's own message boxes from others, such as a warning of the file
    // dialog; only the program's own are recorded and checked.
    if (box != nullptr && box->windowTitle() == QLatin1String("Vortelle")) {
      const QString text = box->text();
      messages_ << text;
      ++message_count_;
      // Only the list is cut. message_count_ keeps growing, which is what lets MessagesSince()
      // work out how many of the kept entries are new.
      if (messages_.size() > 64) messages_.removeFirst();
      Count("message boxes");
      Log(QStringLiteral("message box: ") + Quoted(text));
      // Two kinds of message are expected: one about a map, and the failed export onto the blocked
      // folder. Whether it came at the right moment is judged by ClickGo() and TypeOnTitle().
      if (!IsMapMessage(text) && text != QStringLiteral("Cannot create file ") + kBlockedExport)
        Fail(QStringLiteral("a message the program is not meant to show: ") + Quoted(text));
    } else if (qobject_cast<TAboutForm*>(modal) != nullptr) {
      Count("About windows");
      Log(QStringLiteral("About window shown"));
    } else if (qobject_cast<QFileDialog*>(modal) != nullptr) {
      Count("Load Map dialogs");
      Log(QStringLiteral("Load Map dialog shown"));
    }
  }

  if (auto* box = qobject_cast<QMessageBox*>(modal)) {
    // Leaves the box up for five steps on average, so the program also spends time with it open.
    if (!Chance(0.2)) return;  // read it first
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    // A box without an OK button goes straight to the close box, and no draw is made for it.
    switch (ok == nullptr ? 3 : Uniform(0, 3)) {
      case 0:
        Log(QStringLiteral("message box: OK"));
        QTest::mouseClick(ok, Qt::LeftButton);
        break;
      case 1:
        Log(QStringLiteral("message box: Enter"));
        QTest::keyClick(box, Qt::Key_Return);
        break;
      case 2:
        Log(QStringLiteral("message box: Esc"));
        QTest::keyClick(box, Qt::Key_Escape);
        break;
      default:
        Log(QStringLiteral("message box: close box"));
        box->close();
    }
    return;
  }

  if (auto* about = qobject_cast<TAboutForm*>(modal)) {
    // The ranges leave r from 64 to 99 without an action, and only 8 in 100 try to close the
    // window, so it stays up long enough to be used.
    const int r = Uniform(0, 99);
    if (r < 20) {
      Log(QStringLiteral("About: click on the flag"));
      Count("flag clicks");
      QTest::mouseClick(about->Image4, Qt::LeftButton);
    } else if (r < 35) {
      QWidget* target = Pick(std::vector<QWidget*>{about->Image4, about->Image3, about->Label5,
                                                   about->Image2, about->Label4});
      Log(QStringLiteral("About: hint over %1").arg(target->toolTip().left(20)));
      const QPoint at = target->rect().center();
      // The help event is sent directly, since no real pointer rests on the widget to bring up the
      // hint after a delay.
      QHelpEvent hint(QEvent::ToolTip, at, target->mapToGlobal(at));
      QApplication::sendEvent(target, &hint);
    } else if (r < 50) {
      ClickAt(about);
    } else if (r < 56) {
      Log(QStringLiteral("About: Tab"));
      QTest::keyClick(about, Qt::Key_Tab);
    } else if (r < 64) {
      switch (Uniform(0, 3)) {
        case 0:
          Log(QStringLiteral("About: OK"));
          QTest::mouseClick(about->Button1, Qt::LeftButton);
          break;
        case 1:
          Log(QStringLiteral("About: close box"));
          about->close();
          break;
        case 2:
          Log(QStringLiteral("About: Esc"));
          QTest::keyClick(about, Qt::Key_Escape);
          break;
        default:
          Log(QStringLiteral("About: Enter"));
          QTest::keyClick(about, Qt::Key_Return);
      }
    }
    return;
  }

  if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
    if (!Chance(0.25)) return;
    if (Chance(0.4)) {
      Log(QStringLiteral("Load Map: Cancel"));
      dialog->reject();
    } else {
      // The choice may be a folder, a missing file or one that is no map, so the dialog may stay
      // open or show a warning of its own; later steps deal with either.
      const QString file = Pick(dialog_files_);
      Log(QStringLiteral("Load Map: choose ") + file);
      dialog->selectFile(file);
      QTest::keyClick(dialog, Qt::Key_Return);  // Open
    }
    return;
  }

  // Anything else modal (a warning of the file dialog's own) is dismissed.
  Log(QStringLiteral("dismissing %1").arg(QString::fromLatin1(modal->metaObject()->className())));
  if (auto* dialog = qobject_cast<QDialog*>(modal))
    dialog->reject();
  else
    modal->close();
}

void TSoakDriver::OnPopup(QWidget* popup) {
  // Keys go to the widget inside the popup that has the focus, or to the popup itself when none
  // has.
  QWidget* target = popup->focusWidget() != nullptr ? popup->focusWidget() : popup;
  switch (Uniform(0, 4)) {
    case 0:
    case 1:
      Log(QStringLiteral("drop-down list: Esc"));
      QTest::keyClick(target, Qt::Key_Escape);
      break;
    case 2:
    case 3:
      Log(QStringLiteral("drop-down list: Down, Enter"));
      QTest::keyClick(target, Qt::Key_Down);
      QTest::keyClick(target, Qt::Key_Return);
      break;
    default:
      Log(QStringLiteral("drop-down list: closed"));
      popup->close();
  }
  // A list that takes no key is closed, as a click elsewhere would.
  if (QApplication::activePopupWidget() == popup && Chance(0.3)) popup->close();
}

// Clicks a random point, wherever it lands, so it can press any button of the window, including
// those that close it or start something. No result is checked here; the rules at the next steps
// are the check.
void TSoakDriver::ClickAt(QWidget* window) {
  const QPoint p(Uniform(0, window->width() - 1), Uniform(0, window->height() - 1));
  // childAt() gives nothing where the window's own background shows, and the window itself then
  // takes the click.
  QWidget* target = window->childAt(p);
  if (target == nullptr) target = window;
  Log(QStringLiteral("%1: click at %2,%3 (%4)")
          .arg(window->windowTitle().left(16))
          .arg(p.x())
          .arg(p.y())
          .arg(QString::fromLatin1(target->metaObject()->className())));
  // The point must be in the target's own coordinates: 50,40 in the window is 20,10 in a child
  // whose corner is at 30,30.
  QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(window, p));
}

// Replaces the field's text through key events, so that the program sees each half-typed state,
// such as "-" on the way to "-500".
void TSoakDriver::TypeInto(QWidget* field, const QString& text) {
  field->setFocus();
  auto* line = qobject_cast<QLineEdit*>(field);
  if (line == nullptr) line = field->findChild<QLineEdit*>();
  // The line edit may be the field itself or a child of it. Selecting its text first lets the
  // first key replace the old text, and lets Backspace alone empty the field.
  if (line != nullptr) QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);  // select all
  if (text.isEmpty())
    QTest::keyClick(field, Qt::Key_Backspace);
  else
    QTest::keyClicks(field, text);
}

// Half of the calls type a text, 30 in 100 press Up or Down, 12 turn the wheel and 8 press Tab.
// Tab matters because it takes the focus away from whatever was typed before.
void TSoakDriver::SpinEditAction(QWidget* edit, const QStringList& texts, const QString& name) {
  const int r = Uniform(0, 99);
  if (r < 50) {
    const QString text = Pick(texts);
    Log(QStringLiteral("%1: type %2").arg(name, Quoted(text)));
    TypeInto(edit, text);
  } else if (r < 80) {
    const bool up = Chance(0.5);
    Log(QStringLiteral("%1: %2 key").arg(name, up ? QStringLiteral("Up") : QStringLiteral("Down")));
    edit->setFocus();
    QTest::keyClick(edit, up ? Qt::Key_Up : Qt::Key_Down);
  } else if (r < 92) {
    const bool up = Chance(0.5);
    Log(QStringLiteral("%1: wheel %2")
            .arg(name, up ? QStringLiteral("up") : QStringLiteral("down")));
    const QPointF at = QPointF(edit->rect().center());
    // An angle of 120 is one notch of an ordinary wheel; the sign gives the direction.
    QWheelEvent wheel(at, edit->mapToGlobal(at), QPoint(), QPoint(0, up ? 120 : -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(edit, &wheel);
  } else {
    Log(QStringLiteral("%1: Tab").arg(name));
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Tab);
  }
}

// The widget must be a TComboBox with a line edit, as the cast is not checked and two of the
// actions use the line edit directly.
void TSoakDriver::ComboAction(QWidget* widget, const QStringList& texts, const QString& name) {
  auto* box = static_cast<TComboBox*>(widget);
  // A greyed box is still clicked, to see that this does no harm, but gets no keys or text.
  if (!box->isEnabled()) {
    Log(name + QStringLiteral(": greyed, click"));
    QTest::mouseClick(box, Qt::LeftButton);
    return;
  }
  const int r = Uniform(0, 99);
  if (r < 35) {
    const bool down = Chance(0.6);
    Log(name + (down ? QStringLiteral(": Down key") : QStringLiteral(": Up key")));
    box->setFocus();
    QTest::keyClick(box, down ? Qt::Key_Down : Qt::Key_Up);
  } else if (r < 45) {
    Log(name + QStringLiteral(": open the list (F4)"));
    box->setFocus();
    // The list opens as a popup, so the following steps reach it through OnPopup().
    QTest::keyClick(box, Qt::Key_F4);
  } else if (r < 80) {
    const QString text = Pick(texts);
    Log(name + QStringLiteral(": type ") + Quoted(text));
    TypeInto(box->lineEdit(), text);
  } else {
    Log(name + QStringLiteral(": double click"));
    QTest::mouseDClick(box->lineEdit(), Qt::LeftButton);
  }
}

// Over half of the draws type characters, since the export needs several right keys in a row and
// single random ones seldom complete it.
void TSoakDriver::OnTitle() {
  const int r = Uniform(0, 99);
  if (r < 20) {
    Log(QStringLiteral("title window: Game > New Game"));
    MainForm->NewGame1->trigger();
  } else if (r < 30) {
    Log(QStringLiteral("title window: Ctrl+N"));
    QTest::keySequence(MainForm, QKeySequence(Qt::CTRL | Qt::Key_N));
  } else if (r < 35) {
    Log(QStringLiteral("title window: activate"));
    MainForm->activateWindow();
  } else if (r < 40) {
    Log(QStringLiteral("title window: Help > About"));
    MainForm->About1->trigger();
  } else if (r < 60) {
    // Repeated characters are drawn more often. The array has 22 characters and a closing zero, so
    // sizeof is 23 and 21 is the last index that may be drawn.
    static const char kChars[] = "``pppmmm0011223344x5P\x01";
    TypeOnTitle(kChars[Uniform(0, int(sizeof kChars) - 2)]);
  } else if (r < 92) {
    // Whole export sequences, right and wrong, typed in one go.
    static const char* const kSequences[] = {"`pm0",    "pm1", "pm2",  "pm3", "pm4", "`pm",
                                             "p\x01m3", "pm5", "ppm0", "Pm0", "pm4`"};
    for (const char* c = kSequences[Uniform(0, int(std::size(kSequences)) - 1)]; *c; ++c)
      TypeOnTitle(*c);
  } else {
    ClickAt(MainForm->Image1);
  }
}

// Works out from the label before the key whether this key completes an export, then compares the
// files and messages with that. The label must be read first, as the key itself may change it.
void TSoakDriver::TypeOnTitle(char c) {
  // A completed "pm" and digit writes a file: the old one goes first, so that the new one shows.
  int digit = -1;
  if (MainForm->Label1->isVisible() && MainForm->Label1->Caption() == QLatin1String("pm") &&
      c >= '0' && c <= '4') {
    // The digit is the index of the file: '2' gives 2, which is "Border". The blocked name is a
    // folder and must stay, or that export would succeed.
    digit = c - '0';
    if (QString::fromLatin1(kExportFiles[digit]) != kBlockedExport)
      QFile::remove(QString::fromLatin1(kExportFiles[digit]));
  }
  // Taken before the key, so that only messages caused from here on count. A message box holds up
  // the key call until nested steps have closed it, so its text is recorded by the time the call
  // returns.
  const qsizetype seen = message_count_;
  Log(QStringLiteral("title window: type ") + Printable(c));
  if (c == '\x01')
    QTest::sendKeyEvent(QTest::Click, MainForm, Qt::Key_A, QString(QChar(1)), Qt::ControlModifier);
  else
    QTest::keyClick(MainForm, c);

  const QStringList shown = MessagesSince(seen);
  // A key that completes no export must stay silent.
  if (digit < 0) {
    if (!shown.isEmpty())
      Fail(QStringLiteral("a key on the title window showed ") + shown.join('|'));
    return;
  }
  const QString file = QString::fromLatin1(kExportFiles[digit]);
  // Counts the attempts, so the export that is meant to fail is included.
  Count("exports");
  if (file == kBlockedExport) {
    if (shown != QStringList{QStringLiteral("Cannot create file ") + file})
      Fail(QStringLiteral("the export to a folder's name showed [%1]").arg(shown.join('|')));
  } else if (!shown.isEmpty() || QFileInfo(file).size() <= 0) {
    // A missing file has size 0, and the old one was removed above, so this catches both an export
    // that wrote nothing and one that made an empty file.
    Fail(QStringLiteral("the export of %1 wrote %2 bytes and showed [%3]")
             .arg(file)
             .arg(QFileInfo(file).size())
             .arg(shown.join('|')));
  }
}

// Mostly rider keys, with a few that pause, stop or close. in_match only decides what is counted;
// the same input goes to the window either way.
void TSoakDriver::OnPlay(bool in_match) {
  const int r = Uniform(0, 99);
  if (r < 62) {
    const TKey& k = Pick(kRiderKeys);
    Log(QStringLiteral("play window: ") + QString::fromLatin1(k.Name));
    QTest::keyClick(PlayForm, k.Key, k.Modifiers);
  } else if (r < 68) {
    Log(QStringLiteral("play window: P"));
    Count("pauses");
    QTest::keyClick(PlayForm, Qt::Key_P);
  } else if (r < 73) {
    Log(QStringLiteral("play window: Esc"));
    if (in_match) Count("Esc in a match");
    QTest::keyClick(PlayForm, Qt::Key_Escape);
  } else if (r < 76) {
    Log(QStringLiteral("play window: Tab"));
    QTest::keyClick(PlayForm, Qt::Key_Tab);
  } else if (r < 82) {
    const TKey& k = Pick(kOtherKeys);
    Log(QStringLiteral("play window: ") + QString::fromLatin1(k.Name));
    QTest::keyClick(PlayForm, k.Key, k.Modifiers);
  } else if (r < 85) {
    Log(QStringLiteral("play window: close box"));
    if (in_match) Count("play window closed in a match");
    PlayForm->close();
  } else if (r < 90) {
    const QSize size(Uniform(150, 1900), Uniform(150, 1040));
    Log(QStringLiteral("play window: restore, resize to %1 x %2")
            .arg(size.width())
            .arg(size.height()));
    if (in_match) Count("resizes in a match");
    // Restored first, as the window may be maximized and the new size is meant for its normal
    // state.
    PlayForm->showNormal();
    PlayForm->resize(size);
  } else if (r < 93) {
    Log(QStringLiteral("play window: maximize"));
    PlayForm->showMaximized();
  } else {
    ClickAt(PlayForm);
  }
}

// Presses Go! and checks the map message that follows. The match runs inside the click, with other
// steps nested in it, so what the checks compare with is read before the click.
void TSoakDriver::ClickGo() {
  // Only a click that starts a match reads the map; Go! is ignored while one runs.
  const bool starts = SettingsForm->isVisible() && SettingsForm->GoBtn->isEnabled() &&
                      !SettingsForm->MatchRunning();
  const bool custom = OptionForm->RdioBtn2->isChecked();
  // Read now because nested steps may change the Options fields while the match runs.
  const QString map = OptionForm->MapEdit->Text();
  Log(QStringLiteral("Settings: Go!") +
      (custom ? QStringLiteral(" (map file ") + Quoted(map) + QLatin1Char(')') : QString()));
  const qsizetype seen = message_count_;
  if (starts) Count("matches started");
  QTest::mouseClick(SettingsForm->GoBtn, Qt::LeftButton);
  // An ignored click reads no map, so there is no message to expect.
  if (!starts) return;

  // The map's message only: while the match runs, a step inside it may reach the title window
  // (the play window closed, the match not yet at its next look) and export a picture.
  QStringList shown;
  for (const QString& m : MessagesSince(seen))
    if (IsMapMessage(m)) shown << m;
  // The label tells a match that was played out from one ended early by Esc or by closing the play
  // window.
  if (shown.isEmpty() && PlayForm->Labels().Visible(TPlayLabel::GameOverLbl))
    Count("matches played to their end");
  // Premade maps read no file, so a map message here is wrong in itself.
  if (!custom) {
    if (!shown.isEmpty()) Fail(QStringLiteral("a premade map showed ") + shown.join('|'));
    return;
  }
  const TMapCase* known = MapCase(map);
  bool right = false;
  // The exact text cannot be foretold for such a name, so one map message of whatever kind is
  // accepted; none, or two, is a failure. For a prepared name the list must match exactly: "noext"
  // must give its extension message once, and "ok.bmp" nothing.
  if (known == nullptr)  // a typed name of no file the soak made
    right = shown.size() == 1 && IsMapMessage(shown[0]);
  else if (known->Message.isEmpty())
    right = shown.isEmpty();
  else
    right = shown == QStringList{known->Message};
  if (!right) {
    Fail(QStringLiteral("Go! with the map file %1 showed [%2], expected [%3]")
             .arg(Quoted(map), shown.join('|'),
                  known == nullptr ? QStringLiteral("a map message") : known->Message));
    return;
  }
  // The map loaded as expected, and the match has already been played.
  if (shown.isEmpty()) return;
  Count("matches ended by a map message");
  // The match ended at its first round start and the Settings window stays hidden.
  if (SettingsForm->MatchRunning() || SettingsForm->isVisible())
    Fail(QStringLiteral("after the map message the match runs on or Settings is shown"));
}

// Go! gets the largest single share, 22 in 100, and 29 go to the three number fields whose values
// the next match reads.
void TSoakDriver::OnSettings() {
  const int r = Uniform(0, 99);
  if (r < 22) {
    ClickGo();
  } else if (r < 32) {
    Log(QStringLiteral("Settings: Options..."));
    QTest::mouseClick(SettingsForm->OptionBtn, Qt::LeftButton);
  } else if (r < 37) {
    Log(QStringLiteral("Settings: return arrow"));
    QTest::mouseClick(SettingsForm->BitBtn1, Qt::LeftButton);
  } else if (r < 41) {
    Log(QStringLiteral("Settings: close box"));
    SettingsForm->close();
  } else if (r < 70) {
    switch (Uniform(0, 2)) {
      case 0:
        SpinEditAction(SettingsForm->PlayersEdit, kPlayersTexts, QStringLiteral("Players"));
        break;
      case 1:
        SpinEditAction(SettingsForm->RoundsEdit, kRoundsTexts, QStringLiteral("Rounds"));
        break;
      default:
        SpinEditAction(SettingsForm->SpeedEdit, kSpeedTexts, QStringLiteral("Speed"));
    }
  } else if (r < 84) {
    ClickAt(SettingsForm);
  } else if (r < 92) {
    // The keyboard on whatever has the focus: Enter or Space on Go! starts a match too.
    QWidget* focus =
        SettingsForm->focusWidget() != nullptr ? SettingsForm->focusWidget() : SettingsForm;
    // A match started from here, or by a random click on Go!, does not pass through ClickGo(): it
    // is not counted, and its map message is checked only for its kind, in OnModal().
    const TKey k = Pick(std::vector<TKey>{{Qt::Key_Space, Qt::NoModifier, "Space"},
                                          {Qt::Key_Return, Qt::NoModifier, "Enter"},
                                          {Qt::Key_Tab, Qt::NoModifier, "Tab"}});
    Log(QStringLiteral("Settings: %1 on %2")
            .arg(QString::fromLatin1(k.Name),
                 QString::fromLatin1(focus->metaObject()->className())));
    QTest::keyClick(focus, k.Key, k.Modifiers);
  } else {
    Log(QStringLiteral("Settings: activate"));
    SettingsForm->activateWindow();
  }
}

// Works on the choices that the next match reads. Few draws close the window, so several of them
// change before it goes.
void TSoakDriver::OnOptions() {
  TOptionForm* o = OptionForm;
  const int r = Uniform(0, 99);
  if (r < 7) {
    Log(QStringLiteral("Options: Done"));
    QTest::mouseClick(o->BitBtn1, Qt::LeftButton);
  } else if (r < 9) {
    Log(QStringLiteral("Options: closed"));
    o->close();
  } else if (r < 13) {
    Log(QStringLiteral("Options: Key List..."));
    QTest::mouseClick(o->KeyListBtn, Qt::LeftButton);
  } else if (r < 21) {
    Log(QStringLiteral("Options: Premade maps"));
    QTest::mouseClick(o->RdioBtn1, Qt::LeftButton);
  } else if (r < 25) {
    Log(QStringLiteral("Options: Use other map"));
    QTest::mouseClick(o->RdioBtn2, Qt::LeftButton);
  } else if (r < 36) {
    // The map field can be greyed; the step then passes without an action.
    if (!o->MapEdit->isEnabled()) return;
    QString name;
    if (Chance(0.8)) {
      name = Pick(map_cases_).Name;
    } else {
      // Builds names of 1 to 8 characters that can contain dots and slashes. ClickGo() finds no
      // prepared case for such a name unless it happens to match one, and then expects some map
      // message.
      static const char kJunk[] = "abxyz._-19/";
      for (int n = Uniform(1, 8); n > 0; --n)
        name += QLatin1Char(kJunk[Uniform(0, int(sizeof kJunk) - 2)]);
    }
    Log(QStringLiteral("Options: map file ") + Quoted(name));
    TypeInto(o->MapEdit, name);
  } else if (r < 39) {
    Log(QStringLiteral("Options: Load..."));
    QTest::mouseClick(o->LoadBtn, Qt::LeftButton);
  } else if (r < 46) {
    ComboAction(o->BulletsCBox, kBulletsTexts, QStringLiteral("Bullets"));
  } else if (r < 51) {
    ComboAction(o->BStrengthCBox, kStrengthTexts, QStringLiteral("Bullet Strength"));
  } else if (r < 57) {
    ComboAction(o->ComboBox1, kMapTexts, QStringLiteral("Premade map"));
  } else if (r < 67) {
    SpinEditAction(o->SpeedRatioEdit, kSpeedRatioTexts, QStringLiteral("Speed Ratio"));
  } else if (r < 79) {
    // The arrays count riders from 0, the log from 1.
    const int rider = Uniform(0, 3);
    ComboAction(o->PlayerCBox[std::size_t(rider)], kKindTexts,
                QStringLiteral("Player%1").arg(rider + 1));
  } else if (r < 86) {
    const int rider = Uniform(0, 3);
    ComboAction(o->DifficultCBox[std::size_t(rider)], kDifficultyTexts,
                QStringLiteral("Difficulty %1").arg(rider + 1));
  } else if (r < 97) {
    ClickAt(o);
  } else {
    Log(QStringLiteral("Options: activate"));
    o->activateWindow();
  }
}

// Back is favoured so that this window, which has little to try, does not stay open for long.
void TSoakDriver::OnKeyList() {
  if (Chance(0.6)) {
    Log(QStringLiteral("Key List: Back"));
    QTest::mouseClick(KeyForm->BackBtn, Qt::LeftButton);
  } else {
    ClickAt(KeyForm);
  }
}

// Gives a line such as "1200 steps in 30.0 s, 5 exports". The time is read at the call, so it also
// includes the winding down.
QString TSoakDriver::Summary() const {
  QString s = QStringLiteral("%1 steps in %2 s")
                  .arg(step_)
                  .arg(double(clock_.elapsed()) / 1000.0, 0, 'f', 1);
  for (const auto& [what, n] : counts_)
    s += QStringLiteral(", %1 %2").arg(n).arg(QString::fromStdString(what));
  return s;
}

}  // namespace vortelle::soak
