/*
 * Runs the program from its arguments to its exit status. Information options return before Qt
 * starts, and bad arguments return before any window is created. The rest runs inside RunProgram,
 * where the sound player lives in an inner scope between the creation and the destruction of the
 * forms, since it is wired to both the match host and a menu action.
 */
#include <QAction>
#include <QSettings>
#include <optional>

#include "app/command_line.h"
#include "maps/place_map.h"
#include "platform/application.h"
#include "platform/fonts.h"
#include "platform/message.h"
#include "prefs/remembered.h"
#include "screens/forms.h"
#include "screens/main.h"
#include "screens/settings.h"
#include "sound/sound_player.h"

// Start-up: the application object, the six windows in their order, the remembered values, the
// message loop.
int main(int argc, char* argv[]) {
  if (const std::optional<int> status = vortelle::AnswerInfoOptions(argc, argv)) return *status;
  vortelle::TApplication app(argc, argv);
  const std::optional<vortelle::TGameOptions> options =
      vortelle::ParseGameOptions(QApplication::arguments());
  if (!options) return 2;
  int status = 0;
  const int failed = vortelle::RunProgram([&] {
    QApplication::setApplicationName(QStringLiteral("Vortelle"));
    QApplication::setDesktopFileName(QStringLiteral("vortelle"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/vortelle.png")));
    vortelle::LimitMapDecoding();

    const QStringList problems = vortelle::LoadFonts();
    if (!problems.isEmpty()) vortelle::ShowErrorMessage(problems.join(QLatin1Char('\n')));

    vortelle::CreateForms();
    {
      vortelle::TSoundPlayer sound;
      vortelle::SettingsForm->Host().SetEventSink(
          [&sound](vortelle::TMatchEvent event, int rider) { sound.Play(event, rider); });
      const QMetaObject::Connection sound_switch =
          QObject::connect(vortelle::MainForm->Sound1, &QAction::toggled,
                           [&sound](bool on) { sound.SetEnabled(on); });
      vortelle::TRemembered remembered(vortelle::TRemembered::UserFile());
      vortelle::MainForm->show();
      // This only starts a timer; its exit code comes back through exec() below.
      if (options->QuitAfterStart) vortelle::QuitWhenShown(*vortelle::MainForm);
      status = QApplication::exec();
      // Sink and connection both hold a reference to the local sound player, so they are cut
      // before it goes out of scope while the forms live on.
      vortelle::SettingsForm->Host().SetEventSink({});
      QObject::disconnect(sound_switch);
    }
    vortelle::DestroyForms();
  });
  // A non-zero result from RunProgram takes precedence over the event loop's status.
  return failed != 0 ? failed : status;
}
