// Key to tick in the play window: from a key posted to the host's play window to the first
// message point after the tick that turned its rider, on one machine (`local`) or while this
// window hosts a rollback match against a joiner window in another process (the program given,
// run as `PROGRAM joinerWindowOfATwoWindowMatch` with VORTELLE_TEST_JOIN set: the network window
// test's joiner). VORTELLE_NET_IMPAIR applies to both machines.
//
//   window_net_bench local SECONDS
//   window_net_bench rollback SECONDS JOINER_PROGRAM
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QSpinBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/match.h"
#include "net_qt/sessions.h"
#include "platform/application.h"
#include "platform/controls.h"
#include "platform/fonts.h"
#include "platform/qt_host.h"
#include "platform/replay_folder.h"
#include "platform/spin_edit.h"
#include "screens/forms.h"
#include "screens/main.h"
#include "screens/network.h"
#include "screens/options.h"
#include "screens/play.h"
#include "screens/settings.h"

using namespace vortelle;

// Drives the real forms through one two-player match and measures from inside the match's message
// points. Set-up isolates the data folder, shows the play window and, for rollback, starts a
// hosted session and the joiner process. A hook then posts keys for rider 1 and times each turn,
// and posts Escape once the time is up. The samples are sorted and printed as percentiles. Exit
// status is 2 for bad usage and 1 when a step fails.
int main(int argc, char** argv) {
  QTemporaryDir data_home;
  qputenv("XDG_DATA_HOME", data_home.path().toUtf8());
  qputenv("VORTELLE_NET_BIND", "127.0.0.1");
  TApplication app(argc, argv);
  LoadFonts();
  const QStringList args = app.arguments();
  if (args.size() < 3 || (args[1] == QLatin1String("rollback") && args.size() < 4)) {
    std::fprintf(stderr, "usage: window_net_bench local|rollback SECONDS [JOINER_PROGRAM]\n");
    return 2;
  }
  const bool network = args[1] == QLatin1String("rollback");
  const int seconds = args[2].toInt();
  SetReplayFolder(data_home.filePath(QStringLiteral("replays")));
  CreateForms();
  MainForm->show();
  MainForm->NewGame1->trigger();
  if (!QTest::qWaitForWindowExposed(PlayForm)) return 1;
  PlayForm->showNormal();
  PlayForm->resize(1016, 700);
  // Resizing a window is asynchronous, so the arena's width is polled until it has taken effect.
  if (!QTest::qWaitFor([] { return PlayForm->Arena().ClientWidth() == 1016; })) return 1;
  SettingsForm->PlayersEdit->SetValue(2);
  SettingsForm->RoundsEdit->SetValue(99);
  OptionForm->SpeedRatioEdit->SetValue(500);

  QProcess joiner;
  if (network) {
    MainForm->NetworkGame1->trigger();
    // The process id spreads parallel runs over ports 7600 to 7899: id 12345 gives 7600 + 45 =
    // 7645.
    NetworkForm->PortEdit->setValue(7600 + int(QCoreApplication::applicationPid() % 300));
    NetworkForm->ModeBox->setCurrentIndex(0);
    NetworkForm->HostBtnClick();
    if (NetworkForm->Hosting() == nullptr) return 1;
    OptionForm->PlayerCBox[1]->SetText(QStringLiteral("Remote"));
    const int i = OptionForm->PlayerCBox[1]->findText(QStringLiteral("Remote"));
    OptionForm->PlayerCBox[1]->setCurrentIndex(i);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so it is emitted by
    // hand.
    emit OptionForm->PlayerCBox[1]->activated(i);
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("VORTELLE_TEST_JOIN"), QString::number(NetworkForm->Hosting()->Port()));
    e.insert(QStringLiteral("VORTELLE_TEST_TAKE"), QStringLiteral("2"));
    joiner.setProcessEnvironment(e);
    joiner.setStandardOutputFile(data_home.filePath(QStringLiteral("joiner.out")));
    joiner.setStandardErrorFile(QProcess::nullDevice());
    joiner.start(args[3], {QStringLiteral("joinerWindowOfATwoWindowMatch")});
  }

  // Rider 1's turns: a key at a point, then the time until a later point finds it turned.
  std::vector<double> samples;
  QElapsedTimer clock, run;
  clock.start();
  int px = 0, py = 0, dx = 0, dy = 0, since = 0;
  // No round has index -1, so the first point only takes the starting position.
  int round = -1;
  bool waiting = false, ended = false;
  qint64 pressed = 0;
  SettingsForm->Host().SetMessageHook([&](const TMessagePoint& p) {
    if (p.Match == nullptr || p.Paused) return;
    // Time counts from the first unpaused point of the match, so waiting for the joiner does not
    // shorten the run.
    if (!run.isValid()) run.start();
    if (!ended && run.elapsed() > seconds * 1000) {
      ended = true;
      QCoreApplication::postEvent(PlayForm, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    }
    const TRiderState& r = p.Match->Rider(0);
    // A new round moves the rider to another place, which would look like a turn. The position is
    // taken afresh and a key still waiting is dropped without a sample.
    if (p.Match->RoundIndex() != round || p.Match->RoundOver() || r.Crashed) {
      round = p.Match->RoundIndex();
      waiting = false;
      px = r.X, py = r.Y, dx = dy = 0;
      return;
    }
    const int nx = r.X - px, ny = r.Y - py;
    px = r.X, py = r.Y;
    // Message points can come more often than moves; one without a move must not overwrite the
    // last step.
    if (nx == 0 && ny == 0) return;
    // A step of (1, 0) followed by (0, 1) is the turn that ends the wait.
    if (waiting && (nx != dx || ny != dy)) {
      samples.push_back(double(clock.nsecsElapsed() - pressed) / 1e6);
      waiting = false;
      since = 0;
    }
    dx = nx, dy = ny;
    // A quarter turn now and then, never into the way it came.
    if (!waiting && ++since >= 25) {
      // The key is always across the current way. The parity of the sample count alternates it: a
      // rider starting sideways gets K, J, K, J and so descends in a staircase.
      const int key = dx != 0 ? (samples.size() % 2 ? Qt::Key_I : Qt::Key_K) : (samples.size() % 2 ? Qt::Key_J : Qt::Key_L);
      QCoreApplication::postEvent(PlayForm, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
      // postEvent only queues the key and takes ownership of it, so the clock is read before the
      // window handles it.
      pressed = clock.nsecsElapsed();
      waiting = true;
    }
  });
  if (network && !QTest::qWaitFor([] { return NetworkForm->Hosting()->ReadyNow(); }, 20000)) {
    std::fprintf(stderr, "the joiner window did not come\n");
    return 1;
  }
  SettingsForm->GoBtnClick();
  // The hook holds references to locals of main, so it goes as soon as the match is over.
  SettingsForm->Host().SetMessageHook({});
  if (network) joiner.waitForFinished(20000);
  std::sort(samples.begin(), samples.end());
  if (samples.empty()) {
    std::fprintf(stderr, "no samples\n");
    return 1;
  }
  // Ten samples give index 5 for 0.5 and 9 for 0.9; the clamp keeps a q of 1 inside the list.
  auto at = [&](double q) { return samples[std::min(samples.size() - 1, std::size_t(q * double(samples.size())))]; };
  std::printf("%s: %zu keys, key to tick median %.2f ms, 90th percentile %.2f ms, max %.2f ms\n",
              network ? "rollback host window" : "one machine", samples.size(), at(0.5), at(0.9), samples.back());
  if (network) {
    QFile f(data_home.filePath(QStringLiteral("joiner.out")));
    if (f.open(QIODevice::ReadOnly))
      for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("corrections")) std::printf("joiner window: %s\n", line.constData());
  }
  DestroyForms();
  return 0;
}
