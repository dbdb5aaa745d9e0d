// Network games through the windows, against vortelle-sim on the other side (127.0.0.1 only):
// Game > Network Game... hosts or joins, Options' "Remote" riders, Go! waiting for their
// machines, the joiner's play window, and every machine ending a match with the same rounds.
// Every process is bounded in time and killed at the end of its test.
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QScopeGuard>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>

#include "engine/match.h"
#include "gui_net.h"
#include "net_qt/sessions.h"
#include "platform/controls.h"
#include "platform/message.h"
#include "platform/replay_folder.h"
#include "platform/screen_line.h"
#include "platform/spin_edit.h"
#include "record/arena_hash.h"
#include "record/codec.h"
#include "screens/forms.h"
#include "screens/main.h"
#include "screens/net_host.h"
#include "net/rollback.h"
#include "screens/net_play.h"
#include "screens/network.h"
#include "screens/options.h"
#include "screens/play.h"
#include "screens/replay_view.h"
#include "screens/replays.h"
#include "screens/settings.h"
#include "support/sim_beside.h"

using namespace vortelle;
using namespace vortelle::testing;

namespace {

// The arena hash a round line ends with.
std::uint64_t LineHash(const QString& line) {
  return line.mid(line.lastIndexOf(QLatin1Char(' ')) + 1).toULongLong(nullptr, 16);
}

// One vortelle-sim process; its output goes to files in the test's folder. Killed when dropped.
class Sim {
 public:
  Sim(const QString& dir, const QString& name)
      : dir_(dir), out_(dir + QLatin1Char('/') + name + QStringLiteral(".out")),
        err_(dir + QLatin1Char('/') + name + QStringLiteral(".err")) {}
  ~Sim() {
    if (p_.state() != QProcess::NotRunning) {
      p_.kill();
      p_.waitForFinished(5000);
    }
  }
  void Start(const QString& args, const QStringList& env = {},
             const QString& program = QStringLiteral(VORTELLE_SIM_BINARY)) {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("VORTELLE_NET_BIND"), QStringLiteral("127.0.0.1"));
    for (const QString& kv : env) e.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
    p_.setProcessEnvironment(e);
    p_.setWorkingDirectory(dir_);
    p_.setStandardOutputFile(out_);
    p_.setStandardErrorFile(err_);
    p_.start(program, args.split(QLatin1Char(' '), Qt::SkipEmptyParts));
  }
  bool Running() const { return p_.state() != QProcess::NotRunning; }
  // The exit status; -1 while it runs or when it was killed.
  int Status() const {
    return !Running() && p_.exitStatus() == QProcess::NormalExit ? p_.exitCode() : -1;
  }
  void Kill() {
    p_.kill();
    p_.waitForFinished(5000);
  }
  QStringList Out() const { return ReadText(out_).split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
  QString Err() const { return ReadText(err_); }

 private:
  QString dir_, out_, err_;
  QProcess p_;
};

// Runs f every few milliseconds, inside whatever event loop runs (a match's included).
class Every {
 public:
  Every(int ms, std::function<void()> f) {
    QObject::connect(&timer_, &QTimer::timeout, [f = std::move(f)] { f(); });
    timer_.start(ms);
  }

 private:
  QTimer timer_;
};

void PostKey(QWidget* to, int key) {
  QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
}

// Chooses an entry of a kind box as the player does from its list.
void Choose(TComboBox* box, const QString& text) {
  const int i = box->findText(text);
  QVERIFY2(i >= 0, qPrintable(text));
  box->setCurrentIndex(i);
  emit box->activated(i);
}

int CountChanges(const record::TReplay& replay, record::TBoardField field) {
  int n = 0;
  for (const record::TBoardChange& c : replay.BoardChanges)
    if (c.Field == field) ++n;
  return n;
}

int CountDirect2(const record::TReplay& replay) {
  return CountChanges(replay, record::TBoardField::Direct2);
}

// Rider 1's turn keys, in turn.
int TurnKey(int i) {
  static const int keys[] = {Qt::Key_J, Qt::Key_I, Qt::Key_L, Qt::Key_K};
  return keys[i % 4];
}

}  // namespace

class NetGuiTest : public QObject {
  Q_OBJECT

  QStringList errors_;
  QTemporaryDir folder_;
  std::unique_ptr<QTemporaryDir> dir_;  // the processes' files, one folder a test

  // Hosting through the Network window on a free port; lockstep unless told.
  quint16 Host(bool rollback = false) {
    const quint16 port = FreePort();
    NetworkForm->PortEdit->setValue(port);
    NetworkForm->ModeBox->setCurrentIndex(rollback ? 0 : 1);
    QTest::mouseClick(NetworkForm->HostBtn, Qt::LeftButton);
    return NetworkForm->Hosting() != nullptr ? NetworkForm->Hosting()->Port() : 0;
  }

  // Hosting a two-rider match of `rounds` rounds on a small arena (short rounds): rider 1 the
  // computer, rider 2 remote. The port, or 0.
  quint16 HostTwoRiders(int rounds, bool rollback = false) {
    const quint16 port = Host(rollback);
    SettingsForm->PlayersEdit->SetValue(2);
    SettingsForm->RoundsEdit->SetValue(rounds);
    Choose(OptionForm->PlayerCBox[0], QStringLiteral("Computer"));
    Choose(OptionForm->PlayerCBox[1], QStringLiteral("Remote"));
    PlayForm->showNormal();
    PlayForm->resize(320, 240);
    if (!QTest::qWaitFor([] { return PlayForm->Arena().ClientWidth() == 320; })) return 0;
    return port;
  }

  // A replay of a match played by vortelle-sim.
  QString OldReplay() {
    const QString file = dir_->filePath(QStringLiteral("old.vrp"));
    QProcess old;
    old.start(QStringLiteral(VORTELLE_SIM_BINARY),
              {QStringLiteral("--players"), QStringLiteral("2"), QStringLiteral("--rounds"), QStringLiteral("1"),
               QStringLiteral("--size"), QStringLiteral("100x80"), QStringLiteral("--record"), file});
    return old.waitForFinished(30000) && old.exitCode() == 0 ? file : QString();
  }

  // Joining through the Network window: the address typed, then the rider chosen.
  void Join(quint16 port, int take) {
    NetworkForm->AddressEdit->clear();
    QTest::keyClicks(NetworkForm->AddressEdit, QStringLiteral("127.0.0.1:%1").arg(port));
    NetworkForm->TakeBox->setCurrentIndex(take);
    QTest::mouseClick(NetworkForm->JoinBtn, Qt::LeftButton);
  }

  // A sim host that waits for rider 2, in lockstep.
  void StartHost(Sim& host, quint16 port, const QString& match) {
    host.Start(QStringLiteral("--host %1 --remote 2 --lockstep %2").arg(port).arg(match));
    QTRY_VERIFY2_WITH_TIMEOUT(host.Err().contains(QStringLiteral("waiting for riders")), qPrintable(host.Err()),
                              10000);
  }

 private slots:
  void initTestCase() {
    // Hosting and game searches keep to loopback.
    qputenv("VORTELLE_NET_BIND", "127.0.0.1");
    qunsetenv("VORTELLE_NET_PRETEND_VERSION");
    QVERIFY(folder_.isValid());
  }
  void init() {
    errors_.clear();
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    SetReplayFolder(folder_.path() + QStringLiteral("/replays"));
    QDir(ReplayFolder()).removeRecursively();
    SetErrorSink([this](const QString& m) { errors_ << m; });
    QVERIFY(testing::OpenNetworkWindows());
  }
  void cleanup() {
    SettingsForm->Host().SetMessageHook({});
    DestroyForms();
    SetErrorSink({});
    SetReplayFolder({});
    qunsetenv("VORTELLE_NET_PRETEND_VERSION");
    dir_.reset();
  }

  // --- This machine hosts --------------------------------------------------------------------

  void goWaitsForTheRemoteRiderThenEveryMachinePlaysTheSameRounds() {
    const quint16 port = HostTwoRiders(2);
    QVERIFY(port != 0);
    QVERIFY2(NetworkForm->HostStatusLbl->text().contains(QStringLiteral("Hosting on port %1").arg(port)),
             qPrintable(NetworkForm->HostStatusLbl->text()));
    QCOMPARE(OptionForm->RemoteRiders(), std::uint8_t(0b10));

    int points = 0;
    QList<std::uint64_t> host_hashes;
    QStringList machines_seen;
    bool in_round = false;
    SettingsForm->Host().SetMessageHook([&](const TMessagePoint& p) {
      if (p.Match == nullptr) return;
      if (points++ == 0)
        for (int i = 0; i < NetworkForm->MachinesList->count(); ++i)
          machines_seen << NetworkForm->MachinesList->item(i)->text();
      if (!p.Match->RoundOver()) in_round = true;
      if (!p.Paused && p.Match->RoundOver() && in_round) {
        host_hashes << record::ArenaHash(p.Match->Arena());
        in_round = false;
      }
    });

    // Go! before the other machine comes: nothing plays, the play window says what it waits for.
    QTest::mouseClick(SettingsForm->GoBtn, Qt::LeftButton);
    QVERIFY(SettingsForm->WaitingForRiders());
    QVERIFY(!SettingsForm->MatchRunning());
    QVERIFY2(PlayForm->windowTitle().contains(QStringLiteral("waiting for a machine to steer riders 2")),
             qPrintable(PlayForm->windowTitle()));
    QTest::qWait(300);
    QCOMPARE(points, 0);
    QVERIFY(SettingsForm->WaitingForRiders());
    QVERIFY(SavedReplays(ReplayFolder()).isEmpty());
    QVERIFY2(NetworkForm->HostStatusLbl->text().contains(QStringLiteral("Waiting for riders 2")),
             qPrintable(NetworkForm->HostStatusLbl->text()));

    Sim joiner(dir_->path(), QStringLiteral("joiner"));
    joiner.Start(QStringLiteral("--join 127.0.0.1:%1 --take 2 --autopilot 7 --trace").arg(port));
    QTRY_VERIFY_WITH_TIMEOUT(!joiner.Running() && !SettingsForm->MatchRunning(), 40000);
    SettingsForm->Host().SetMessageHook({});

    QCOMPARE(errors_, QStringList());
    QVERIFY(points > 0);
    QVERIFY(!SettingsForm->WaitingForRiders());
    QCOMPARE(PlayForm->windowTitle(), QStringLiteral("Vortelle"));
    QCOMPARE(machines_seen.size(), 1);
    QVERIFY2(machines_seen[0].endsWith(QStringLiteral("steers riders 2")), qPrintable(machines_seen[0]));
    QCOMPARE(joiner.Status(), 0);
    QVERIFY2(joiner.Err().contains(QStringLiteral("steering riders 2")), qPrintable(joiner.Err()));

    // The joiner drew the labels too (the welcome names the font): equal hashes, equal pixels.
    const QStringList rounds = RoundLines(joiner.Out());
    QCOMPARE(rounds.size(), 2);
    QCOMPARE(host_hashes.size(), 2);
    for (int i = 0; i < 2; ++i) QCOMPARE(LineHash(rounds[i]), host_hashes[i]);
    const QString file = OnlyReplayFile();
    QVERIFY(!file.isEmpty());
    QString err;
    QCOMPARE(ReplayRounds(file, &err), rounds);
    QCOMPARE(err, QString());

    // The session takes machines for the next match; still hosting.
    QVERIFY(NetworkForm->Hosting() != nullptr);
    QCOMPARE(NetworkForm->MachinesList->count(), 0);
  }

  // The remote machine gone mid-round: one line on the play window, the computer rides its
  // rider to the match's end, and the replay plays the rounds as they were.
  void aJoinerGoneIsToldAndTheMatchGoesOn() {
    const quint16 port = HostTwoRiders(2);
    QVERIFY(port != 0);
    Sim joiner(dir_->path(), QStringLiteral("joiner"));
    QString line;
    QList<std::uint64_t> host_hashes;
    bool in_round = false;
    SettingsForm->Host().SetMessageHook([&](const TMessagePoint& p) {
      if (p.Match == nullptr) return;
      if (p.Match->RoundIndex() == 0 && p.Match->Tick() == 10 && joiner.Running()) joiner.Kill();
      for (const TScreenLine* l : PlayForm->findChildren<TScreenLine*>())
        if (l->isVisible() && line.isEmpty()) line = l->text();
      if (!p.Match->RoundOver()) in_round = true;
      if (!p.Paused && p.Match->RoundOver() && in_round) {
        host_hashes << record::ArenaHash(p.Match->Arena());
        in_round = false;
      }
    });
    joiner.Start(QStringLiteral("--join 127.0.0.1:%1 --take 2 --autopilot 3").arg(port));
    QTest::mouseClick(SettingsForm->GoBtn, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(host_hashes.size() == 2 && !SettingsForm->MatchRunning(), 40000);
    SettingsForm->Host().SetMessageHook({});
    QCOMPARE(line, QStringLiteral("Rider 2 left the match: the computer steers it now"));
    QCOMPARE(errors_, QStringList());
    const QString file = OnlyReplayFile();
    QVERIFY(!file.isEmpty());
    const QStringList rounds = ReplayRounds(file);
    QCOMPARE(rounds.size(), 2);
    for (int i = 0; i < 2; ++i) QCOMPARE(LineHash(rounds[i]), host_hashes[i]);
  }

  // Esc on the host's play window mid-round stops the match on every machine, quietly.
  void theHostsEscStopsEveryMachine() {
    const quint16 port = HostTwoRiders(3);
    QVERIFY(port != 0);
    Sim joiner(dir_->path(), QStringLiteral("joiner"));
    bool pressed = false;
    SettingsForm->Host().SetMessageHook([&](const TMessagePoint& p) {
      if (!pressed && p.Match != nullptr && p.Match->RoundIndex() == 0 && p.Match->Tick() == 10) {
        pressed = true;
        PostKey(PlayForm, Qt::Key_Escape);
      }
    });
    joiner.Start(QStringLiteral("--join 127.0.0.1:%1 --take 2 --autopilot 3 --trace").arg(port));
    QTest::mouseClick(SettingsForm->GoBtn, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(pressed && !joiner.Running() && !SettingsForm->MatchRunning(), 40000);
    SettingsForm->Host().SetMessageHook({});
    QCOMPARE(errors_, QStringList());
    QCOMPARE(joiner.Status(), 0);
    QVERIFY(RoundLines(joiner.Out()).isEmpty());
    QVERIFY(SettingsForm->isVisible());
    const record::TDecodeResult read = record::ReadReplayFile(OnlyReplayFile().toStdString());
    QVERIFY(read.Replay);
    QCOMPARE(read.Replay->End, record::TMatchEnd::Stopped);
    QCOMPARE(read.Replay->RoundsPlayed(), 0);
  }

  // While Go! waits for a machine no replay plays: one playing when the machine came would keep
  // the match from starting.
  void noReplayPlaysWhileGoWaits() {
    const QString replay = OldReplay();
    QVERIFY(!replay.isEmpty());
    const quint16 port = HostTwoRiders(1);
    QVERIFY(port != 0);
    QTest::mouseClick(SettingsForm->GoBtn, Qt::LeftButton);
    QVERIFY(SettingsForm->WaitingForRiders());
    Sim joiner(dir_->path(), QStringLiteral("joiner"));
    joiner.Start(QStringLiteral("--join 127.0.0.1:%1 --take 2 --autopilot 3 --trace").arg(port));
    MainForm->Replays1->trigger();
    ReplaysForm->PlayFile(replay);
    QCOMPARE(errors_, QStringList{QStringLiteral("A replay can be played once the match has ended.")});
    QTRY_VERIFY_WITH_TIMEOUT(!joiner.Running() && !SettingsForm->MatchRunning(), 40000);
    QCOMPARE(joiner.Status(), 0);
    QCOMPARE(RoundLines(joiner.Out()).size(), 1);
    QVERIFY(!OnlyReplayFile().isEmpty());
  }

  // Esc on the play window stops the waiting; a machine that comes then starts nothing.
  void escStopsGoWaiting() {
    const quint16 port = Host();
    QVERIFY(port != 0);
    SettingsForm->PlayersEdit->SetValue(2);
    Choose(OptionForm->PlayerCBox[1], QStringLiteral("Remote"));
    QTest::mouseClick(SettingsForm->GoBtn, Qt::LeftButton);
    QVERIFY(SettingsForm->WaitingForRiders());
    PostKey(PlayForm, Qt::Key_Escape);
    QTRY_VERIFY(!SettingsForm->WaitingForRiders());
    QCOMPARE(PlayForm->windowTitle(), QStringLiteral("Vortelle"));
    Sim joiner(dir_->path(), QStringLiteral("joiner"));
    joiner.Start(QStringLiteral("--join 127.0.0.1:%1 --take 2").arg(port));
    QTRY_VERIFY_WITH_TIMEOUT(NetworkForm->MachinesList->count() == 1, 10000);
    QTest::qWait(200);
    QVERIFY(!SettingsForm->MatchRunning());
    QVERIFY(SavedReplays(ReplayFolder()).isEmpty());
  }

  // A machine of another version is refused; the host's window says so and goes on waiting.
  void anotherVersionIsRefusedByTheHost() {
    const quint16 port = Host();
    QVERIFY(port != 0);
    SettingsForm->PlayersEdit->SetValue(2);
    Choose(OptionForm->PlayerCBox[1], QStringLiteral("Remote"));
    Sim stranger(dir_->path(), QStringLiteral("stranger"));
    stranger.Start(QStringLiteral("--join 127.0.0.1:%1 --take 2 --trace").arg(port),
                   {QStringLiteral("VORTELLE_NET_PRETEND_VERSION=0.0-elsewhere")});
    QTRY_VERIFY_WITH_TIMEOUT(!stranger.Running(), 20000);
    QCOMPARE(stranger.Status(), 1);
    QVERIFY2(stranger.Err().contains(QStringLiteral("Cannot join: a different version of Vortelle")),
             qPrintable(stranger.Err()));
    QVERIFY(RoundLines(stranger.Out()).isEmpty());
    QTRY_VERIFY2(NetworkForm->HostStatusLbl->text().contains(QStringLiteral("0.0-elsewhere")),
                 qPrintable(NetworkForm->HostStatusLbl->text()));
    QVERIFY(NetworkForm->HostStatusLbl->text().contains(QStringLiteral("Waiting for riders 2")));
    QCOMPARE(NetworkForm->MachinesList->count(), 0);
  }

  // --- Rollback -------------------------------------------------------------------------------

  // A rollback match between this program's host window and a joiner window in a second copy
  // of it (joinerWindowOfATwoWindowMatch), both steered by keys, and a spectator window in a
  // third: every machine ends with the same rounds, its own replay plays them exactly, and a
  // worse network changes nothing of it.
  void aRollbackMatchBetweenTwoWindowsEndsAlike_data() {
    QTest::addColumn<QByteArray>("impair");  // on both machines
    QTest::newRow("loopback") << QByteArray();
    QTest::newRow("40 ms each way, jitter, loss") << QByteArray("delay=40,jitter=10,loss=0.02");
  }
  void aRollbackMatchBetweenTwoWindowsEndsAlike() {
    QFETCH(QByteArray, impair);
    if (!impair.isEmpty()) qputenv("VORTELLE_NET_IMPAIR", impair);
    const auto clear = qScopeGuard([] { qunsetenv("VORTELLE_NET_IMPAIR"); });
    const quint16 port = HostTwoRiders(2, true);
    QVERIFY(port != 0);
    Choose(OptionForm->PlayerCBox[0], QStringLiteral("Human"));
    // A pace of its own and room to ride, so that both machines' keys meet within the rounds.
    OptionForm->SpeedRatioEdit->SetValue(500);
    PlayForm->resize(480, 360);
    QTRY_VERIFY(PlayForm->Arena().ClientWidth() == 480);
    int points = 0;
    SettingsForm->Host().SetMessageHook([&](const TMessagePoint& p) {
      if (p.Match == nullptr || p.Paused) return;
      if (++points % 40 == 0 && !p.Match->RoundOver()) PostKey(PlayForm, TurnKey(points / 40));
    });
    // A spectator window first (once the match plays, none is taken), then the player's.
    auto window = [&](Sim& w, int take) {
      w.Start(QStringLiteral("joinerWindowOfATwoWindowMatch"),
              {QStringLiteral("VORTELLE_TEST_JOIN=%1").arg(port), QStringLiteral("VORTELLE_TEST_TAKE=%1").arg(take),
               QStringLiteral("VORTELLE_NET_IMPAIR=%1").arg(QString::fromLatin1(impair))},
              QCoreApplication::applicationFilePath());
    };
    Sim watcher(dir_->path(), QStringLiteral("watcher")), joiner(dir_->path(), QStringLiteral("joiner"));
    window(watcher, 5);
    QTRY_VERIFY_WITH_TIMEOUT(NetworkForm->MachinesList->count() == 1 &&
                                 NetworkForm->MachinesList->item(0)->text().endsWith(QStringLiteral("watches")),
                             20000);
    window(joiner, 2);
    QTest::mouseClick(SettingsForm->GoBtn, Qt::LeftButton);
    QTRY_VERIFY2_WITH_TIMEOUT(!joiner.Running() && !watcher.Running() && !SettingsForm->MatchRunning(),
                              qPrintable(joiner.Err()), 90000);
    SettingsForm->Host().SetMessageHook({});
    QCOMPARE(errors_, QStringList());
    const QString file = OnlyReplayFile();
    QVERIFY(!file.isEmpty());
    QString err;
    const QStringList mine = ReplayRounds(file, &err);
    QCOMPARE(err, QString());
    QCOMPARE(mine.size(), 2);
    // The replay keeps this window's arena as each round ended; played, it comes out the same.
    const record::TDecodeResult read = record::ReadReplayFile(file.toStdString());
    QVERIFY(read.Replay);
    QCOMPARE(read.Replay->Rounds.size(), std::size_t(2));
    for (int i = 0; i < 2; ++i) QCOMPARE(LineHash(mine[i]), read.Replay->Rounds[std::size_t(i)].Hash);
    // Each window's replay plays this machine's rounds.
    for (Sim* w : {&joiner, &watcher}) {
      const QStringList out = w->Out();
      QVERIFY2(w->Status() == 0, qPrintable(out.join(QLatin1Char('\n')) + w->Err()));
      QVERIFY2(out.contains(QStringLiteral("rollback 1")), qPrintable(out.join(QLatin1Char('\n'))));
      QStringList theirs;
      for (const QString& line : out)
        if (line.startsWith(QStringLiteral("replay round "))) theirs << line.mid(7);
      QCOMPARE(theirs, mine);
    }
    // Both players' keys are in it.
    QVERIFY(CountChanges(*read.Replay, record::TBoardField::Direct1) >= 1);
    QVERIFY(CountDirect2(*read.Replay) >= 1);
  }

  // The joiner window of aRollbackMatchBetweenTwoWindowsEndsAlike, in a process of its own
  // (VORTELLE_TEST_JOIN: the host's port, VORTELLE_TEST_TAKE: the rider): joins, presses keys,
  // and prints whether the match played with rollback and the round lines of its replay.
  void joinerWindowOfATwoWindowMatch() {
    const int port = qEnvironmentVariableIntValue("VORTELLE_TEST_JOIN");
    if (port == 0) QSKIP("run by aRollbackMatchBetweenTwoWindowsEndsAlike");
    const int take = qEnvironmentVariableIntValue("VORTELLE_TEST_TAKE");
    int presses = 0;
    Every keys(330, [&] {
      if (take != 5 && NetPlayWindow != nullptr && NetPlayWindow->Playing())
        PostKey(NetPlayWindow, TurnKey(presses++));
    });
    Join(quint16(port), take);
    QTRY_VERIFY2_WITH_TIMEOUT(NetworkForm->Joined() == nullptr, qPrintable(NetworkForm->JoinStatusLbl->text()),
                              80000);
    for (const QString& e : errors_) std::printf("error: %s\n", qPrintable(e));
    QVERIFY(errors_.isEmpty());
    QCOMPARE(NetworkForm->JoinStatusLbl->text(), QStringLiteral("The match is over."));
    const net::TRollbackCounters& c = NetPlayWindow->Counters();
    std::printf("rollback %d\ncorrections %llu, points played again %llu, deepest %u\n",
                NetPlayWindow->Rollback() ? 1 : 0, (unsigned long long)c.Corrections,
                (unsigned long long)c.Replayed, c.Deepest);
    QString err;
    const QStringList rounds = ReplayRounds(OnlyReplayFile(), &err);
    QCOMPARE(err, QString());
    for (const QString& line : rounds) std::printf("replay %s\n", qPrintable(line));
    std::fflush(stdout);
  }

  // What a rollback host window keeps out of its match: a resize of the play window (the arena
  // keeps its size until the match ends, and says so) and a spectator who comes once the match
  // plays (refused, with the reason). The match itself plays on alike on both machines.
  void aRollbackHostKeepsItsArenaAndRefusesLateComers() {
    const quint16 port = HostTwoRiders(2, true);
    QVERIFY(port != 0);
    OptionForm->SpeedRatioEdit->SetValue(500);
    Sim joiner(dir_->path(), QStringLiteral("joiner"));
    Sim late(dir_->path(), QStringLiteral("late"));
    QSize start, during;
    QString line;
    SettingsForm->Host().SetMessageHook([&](const TMessagePoint& p) {
      if (p.Match == nullptr || p.Paused) return;
      if (start.isEmpty()) start = QSize(p.Match->Arena().ClientWidth(), p.Match->Arena().ClientHeight());
      if (p.Match->RoundIndex() == 0 && p.Match->Tick() == 10 && !late.Running() && during.isEmpty()) {
        PlayForm->resize(400, 300);
        late.Start(QStringLiteral("--join 127.0.0.1:%1 --watch").arg(port));
        during = QSize(-1, -1);
      }
      if (p.Match->RoundIndex() == 0 && p.Match->Tick() == 40)
        during = QSize(p.Match->Arena().ClientWidth(), p.Match->Arena().ClientHeight());
      for (const TScreenLine* l : PlayForm->findChildren<TScreenLine*>())
        if (l->isVisible() && line.isEmpty()) line = l->text();
    });
    joiner.Start(QStringLiteral("--join 127.0.0.1:%1 --take 2 --autopilot 7 --trace").arg(port));
    QTest::mouseClick(SettingsForm->GoBtn, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!joiner.Running() && !SettingsForm->MatchRunning() && !late.Running(), 60000);
    SettingsForm->Host().SetMessageHook({});
    QCOMPARE(errors_, QStringList());
    QCOMPARE(start.width(), 320);
    QCOMPARE(during, start);
    QCOMPARE(line, QStringLiteral("The arena keeps its size until the match ends (a rollback game)"));
    QTRY_COMPARE(PlayForm->Arena().ClientWidth(), PlayForm->width());  // the match over, it follows
    QCOMPARE(late.Status(), 1);
    QVERIFY2(late.Err().contains(
                 QStringLiteral("Cannot join: the match has begun, and a rollback game takes no one once it plays")),
             qPrintable(late.Err()));
    QCOMPARE(joiner.Status(), 0);
    const QStringList rounds = RoundLines(joiner.Out());
    QCOMPARE(rounds.size(), 2);
    QString err;
    QCOMPARE(ReplayRounds(OnlyReplayFile(), &err), rounds);
    QCOMPARE(err, QString());
    // This window's arena as each round ended, as its replay keeps it.
    const record::TDecodeResult read = record::ReadReplayFile(OnlyReplayFile().toStdString());
    QVERIFY(read.Replay);
    QCOMPARE(read.Replay->Rounds.size(), std::size_t(2));
    for (int i = 0; i < 2; ++i) QCOMPARE(LineHash(rounds[i]), read.Replay->Rounds[std::size_t(i)].Hash);
  }

  // --- This machine joins --------------------------------------------------------------------

  void theJoinersWindowPlaysTheHostsMatchWithItsKeys() {
    Sim host(dir_->path(), QStringLiteral("host"));
    const quint16 port = FreePort();
    StartHost(host, port,
              QStringLiteral("--players 2 --riders chcc --rounds 2 --size 200x150 --seed 3 "
                             "--speed-ratio 0 --trace --record host.vrp"));
    // Keys as the player presses them once the match plays: rider 1's keys are this
    // machine's rider's keys (rider 2 here).
    int presses = 0;
    QSize shown_arena;
    std::uint8_t riders = 0;
    Every keys(40, [&] {
      if (NetPlayWindow == nullptr || !NetPlayWindow->Playing()) return;
      shown_arena = QSize(NetPlayWindow->Arena().ClientWidth(), NetPlayWindow->Arena().ClientHeight());
      riders = NetPlayWindow->Riders();
      if (presses < 2) PostKey(NetPlayWindow, presses++ == 0 ? Qt::Key_I : Qt::Key_J);
    });
    Join(port, 2);
    QVERIFY2(NetworkForm->JoinStatusLbl->text().startsWith(QStringLiteral("Joined the game at 127.0.0.1:")),
             qPrintable(NetworkForm->JoinStatusLbl->text()));
    QTRY_VERIFY_WITH_TIMEOUT(!host.Running(), 40000);
    QTRY_COMPARE_WITH_TIMEOUT(NetworkForm->JoinStatusLbl->text(), QStringLiteral("The match is over."), 10000);

    QCOMPARE(errors_, QStringList());
    QCOMPARE(host.Status(), 0);
    QCOMPARE(presses, 2);
    QCOMPARE(shown_arena, QSize(200, 150));
    QCOMPARE(riders, std::uint8_t(0b10));
    QVERIFY(NetworkForm->Joined() == nullptr);
    QCOMPARE(NetPlayWindow->windowTitle(), QStringLiteral("Vortelle network game (over)"));

    const QStringList rounds = RoundLines(host.Out());
    QCOMPARE(rounds.size(), 2);
    const QString mine = OnlyReplayFile();
    QVERIFY(!mine.isEmpty());
    QString err;
    QCOMPARE(ReplayRounds(mine, &err), rounds);
    QCOMPARE(err, QString());
    QCOMPARE(ReplayRounds(dir_->filePath(QStringLiteral("host.vrp")), &err), rounds);
    QCOMPARE(err, QString());
    // The keys reached the host as rider 2's: its record holds them.
    const record::TDecodeResult read = record::ReadReplayFile(dir_->filePath(QStringLiteral("host.vrp")).toStdString());
    QVERIFY(read.Replay);
    QVERIFY(CountDirect2(*read.Replay) >= 1);
  }

  // One loop at a time: while this machine is in a game it joined, Go! starts no match of its
  // own and no replay plays; in a match of its own, it joins no game.
  void aJoinedGameAndAnotherMatchNeverNest() {
    const QString replay = OldReplay();
    QVERIFY(!replay.isEmpty());

    Sim host(dir_->path(), QStringLiteral("host"));
    const quint16 port = FreePort();
    StartHost(host, port,
              QStringLiteral("--players 2 --riders chcc --rounds 1 --size 200x150 --seed 3 --speed-ratio 0 --trace"));
    SettingsForm->RoundsEdit->SetValue(1);
    int local_points = 0;
    bool tried = false;
    SettingsForm->Host().SetMessageHook([&](const TMessagePoint&) { ++local_points; });
    Every other(40, [&] {
      if (!tried && NetPlayWindow != nullptr && NetPlayWindow->Playing()) {
        tried = true;
        QTest::mouseClick(SettingsForm->GoBtn, Qt::LeftButton);
        MainForm->Replays1->trigger();
        ReplaysForm->PlayFile(replay);
      }
    });
    Join(port, 2);
    // Joined, the host not yet started: Go! starts nothing here either.
    QTest::mouseClick(SettingsForm->GoBtn, Qt::LeftButton);
    QCOMPARE(local_points, 0);
    QTRY_VERIFY_WITH_TIMEOUT(!host.Running() && NetworkForm->Joined() == nullptr, 40000);
    QVERIFY(tried);
    QCOMPARE(local_points, 0);
    QVERIFY(ReplayWindow == nullptr || !ReplayWindow->isVisible());
    QCOMPARE(errors_, QStringList{QStringLiteral("A replay can be played once the match has ended.")});
    QCOMPARE(host.Status(), 0);
    QCOMPARE(RoundLines(host.Out()).size(), 1);
    QVERIFY(host.Out().filter(QStringLiteral("left: ")).isEmpty());  // nothing held this machine up

    // The other way round: a match of this machine's own runs; Join is refused.
    Sim second(dir_->path(), QStringLiteral("second"));
    const quint16 port2 = FreePort();
    StartHost(second, port2, QStringLiteral("--players 2 --riders chcc --rounds 1 --size 120x90 --seed 8"));
    SettingsForm->Host().SetMessageHook([&](const TMessagePoint& p) {
      if (p.Match != nullptr && p.Match->Tick() == 3 && NetworkForm->Joined() == nullptr &&
          NetworkForm->JoinStatusLbl->text() == QStringLiteral("The match is over.")) {
        Join(port2, 2);
        PostKey(PlayForm, Qt::Key_Escape);
      }
    });
    QTest::mouseClick(SettingsForm->GoBtn, Qt::LeftButton);
    SettingsForm->Host().SetMessageHook({});
    QCOMPARE(NetworkForm->JoinStatusLbl->text(),
             QStringLiteral("A network game can be joined once the match has ended."));
    QVERIFY(NetworkForm->Joined() == nullptr);
  }

  // What ends a joiner's match early, as the window shows it.
  void theHostGoneIsTold() {
    Sim host(dir_->path(), QStringLiteral("host"));
    const quint16 port = FreePort();
    StartHost(host, port, QStringLiteral("--players 2 --riders chcc --rounds 50 --size 400x300 --seed 4"));
    bool killed = false;
    Every killer(40, [&] {
      if (!killed && host.Err().contains(QStringLiteral("input delay")) && NetPlayWindow != nullptr &&
          NetPlayWindow->Playing()) {
        killed = true;
        host.Kill();
      }
    });
    Join(port, 2);
    QTRY_VERIFY_WITH_TIMEOUT(killed && NetworkForm->Joined() == nullptr, 20000);
    QCOMPARE(NetworkForm->JoinStatusLbl->text(), QStringLiteral("The host left the match"));
    QCOMPARE(errors_, QStringList{QStringLiteral("The host left the match")});
    // The window stays, with the match's last picture; the Network window can join again.
    QVERIFY(NetPlayWindow != nullptr && NetPlayWindow->isVisible());
    QVERIFY(!NetPlayWindow->Playing());
    QCOMPARE(NetworkForm->JoinBtn->text(), QStringLiteral("&Join"));
    QVERIFY(NetworkForm->HostBtn->isEnabled());
  }

  void escLeavesAndTheHostFinishes() {
    Sim host(dir_->path(), QStringLiteral("host"));
    const quint16 port = FreePort();
    StartHost(host, port,
              QStringLiteral("--players 2 --riders chcc --rounds 2 --size 200x150 --seed 5 --speed-ratio 0 --trace"));
    bool pressed = false;
    Every esc(40, [&] {
      if (!pressed && NetPlayWindow != nullptr && NetPlayWindow->Playing()) {
        pressed = true;
        PostKey(NetPlayWindow, Qt::Key_Escape);
      }
    });
    Join(port, 2);
    QTRY_VERIFY_WITH_TIMEOUT(pressed && NetworkForm->Joined() == nullptr, 20000);
    QCOMPARE(errors_, QStringList());
    QCOMPARE(NetworkForm->JoinStatusLbl->text(), QStringLiteral("You left the match."));
    QTRY_VERIFY_WITH_TIMEOUT(!host.Running(), 30000);
    QCOMPARE(host.Status(), 0);
    const QStringList out = host.Out();
    const auto left = std::find_if(out.begin(), out.end(),
                                   [](const QString& l) { return l.startsWith(QStringLiteral("left: ")); });
    QVERIFY2(left != out.end(), qPrintable(out.join(QLatin1Char('\n'))));
    QVERIFY2(left->startsWith(QStringLiteral("left: riders 2 round ")), qPrintable(*left));
    QCOMPARE(RoundLines(out).size(), 2);  // the computer rode rider 2 to the end
  }

  void escLeavesWithinATickOfAnyPace() {
    // The host asks for ticks of 20 s (Speed 60): Esc in the middle of the first one leaves at
    // once, not at its end.
    Sim host(dir_->path(), QStringLiteral("host"));
    const quint16 port = FreePort();
    StartHost(host, port,
              QStringLiteral("--players 2 --riders chcc --rounds 1 --size 200x150 --seed 5 --speed 60 "
                             "--speed-ratio 1200000 --trace"));
    QElapsedTimer playing, since_esc;
    Every esc(40, [&] {
      if (since_esc.isValid() || NetPlayWindow == nullptr || !NetPlayWindow->Playing()) return;
      if (!playing.isValid()) playing.start();
      // After the round's banner (2 s): the first tick's wait has begun.
      if (playing.elapsed() < 3000) return;
      since_esc.start();
      PostKey(NetPlayWindow, Qt::Key_Escape);
    });
    Join(port, 2);
    QTRY_VERIFY_WITH_TIMEOUT(since_esc.isValid() && NetworkForm->Joined() == nullptr, 20000);
    // Within a slice of the wait; the bound leaves room for a busy machine.
    QVERIFY2(since_esc.elapsed() < 1500, qPrintable(QString::number(since_esc.elapsed())));
    QCOMPARE(errors_, QStringList());
    QCOMPARE(NetworkForm->JoinStatusLbl->text(), QStringLiteral("You left the match."));
    QTRY_VERIFY_WITH_TIMEOUT(!host.Running(), 30000);
    QCOMPARE(host.Status(), 0);
  }

  void whatStopsAJoinIsShown_data() {
    QTest::addColumn<QString>("address");  // %1: the port of a host of this version
    QTest::addColumn<QByteArray>("version");  // this machine pretends to be
    QTest::addColumn<QString>("status");      // what the join status starts with
    QTest::newRow("other version") << QStringLiteral("127.0.0.1:%1") << QByteArray("0.0-elsewhere")
                                   << QStringLiteral("Cannot join: a different version of Vortelle");
    QTest::newRow("bad port") << QStringLiteral("127.0.0.1:70000") << QByteArray()
                              << QStringLiteral("\"70000\" is not a port");
    QTest::newRow("no address") << QStringLiteral("  ") << QByteArray()
                                << QStringLiteral("Type the address of the machine that hosts the game");
  }
  void whatStopsAJoinIsShown() {
    QFETCH(QString, address);
    QFETCH(QByteArray, version);
    QFETCH(QString, status);
    Sim host(dir_->path(), QStringLiteral("host"));
    const quint16 port = FreePort();
    const bool to_host = address.contains(QStringLiteral("%1"));
    if (to_host) StartHost(host, port, QStringLiteral("--players 2 --riders chcc --rounds 1 --size 120x90 --seed 8"));
    if (!version.isEmpty()) qputenv("VORTELLE_NET_PRETEND_VERSION", version);
    NetworkForm->AddressEdit->setText(to_host ? address.arg(port) : address);
    NetworkForm->TakeBox->setCurrentIndex(2);
    QTest::mouseClick(NetworkForm->JoinBtn, Qt::LeftButton);
    QTRY_VERIFY2_WITH_TIMEOUT(NetworkForm->JoinStatusLbl->text().startsWith(status),
                              qPrintable(NetworkForm->JoinStatusLbl->text()), 10000);
    QVERIFY(NetworkForm->Joined() == nullptr);
    QVERIFY(NetPlayWindow == nullptr || !NetPlayWindow->isVisible());
    if (to_host) QVERIFY(host.Running());  // it still waits for rider 2
  }

  // --- Small parts ---------------------------------------------------------------------------

  void joinAddresses_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("host");  // or the error
    QTest::addColumn<int>("port");
    auto row = [](const char* name, const char* text, bool ok, const char* host_or_error, int port) {
      QTest::newRow(name) << QString::fromUtf8(text) << ok << QString::fromUtf8(host_or_error) << port;
    };
    row("address", "192.168.1.20", true, "192.168.1.20", 7491);
    row("name and port", "  game-box.lan:8000 ", true, "game-box.lan", 8000);
    row("highest port", "h:65535", true, "h", 65535);
    row("port 0", "h:0", false, "\"0\" is not a port", 0);
    row("port too high", "h:65536", false, "\"65536\" is not a port", 0);
    row("port missing", "h:", false, "\"\" is not a port", 0);
    row("port not a number", "h:80x", false, "\"80x\" is not a port", 0);
    row("empty", "", false, "Type the address of the machine that hosts the game", 0);
    row("port only", ":7000", false, "Type the address of the machine that hosts the game", 0);
    row("two colons", "h:1:2", false, "\"h:1\" is not an address", 0);
    row("space", "my host", false, "\"my host\" is not an address", 0);
    row("shell", "h;rm", false, "\"h;rm\" is not an address", 0);
    row("not ascii", "höst", false, "\"höst\" is not an address", 0);
  }
  void joinAddresses() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, host);
    QFETCH(int, port);
    QString got_host, error;
    quint16 got_port = 0;
    QCOMPARE(ParseJoinAddress(text, 7491, got_host, got_port, error), ok);
    if (ok) {
      QCOMPARE(got_host, host);
      QCOMPARE(int(got_port), port);
      QCOMPARE(error, QString());
    } else {
      QCOMPARE(error, host);
    }
  }

  // "Remote" is offered only while this machine hosts; withdrawn, a remote rider is human again.
  void remoteIsOfferedWhileHosting() {
    const QStringList classic{QStringLiteral("Human"), QStringLiteral("Computer")};
    for (TComboBox* kind : OptionForm->PlayerCBox) QCOMPARE(kind->Items(), classic);
    QCOMPARE(OptionForm->RemoteRiders(), std::uint8_t(0));
    // Typed in, the word makes no rider remote.
    OptionForm->PlayerCBox[0]->SetText(QStringLiteral("Remote"));
    QCOMPARE(OptionForm->RemoteRiders(), std::uint8_t(0));

    Choose(OptionForm->PlayerCBox[0], QStringLiteral("Human"));

    QVERIFY(Host() != 0);
    for (TComboBox* kind : OptionForm->PlayerCBox)
      QCOMPARE(kind->Items(), classic + QStringList{QStringLiteral("Remote")});
    QCOMPARE(OptionForm->RemoteRiders(), std::uint8_t(0));
    Choose(OptionForm->PlayerCBox[1], QStringLiteral("Remote"));
    Choose(OptionForm->PlayerCBox[3], QStringLiteral("Remote"));
    Choose(OptionForm->PlayerCBox[2], QStringLiteral("Computer"));
    QCOMPARE(OptionForm->RemoteRiders(), std::uint8_t(0b1010));
    QCOMPARE(RemoteRidersInPlay(2, OptionForm->RemoteRiders()), std::uint8_t(0b0010));
    QCOMPARE(RemoteRidersInPlay(4, OptionForm->RemoteRiders()), std::uint8_t(0b1010));
    SettingsForm->PlayersEdit->SetValue(4);
    QTRY_VERIFY2(NetworkForm->HostStatusLbl->text().contains(QStringLiteral("Waiting for riders 2,4")),
                 qPrintable(NetworkForm->HostStatusLbl->text()));

    QTest::mouseClick(NetworkForm->HostBtn, Qt::LeftButton);  // stops hosting
    QVERIFY(NetworkForm->Hosting() == nullptr);
    for (TComboBox* kind : OptionForm->PlayerCBox) QCOMPARE(kind->Items(), classic);
    QCOMPARE(OptionForm->RemoteRiders(), std::uint8_t(0));
    QCOMPARE(OptionForm->PlayerCBox[1]->Text(), QStringLiteral("Human"));
    QCOMPARE(OptionForm->PlayerCBox[3]->Text(), QStringLiteral("Human"));
    QCOMPARE(OptionForm->PlayerCBox[2]->Text(), QStringLiteral("Computer"));
    QVERIFY(!OptionForm->DifficultCBox[1]->isEnabled());
    const TMatchSettings s = SettingsForm->ReadMatchSettings();
    QCOMPARE(s.KindText[1], std::string("Human"));
    QCOMPARE(s.KindText[3], std::string("Human"));
  }
};

VORTELLE_GUI_TEST_MAIN(NetGuiTest)
#include "net_gui_test.moc"
