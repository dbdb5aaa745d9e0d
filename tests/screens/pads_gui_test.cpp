// Game controllers in the real windows: SDL's virtual pads stand in for hardware; matches are
// played inside Go! on the real event loop and the pads are pressed at the loop's message
// points, as a player presses them between two ticks.
#include <SDL.h>

#include <QComboBox>
#include <QPushButton>
#include <QKeyEvent>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "devices/pads.h"
#include "engine/match.h"
#include "gui_main.h"
#include "platform/controls.h"
#include "platform/message.h"
#include "platform/spin_edit.h"
#include "prefs/remembered.h"
#include "screens/controllers.h"
#include "screens/forms.h"
#include "screens/main.h"
#include "screens/options.h"
#include "screens/play.h"
#include "screens/settings.h"

using namespace vortelle;

namespace {

// A game controller as SDL's virtual joystick driver makes one. Pads with the same name are one
// model (one GUID).
class VirtualPad {
 public:
  explicit VirtualPad(const char* name) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = name;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) qFatal("no virtual pad: %s", SDL_GetError());
    joystick_ = SDL_JoystickOpen(index);
    if (joystick_ == nullptr) qFatal("virtual pad not opened: %s", SDL_GetError());
    id_ = SDL_JoystickInstanceID(joystick_);
  }
  ~VirtualPad() { Unplug(); }
  VirtualPad(const VirtualPad&) = delete;
  VirtualPad& operator=(const VirtualPad&) = delete;

  int Id() const { return id_; }
  void Press(TPadButton b) { Set(b, 1); }
  void Release(TPadButton b) { Set(b, 0); }
  void Stick(int x, int y) {
    SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTX, Sint16(x));
    SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTY, Sint16(y));
  }
  void Unplug() {
    if (joystick_ == nullptr) return;
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id_) SDL_JoystickDetachVirtual(i);
  }

 private:
  void Set(TPadButton b, Uint8 down) {
    SDL_JoystickSetVirtualButton(joystick_, int(b), down);
  }

  SDL_Joystick* joystick_ = nullptr;
  int id_ = -1;
};

void PostKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QCoreApplication::postEvent(PlayForm, new QKeyEvent(QEvent::KeyPress, key, modifiers));
}

void PostClose() {
  QMetaObject::invokeMethod(PlayForm, &QWidget::close, Qt::QueuedConnection);
}

bool AtTickEnd(const TMessagePoint& p, int tick) {
  return !p.Paused && p.Match != nullptr && p.Match->Tick() == tick;
}

// The rider the Controllers window shows for a pad, or -2 when the pad is not listed.
int ListedRider(int id) {
  ControllersForm->Refresh();
  for (const TControllersForm::Row& row : ControllersForm->Rows())
    if (row.Id == id) return row.Rider->currentIndex() == 4 ? kNoRider : row.Rider->currentIndex();
  return -2;
}

// The rider a pad's box shows now, without bringing the window up to date first; -2 when the
// pad is not listed.
int ShownRider(int id) {
  for (const TControllersForm::Row& row : ControllersForm->Rows())
    if (row.Id == id) return row.Rider->currentIndex() == 4 ? kNoRider : row.Rider->currentIndex();
  return -2;
}

// Gives a pad a rider (index 4: none) with the keyboard on its box in the Controllers window.
void ChooseRider(int id, int index) {
  ControllersForm->Refresh();
  for (const TControllersForm::Row& row : ControllersForm->Rows()) {
    if (row.Id != id) continue;
    QTest::keyClick(row.Rider, Qt::Key_Home);
    for (int i = 0; i < index; ++i) QTest::keyClick(row.Rider, Qt::Key_Down);
    return;
  }
  QFAIL("pad not listed");
}

bool Lit(int id, const QString& caption) {
  ControllersForm->Refresh();
  for (const TControllersForm::Row& row : ControllersForm->Rows()) {
    if (row.Id != id) continue;
    for (int l = 0; l < TControllersForm::LightCount(); ++l)
      if (TControllersForm::LightCaption(l) == caption) return row.Lit[std::size_t(l)];
  }
  return false;
}

bool FailToStart(std::string* why) {
  *why = "no input devices in this test";
  return false;
}

}  // namespace

class PadsGuiTest : public QObject {
  Q_OBJECT

  QTemporaryDir config_;
  QStringList errors_;
  int last_tick_ = 0;

  void Play(const std::function<void(const TMessagePoint&)>& script) {
    SettingsForm->Host().SetMessageHook([&](const TMessagePoint& p) {
      if (p.Match != nullptr) last_tick_ = p.Match->Tick();
      script(p);
    });
    QTest::mouseClick(SettingsForm->GoBtn, Qt::LeftButton);
    SettingsForm->Host().SetMessageHook({});
  }

  void OpenForms() {
    CreateForms();
    SettingsForm->Host().SetSleepScale(0.0);
    SettingsForm->Host().SetCalendar([] { return 1000u; });
    OptionForm->SpeedRatioEdit->SetValue(0);
    SettingsForm->RoundsEdit->SetValue(1);
    MainForm->show();
    MainForm->NewGame1->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(PlayForm));
    QVERIFY(QTest::qWaitForWindowExposed(SettingsForm));
  }

  // Time enough for the pads to be read between matches many times over.
  static void LetPadsBeSeen() { QTest::qWait(250); }

 private slots:
  void initTestCase() {
    QVERIFY(config_.isValid());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config_.path());
    // The test's own hold on SDL keeps the virtual pads alive while the windows come and go.
    std::string why;
    QVERIFY2(TPads::StartSdl(&why), why.c_str());
  }
  void cleanupTestCase() { SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER); }

  void init() {
    errors_.clear();
    last_tick_ = 0;
    QFile::remove(QSettings(QSettings::IniFormat, QSettings::UserScope, "vortelle", "vortelle")
                      .fileName());
    SetErrorSink([this](const QString& m) { errors_ << m; });
    OpenForms();
  }
  void cleanup() {
    DestroyForms();
    SetErrorSink({});
  }

  void twoPadsSteerAndFire() {
    OptionForm->BulletsCBox->SetItemIndex(1);
    VirtualPad one("Pad One"), two("Pad Two");
    QTRY_COMPARE(ListedRider(one.Id()), 0);
    QTRY_COMPARE(ListedRider(two.Id()), 1);

    std::array<char, 4> headings_at_4{}, headings_at_9{};
    std::array<TRiderState, 2> at_4{}, at_5{};
    std::array<bool, 4> fired{};
    Play([&](const TMessagePoint& p) {
      if (p.Match == nullptr) return;
      const TControlBoard& board = SettingsForm->Board;
      if (AtTickEnd(p, 3)) {
        one.Press(TPadButton::DpadRight);
        two.Stick(-30000, 4000);
      }
      if (AtTickEnd(p, 4)) {
        headings_at_4 = board.DirectPLbl;
        for (int r = 0; r < 2; ++r) at_4[r] = p.Match->Rider(r);
        one.Release(TPadButton::DpadRight);
        two.Stick(0, 0);
        one.Press(TPadButton::South);
        two.Press(TPadButton::RightShoulder);
      }
      if (AtTickEnd(p, 5))
        for (int r = 0; r < 2; ++r) at_5[r] = p.Match->Rider(r);
      if (AtTickEnd(p, 7)) {
        one.Stick(0, -32768);
        two.Press(TPadButton::DpadDown);
      }
      if (AtTickEnd(p, 8)) {
        headings_at_9 = board.DirectPLbl;
        PostClose();
      }
      for (std::size_t r = 0; r < 4; ++r) fired[r] = fired[r] || board.AliveLbl[r];
    });
    QVERIFY(errors_.isEmpty());
    QCOMPARE(headings_at_4[0], 'l');
    QCOMPARE(headings_at_4[1], '4');
    // And they went that way: rider 1 right, rider 2 left.
    QCOMPARE(at_5[0].X - at_4[0].X, 1);
    QCOMPARE(at_5[0].Y, at_4[0].Y);
    QCOMPARE(at_5[1].X - at_4[1].X, -1);
    QCOMPARE(at_5[1].Y, at_4[1].Y);
    QCOMPARE(fired, (std::array<bool, 4>{true, true, false, false}));
    QCOMPARE(headings_at_9[0], 'i');
    QCOMPARE(headings_at_9[1], '5');
    QCOMPARE(last_tick_, 8);
  }

  void padsPauseResumeAndEscape() {
    VirtualPad one("Pad One"), two("Pad Two");
    int paused_points = 0;
    bool label_shown = false, fallback_used = false;
    int resumed_at = -1;
    std::thread resumer;
    // Should the pad not end the pause, a key does, and the test fails instead of hanging.
    QTimer fallback;
    fallback.setSingleShot(true);
    connect(&fallback, &QTimer::timeout, [&] {
      fallback_used = true;
      PostKey(Qt::Key_J);
    });
    Play([&](const TMessagePoint& p) {
      if (p.Match == nullptr) return;
      if (AtTickEnd(p, 5)) one.Press(TPadButton::Start);
      if (p.Paused && paused_points++ == 0) {
        label_shown = PlayForm->Labels().Visible(TPlayLabel::PauseLbl);
        one.Release(TPadButton::Start);
        // Rider 2's pad resumes a little later, from outside the event loop as a real pad
        // does: no Qt event tells the pause loop about it.
        resumer = std::thread([&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(40));
          two.Press(TPadButton::Start);
        });
        fallback.start(5000);
      }
      if (!p.Paused && resumed_at < 0 && paused_points > 0) resumed_at = p.Match->Tick();
      if (AtTickEnd(p, 9)) one.Press(TPadButton::Back);
    });
    if (resumer.joinable()) resumer.join();
    QVERIFY(errors_.isEmpty());
    QVERIFY(label_shown);
    QVERIFY(!fallback_used);
    QVERIFY2(paused_points >= 2 && paused_points < 100, qPrintable(QString::number(paused_points)));
    QCOMPARE(resumed_at, 6);
    QVERIFY(!PlayForm->Labels().Visible(TPlayLabel::PauseLbl));
    QCOMPARE(SettingsForm->Board.PauseLbl, 'o');
    // Back is Esc: taken at the next tick's quit check, the Settings window shown by it.
    QCOMPARE(last_tick_, 9);
    QCOMPARE(SettingsForm->Board.QuitLbl, 'e');
    QVERIFY(SettingsForm->isVisible());
    QVERIFY(!PlayForm->Labels().Visible(TPlayLabel::GameOverLbl));
  }

  void padPressedAsThePlayWindowCloses() {
    VirtualPad one("Pad One");
    Play([&](const TMessagePoint& p) {
      if (!AtTickEnd(p, 5)) return;
      PostClose();
      one.Press(TPadButton::Back);
      one.Press(TPadButton::Start);
    });
    QVERIFY(errors_.isEmpty());
    QCOMPARE(last_tick_, 5);
    // The play window was gone before the pad was read: its presses went nowhere.
    QVERIFY(MainForm->isVisible());
    QVERIFY(!SettingsForm->isVisible());
    QCOMPARE(SettingsForm->Board.QuitLbl, 'e');
    QCOMPARE(SettingsForm->Board.PauseLbl, 'z');
  }

  void plugAndUnplugDuringARound() {
    auto one = std::make_unique<VirtualPad>("Pad One");
    std::unique_ptr<VirtualPad> again, late;
    char heading_while_pulled = 0, heading_after_return = 0;
    int listed_while_pulled = -1, rider_of_returned = -3, rider_of_late = -3;
    Play([&](const TMessagePoint& p) {
      if (p.Match == nullptr) return;
      if (AtTickEnd(p, 3)) one->Press(TPadButton::DpadRight);
      if (AtTickEnd(p, 5)) one.reset();  // pulled while its right button is down
      if (AtTickEnd(p, 6)) late = std::make_unique<VirtualPad>("Pad Two");  // steers rider 2
      if (AtTickEnd(p, 15)) {
        heading_while_pulled = SettingsForm->Board.DirectPLbl[0];
        listed_while_pulled = int(Pads->Pads().size());
        again = std::make_unique<VirtualPad>("Pad One");
      }
      if (AtTickEnd(p, 16)) {
        rider_of_returned = ListedRider(again->Id());
        rider_of_late = ListedRider(late->Id());
        again->Press(TPadButton::DpadUp);
      }
      if (AtTickEnd(p, 17)) {
        heading_after_return = SettingsForm->Board.DirectPLbl[0];
        PostClose();
      }
    });
    QVERIFY(errors_.isEmpty());
    QCOMPARE(listed_while_pulled, 1);
    QCOMPARE(heading_while_pulled, 'l');  // the pulled pad's rider keeps its last heading
    QCOMPARE(rider_of_returned, 0);
    QCOMPARE(rider_of_late, 1);
    QCOMPARE(heading_after_return, 'i');
    QCOMPARE(last_tick_, 17);
  }

  void twoPadsForOneRiderAndAPadForNone() {
    OptionForm->BulletsCBox->SetItemIndex(1);
    VirtualPad a("Twin Pad"), b("Twin Pad"), c("Other Pad");
    QTRY_COMPARE(int(Pads->Pads().size()), 3);
    MainForm->Controllers1->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(ControllersForm));
    ChooseRider(b.Id(), 0);
    ChooseRider(c.Id(), 4);
    QCOMPARE(ListedRider(a.Id()), 0);
    QCOMPARE(ListedRider(b.Id()), 0);
    QCOMPARE(ListedRider(c.Id()), kNoRider);
    ControllersForm->hide();

    char after_b = 0, after_a = 0;
    TControlBoard before_c, after_c;
    Play([&](const TMessagePoint& p) {
      if (p.Match == nullptr) return;
      if (AtTickEnd(p, 3)) b.Press(TPadButton::DpadRight);
      if (AtTickEnd(p, 4)) {
        after_b = SettingsForm->Board.DirectPLbl[0];
        a.Press(TPadButton::DpadUp);
      }
      if (AtTickEnd(p, 5)) {
        after_a = SettingsForm->Board.DirectPLbl[0];
        before_c = SettingsForm->Board;
        for (TPadButton button : {TPadButton::DpadUp, TPadButton::South, TPadButton::Start,
                                  TPadButton::Back, TPadButton::RightShoulder})
          c.Press(button);
        c.Stick(32767, 0);
      }
      if (AtTickEnd(p, 6)) {
        after_c = SettingsForm->Board;
        PostClose();
      }
    });
    QVERIFY(errors_.isEmpty());
    QCOMPARE(after_b, 'l');
    QCOMPARE(after_a, 'i');
    QCOMPARE(after_c.DirectPLbl, before_c.DirectPLbl);
    QCOMPARE(after_c.BulletLbl, before_c.BulletLbl);
    QCOMPARE(after_c.PauseLbl, before_c.PauseLbl);
    QCOMPARE(after_c.QuitLbl, before_c.QuitLbl);
    QCOMPARE(last_tick_, 6);

    // Remembered by GUID: the twins' second place has rider 1, the other model none.
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, "vortelle", "vortelle");
    settings.beginGroup("Controllers");
    QCOMPARE(settings.childKeys().size(), 2);
    QStringList twin, other;
    for (const QString& key : settings.childKeys()) {
      const QStringList v = settings.value(key).toStringList();
      (v.size() == 2 ? twin : other) = v;
    }
    QCOMPARE(twin, (QStringList{QString(), QStringLiteral("1")}));
    QCOMPARE(other, (QStringList{QStringLiteral("0")}));
  }

  void controllersWindowShowsThePads() {
    MainForm->Controllers1->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(ControllersForm));
    QVERIFY(ControllersForm->StatusLbl->text().contains("No game controller is connected"));
    QVERIFY(ControllersForm->MappingLbl->text().contains("Start: pause"));

    auto pad = std::make_unique<VirtualPad>("Pad One");
    QTRY_COMPARE(int(ControllersForm->Rows().size()), 1);
    QCOMPARE(ControllersForm->Rows()[0].Name->text(), QStringLiteral("Pad One"));
    QCOMPARE(ListedRider(pad->Id()), 0);

    struct Row {
      std::function<void()> press, release;
      QString light;
    };
    VirtualPad& p = *pad;
    const Row rows[] = {
        {[&] { p.Press(TPadButton::South); }, [&] { p.Release(TPadButton::South); }, "A"},
        {[&] { p.Press(TPadButton::Start); }, [&] { p.Release(TPadButton::Start); }, "Start"},
        {[&] { p.Press(TPadButton::DpadLeft); }, [&] { p.Release(TPadButton::DpadLeft); },
         "D\u2190"},
        {[&] { p.Stick(0, 30000); }, [&] { p.Stick(0, 0); }, "L\u2193"},
    };
    for (const Row& row : rows) {
      QVERIFY(!Lit(pad->Id(), row.light));
      row.press();
      QTRY_VERIFY2(Lit(pad->Id(), row.light), qPrintable(row.light));
      row.release();
      QTRY_VERIFY2(!Lit(pad->Id(), row.light), qPrintable(row.light));
    }
    // Presses between matches only light up: nothing reaches the board.
    QCOMPARE(SettingsForm->Board.PauseLbl, 'z');
    QCOMPARE(SettingsForm->Board.DirectPLbl, TControlBoard{}.DirectPLbl);

    ChooseRider(pad->Id(), 2);
    QCOMPARE(ListedRider(pad->Id()), 2);
    pad.reset();
    QTRY_COMPARE(int(ControllersForm->Rows().size()), 0);
    QVERIFY(ControllersForm->StatusLbl->text().contains("No game controller is connected"));

    // Next time the program runs the pad steers rider 3 at once.
    DestroyForms();
    OpenForms();
    VirtualPad back("Pad One");
    QTRY_COMPARE(ListedRider(back.Id()), 2);
  }

  void damagedSettingsAreDropped() {
    DestroyForms();
    {
      QSettings settings(QSettings::IniFormat, QSettings::UserScope, "vortelle", "vortelle");
      settings.beginGroup("Controllers");
      settings.setValue("not a guid", "2");
      settings.setValue("0123456789abcdef0123456789abcdef", QStringList{"9", "x", "-3"});
      settings.endGroup();
      settings.setValue("Other/Kept", "yes");  // another part of the program's settings
    }
    OpenForms();
    VirtualPad pad("Pad One");
    QTRY_COMPARE(ListedRider(pad.Id()), 0);
    ChooseRider(pad.Id(), 1);
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, "vortelle", "vortelle");
    QCOMPARE(settings.value("Other/Kept").toString(), QStringLiteral("yes"));
    settings.beginGroup("Controllers");
    QCOMPARE(settings.childKeys().size(), 1);
  }

  // Restore Defaults forgets every rider given to a pad, of a pad connected now or not: the
  // file keeps none, and the pads connected now steer the riders a first start gives them.
  void restoreDefaultsForgetsTheRiders() {
    DestroyForms();
    const QString absent = QStringLiteral("0123456789abcdef0123456789abcdef");
    QSettings(QSettings::IniFormat, QSettings::UserScope, "vortelle", "vortelle")
        .setValue("Controllers/" + absent, QStringList{"3"});
    CreateForms();
    TRemembered remembered(TRemembered::UserFile());
    MainForm->show();
    VirtualPad one("Pad One"), two("Pad Two");
    QTRY_COMPARE(int(Pads->Pads().size()), 2);
    MainForm->Controllers1->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(ControllersForm));
    ChooseRider(one.Id(), 3);
    ChooseRider(two.Id(), 4);
    QCOMPARE(ListedRider(one.Id()), 3);
    QCOMPARE(ListedRider(two.Id()), kNoRider);
    auto controllers = [] {
      QSettings settings(QSettings::IniFormat, QSettings::UserScope, "vortelle", "vortelle");
      settings.beginGroup("Controllers");
      return settings.childKeys();
    };
    QCOMPARE(controllers().size(), 3);
    QVERIFY(controllers().contains(absent));

    MainForm->RestoreDefaults1->trigger();
    QVERIFY(controllers().isEmpty());
    // The window shows it at once, not at its next look at the pads.
    QCOMPARE(ShownRider(one.Id()), 0);
    QCOMPARE(ShownRider(two.Id()), 1);
    QCOMPARE(Pads->Remembered().size(), std::size_t(0));
    QVERIFY(errors_.isEmpty());

    // A pad pulled and plugged again after it is a newcomer of the first start, too.
    one.Unplug();
    QTRY_COMPARE(int(Pads->Pads().size()), 1);
    VirtualPad again("Pad One");
    QTRY_COMPARE(ListedRider(again.Id()), 0);
    QVERIFY(controllers().isEmpty());
  }

  void withoutSdlTheGameIsAsBefore() {
    StopPads();
    StartPads(&FailToStart);
    VirtualPad pad("Pad One");
    LetPadsBeSeen();
    QVERIFY(Pads->Pads().empty());
    // The pad steers nothing, keys steer as ever, and the pause sleeps until a key comes
    // (reading pads would wake it every few milliseconds).
    int paused_points = 0;
    char heading_after_pad = 0, heading_after_key = 0;
    Play([&](const TMessagePoint& p) {
      if (p.Match == nullptr) return;
      if (AtTickEnd(p, 3)) pad.Press(TPadButton::DpadRight);
      if (AtTickEnd(p, 5)) {
        heading_after_pad = SettingsForm->Board.DirectPLbl[0];
        PostKey(Qt::Key_P);
      }
      if (p.Paused && paused_points++ == 0) QTimer::singleShot(200, [] { PostKey(Qt::Key_J); });
      if (AtTickEnd(p, 7)) {
        heading_after_key = SettingsForm->Board.DirectPLbl[0];
        PostClose();
      }
    });
    QVERIFY(errors_.isEmpty());
    QCOMPARE(heading_after_pad, 'k');
    QCOMPARE(heading_after_key, 'j');
    QVERIFY2(paused_points >= 1 && paused_points <= 3, qPrintable(QString::number(paused_points)));
    // Only the Controllers window says why.
    MainForm->Controllers1->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(ControllersForm));
    QVERIFY(ControllersForm->StatusLbl->text().contains("no input devices in this test"));
    QVERIFY(ControllersForm->Rows().empty());
  }
};

VORTELLE_GUI_TEST_MAIN(PadsGuiTest)
#include "pads_gui_test.moc"
