#pragma once
#include <QKeyEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "engine/match.h"
#include "platform/application.h"
#include "platform/fonts.h"
#include "platform/qt_host.h"
#include "platform/spin_edit.h"
#include "screens/forms.h"
#include "screens/main.h"
#include "screens/options.h"
#include "screens/play.h"
#include "screens/settings.h"

// The test program's entry: our application object and fonts, then the test class. ctest runs
// it on the offscreen platform with a 1920 x 1080 screen (see CMakeLists.txt). The replays of
// the matches it plays go to a data folder of its own, removed at the end.
#define VORTELLE_GUI_TEST_MAIN(TestClass)                            \
  int main(int argc, char** argv) {                                  \
    QTemporaryDir data_home;                                         \
    qputenv("XDG_DATA_HOME", data_home.path().toUtf8());             \
    vortelle::TApplication app(argc, argv);                          \
    const QStringList problems = vortelle::LoadFonts();              \
    for (const QString& p : problems) qWarning("%s", qPrintable(p)); \
    TestClass test;                                                  \
    return QTest::qExec(&test, argc, argv);                          \
  }

namespace vortelle::testing {

// The windows as a player finds them after New Game, with no waits and speed ratio 0. False if
// the play and Settings windows did not come up.
[[nodiscard]] inline bool OpenNewGameWindows() {
  CreateForms();
  SettingsForm->Host().SetSleepScale(0.0);
  OptionForm->SpeedRatioEdit->SetValue(0);
  MainForm->show();
  MainForm->NewGame1->trigger();
  return QTest::qWaitForWindowExposed(PlayForm) && QTest::qWaitForWindowExposed(SettingsForm);
}

// The same, set for quick matches: one round and a fixed calendar.
[[nodiscard]] inline bool OpenQuickMatchWindows() {
  if (!OpenNewGameWindows()) return false;
  SettingsForm->Host().SetCalendar([] { return 1000u; });
  SettingsForm->RoundsEdit->SetValue(1);
  return true;
}

// Clicks Go! and plays the match to its end; script runs at every message point.
inline void PlayMatch(const std::function<void(const TMessagePoint&)>& script) {
  SettingsForm->Host().SetMessageHook(script);
  QTest::mouseClick(SettingsForm->GoBtn, Qt::LeftButton);
  SettingsForm->Host().SetMessageHook({});
}

// A key pressed on the play window, handled at the loop's next message point.
inline void PostKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QCoreApplication::postEvent(PlayForm, new QKeyEvent(QEvent::KeyPress, key, modifiers));
}

// The message point at the end of the given tick.
inline bool AtTickEnd(const TMessagePoint& p, int tick) {
  return !p.Paused && p.Match != nullptr && p.Match->Tick() == tick;
}

}  // namespace vortelle::testing
