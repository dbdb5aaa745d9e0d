// Matches played in the play window are kept as replays and play back, headless and in the
// replay window, with every round's arena hash equal to the game's.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "engine/match.h"
#include "gui_main.h"
#include "platform/message.h"
#include "platform/replay_folder.h"
#include "platform/spin_edit.h"
#include "record/arena_hash.h"
#include "record/codec.h"
#include "screens/forms.h"
#include "screens/main.h"
#include "screens/options.h"
#include "screens/play.h"
#include "screens/replay_view.h"
#include "screens/replays.h"
#include "screens/settings.h"

using namespace vortelle;

namespace {

void PostKey(QWidget* to, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, key, modifiers));
}

// The round lines of vortelle-sim --replay FILE --trace: the arena hash of each, and the status.
struct SimReplay {
  int status = -1;
  QList<std::uint64_t> hashes;
  QString err;
};
SimReplay RunSimReplay(const QString& file) {
  QProcess p;
  p.start(QStringLiteral(VORTELLE_SIM_BINARY), {QStringLiteral("--replay"), file, QStringLiteral("--trace")});
  SimReplay r;
  if (!p.waitForFinished(60000)) return r;
  r.status = p.exitCode();
  r.err = QString::fromUtf8(p.readAllStandardError());
  for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
    if (line.startsWith("round ")) r.hashes << line.mid(line.lastIndexOf(' ') + 1).toULongLong(nullptr, 16);
  return r;
}

QList<std::uint64_t> RecordedHashes(const record::TReplay& replay) {
  QList<std::uint64_t> out;
  for (const record::TRoundEnd& e : replay.Rounds) out << e.Hash;
  return out;
}

}  // namespace

class ReplayGuiTest : public QObject {
  Q_OBJECT

  QStringList errors_;
  QTemporaryDir folder_;

  // Clicks Go! and plays the match to its end; script runs at every message point.
  void Play(const std::function<void(const TMessagePoint&)>& script) {
    SettingsForm->Host().SetMessageHook(script);
    QTest::mouseClick(SettingsForm->GoBtn, Qt::LeftButton);
    SettingsForm->Host().SetMessageHook({});
  }

  static bool AtTick(const TMessagePoint& p, int round, int tick) {
    return !p.Paused && p.Match != nullptr && p.Match->RoundIndex() == round - 1 &&
           p.Match->Tick() == tick && !p.Match->RoundOver();
  }

  record::TReplay OnlyReplay(QString* path = nullptr) {
    const QStringList saved = SavedReplays(ReplayFolder());
    if (saved.size() != 1) return {};
    const QString file = QDir(ReplayFolder()).filePath(saved.first());
    if (path != nullptr) *path = file;
    record::TDecodeResult read = record::ReadReplayFile(file.toStdString());
    return read.Replay ? *read.Replay : record::TReplay{};
  }

 private slots:
  void init() {
    errors_.clear();
    QVERIFY(folder_.isValid());
    SetReplayFolder(folder_.path() + QStringLiteral("/replays"));
    QDir(ReplayFolder()).removeRecursively();
    SetErrorSink([this](const QString& m) { errors_ << m; });
    QVERIFY(testing::OpenNewGameWindows());
  }
  void cleanup() {
    DestroyForms();
    SetErrorSink({});
    SetReplayFolder({});
  }

  void aMatchIsKeptAndPlaysBackHeadlessAndInTheWindow() {
    SettingsForm->RoundsEdit->SetValue(3);
    // The clock moves on now and then, as a real one does.
    int clock_reads = 0;
    SettingsForm->Host().SetCalendar([&] { return 5000u + std::uint32_t(clock_reads++ / 40); });
    QList<std::uint64_t> game_hashes;
    int banners = 0, paused_points = 0;
    bool in_round = false;
    Play([&](const TMessagePoint& p) {
      if (p.Match == nullptr) return;
      const TMatch& m = *p.Match;
      // The banner: the hook runs before the loop's reset, so the key counts from tick 1.
      if (!p.Paused && m.Tick() == 0 && banners++ == 0) PostKey(PlayForm, Qt::Key_L);
      if (AtTick(p, 1, 8)) PostKey(PlayForm, Qt::Key_P);
      if (p.Paused && paused_points++ == 2) PostKey(PlayForm, Qt::Key_I);  // resumes, steers
      if (AtTick(p, 1, 20)) PostKey(PlayForm, Qt::Key_5, Qt::KeypadModifier);
      if (AtTick(p, 2, 10)) {
        // The window made smaller mid-round: the arena keeps what fits, the labels move.
        PlayForm->showNormal();
        PlayForm->resize(700, 520);
      }
      if (AtTick(p, 2, 14)) PostKey(PlayForm, Qt::Key_J);
      if (AtTick(p, 3, 6)) PostKey(PlayForm, Qt::Key_8, Qt::KeypadModifier);
      // The last tick's end: what the arena holds now is what the round line hashes. (The
      // banner and the reset that follow still say the round is over.)
      if (!m.RoundOver()) in_round = true;
      if (!p.Paused && m.RoundOver() && in_round) {
        game_hashes << record::ArenaHash(m.Arena());
        in_round = false;
      }
    });
    QCOMPARE(errors_, QStringList());
    QCOMPARE(game_hashes.size(), 3);
    QVERIFY(paused_points >= 3);
    const std::uint64_t game_end = record::ArenaHash(PlayForm->Arena());

    QString file;
    const record::TReplay replay = OnlyReplay(&file);
    QVERIFY(!file.isEmpty());
    QCOMPARE(RecordedHashes(replay), game_hashes);
    QCOMPARE(replay.End, record::TMatchEnd::Finished);
    QVERIFY(!replay.Resizes.empty());
    QCOMPARE(QString::fromStdString(replay.Start.LabelFont), QString::fromLatin1(kPlayLabelFontName));

    // Headless, in another process: the same arena hashes, labels drawn from the same fonts.
    const SimReplay sim = RunSimReplay(file);
    QCOMPARE(sim.err, QString());
    QCOMPARE(sim.status, 0);
    QCOMPARE(sim.hashes, game_hashes);

    // In the replay window, from the list.
    MainForm->Replays1->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(ReplaysForm));
    QCOMPARE(ReplaysForm->List->topLevelItemCount(), 1);
    const QTreeWidgetItem* row = ReplaysForm->List->topLevelItem(0);
    QCOMPARE(row->text(1), QStringLiteral("2"));
    QCOMPARE(row->text(2), QStringLiteral("3 of 3"));
    QCOMPARE(row->text(3), QStringLiteral("Blank"));
    ReplayWindow = new TReplayWindow();
    ReplayWindow->SetWaitScale(0.0);
    QTest::mouseClick(ReplaysForm->PlayBtn, Qt::LeftButton);
    QCOMPARE(errors_, QStringList());  // no divergence
    QCOMPARE(record::ArenaHash(ReplayWindow->Arena()), game_end);
    QCOMPARE(ReplayWindow->Scale(), 1.0);
    QCOMPARE(ReplayWindow->size(), QSize(700, 520));  // the size it ended at

    ReplaysForm->DeleteBtnClick();
    QVERIFY(!QFile::exists(file));
    QCOMPARE(ReplaysForm->List->topLevelItemCount(), 0);
    QVERIFY(!ReplaysForm->PlayBtn->isEnabled());
  }

  void anUnwritableFolderCostsOneMessage() {
    // A regular file where the folder would be: it can never be made.
    const QString blocker = folder_.path() + QStringLiteral("/blocker");
    QFile f(blocker);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    SetReplayFolder(blocker + QStringLiteral("/replays"));
    SettingsForm->RoundsEdit->SetValue(1);
    int ticks = 0;
    Play([&](const TMessagePoint& p) {
      if (p.Match != nullptr) ticks = p.Match->Tick();
      if (AtTick(p, 1, 3)) PostKey(PlayForm, Qt::Key_5, Qt::KeypadModifier);
    });
    QCOMPARE(ticks, 4);  // the match played to its end
    QCOMPARE(errors_.size(), 1);
    QVERIFY2(errors_[0].startsWith(QStringLiteral("No replay of this match was saved: the folder ")),
             qPrintable(errors_[0]));
    QVERIFY(PlayForm->Labels().Visible(TPlayLabel::GameOverLbl));
  }

  void everyEndIsKeptAndNamedByItsStart() {
    // Esc mid-round, then a finished match in the same second or the next.
    SettingsForm->RoundsEdit->SetValue(2);
    Play([](const TMessagePoint& p) {
      if (AtTick(p, 1, 10)) PostKey(PlayForm, Qt::Key_Escape);
    });
    Play([](const TMessagePoint& p) {
      if (AtTick(p, 1, 3) || AtTick(p, 2, 3)) PostKey(PlayForm, Qt::Key_5, Qt::KeypadModifier);
    });
    QCOMPARE(errors_, QStringList());
    const QStringList saved = SavedReplays(ReplayFolder());
    QCOMPARE(saved.size(), 2);
    const QRegularExpression name(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d(-2)?\\.vreplay$"));
    for (const QString& s : saved) QVERIFY2(name.match(s).hasMatch(), qPrintable(s));
    const record::TDecodeResult newest =
        record::ReadReplayFile(QDir(ReplayFolder()).filePath(saved[0]).toStdString());
    const record::TDecodeResult oldest =
        record::ReadReplayFile(QDir(ReplayFolder()).filePath(saved[1]).toStdString());
    QVERIFY(newest.Replay && oldest.Replay);
    QCOMPARE(newest.Replay->End, record::TMatchEnd::Finished);
    QCOMPARE(oldest.Replay->End, record::TMatchEnd::Stopped);
    QCOMPARE(oldest.Replay->RoundsPlayed(), 0);
  }

  void namesTakenGetANumberAndOnlyTheNewestAreKept() {
    QDir dir(ReplayFolder());
    QVERIFY(dir.mkpath(QStringLiteral(".")));
    const QDateTime t(QDate(2026, 3, 4), QTime(5, 6, 7));
    QCOMPARE(FreeReplayName(dir, t), QStringLiteral("2026-03-04_05-06-07.vreplay"));
    // 51 replays of the game's own, a foreign file, then one more match in the same second.
    const record::TReplay any;
    for (int i = 0; i < 51; ++i) {
      QString why;
      QVERIFY2(!SaveReplay(any, t.addSecs(i < 3 ? 0 : i), &why).isEmpty(), qPrintable(why));
    }
    QFile(dir.filePath(QStringLiteral("mine.vreplay"))).open(QIODevice::WriteOnly);
    QCOMPARE(FreeReplayName(dir, t.addSecs(3)), QStringLiteral("2026-03-04_05-06-10-2.vreplay"));
    QString why;
    QVERIFY(!SaveReplay(any, t.addSecs(100), &why).isEmpty());
    const QStringList kept = SavedReplays(dir.path());
    QCOMPARE(kept.size(), kKeptReplays);
    QCOMPARE(kept.first(), QStringLiteral("2026-03-04_05-07-47.vreplay"));
    // The oldest went first: of the three in one second, the first two.
    QCOMPARE(kept.last(), QStringLiteral("2026-03-04_05-06-07-3.vreplay"));
    QVERIFY(dir.exists(QStringLiteral("mine.vreplay")));  // not ours to delete
  }

  void theReplayWindowPausesStopsAndTellsOfADivergence() {
    SettingsForm->RoundsEdit->SetValue(2);
    Play([](const TMessagePoint& p) {
      if (AtTick(p, 1, 3) || AtTick(p, 2, 3)) PostKey(PlayForm, Qt::Key_5, Qt::KeypadModifier);
    });
    QString file;
    record::TReplay replay = OnlyReplay(&file);
    QCOMPARE(replay.RoundsPlayed(), 2);
    ReplayWindow = new TReplayWindow();
    ReplayWindow->SetWaitScale(0.0);
    MainForm->Replays1->trigger();

    // P at the first message point pauses; Esc while paused stops.
    bool paused_seen = false;
    PostKey(ReplayWindow, Qt::Key_P);
    QTimer::singleShot(100, [&] {
      paused_seen = ReplayWindow->Paused() && ReplayWindow->Playing();
      PostKey(ReplayWindow, Qt::Key_Escape);
    });
    ReplaysForm->PlayFile(file);
    QVERIFY(paused_seen);
    QCOMPARE(errors_, QStringList());
    QVERIFY(!ReplayWindow->Playing());
    QCOMPARE(ReplayWindow->windowTitle(), QStringLiteral("Vortelle replay (stopped)"));

    // A round that ends otherwise than recorded stops the playback there.
    replay.Rounds[1].Hash ^= 1;
    const QString bent = folder_.path() + QStringLiteral("/bent.vreplay");
    QCOMPARE(record::WriteReplayFile(bent.toStdString(), replay), std::string());
    ReplaysForm->PlayFile(bent);
    QCOMPARE(errors_, QStringList{QStringLiteral("Replay diverged in round 2")});

    // Not a replay at all.
    errors_.clear();
    ReplaysForm->PlayFile(blocker());
    QCOMPARE(errors_.size(), 1);
    QVERIFY2(errors_[0].startsWith(QStringLiteral("Replay file is not valid: ")), qPrintable(errors_[0]));
  }

  void aReplayWaitsForTheMatchToEnd() {
    SettingsForm->RoundsEdit->SetValue(1);
    Play([](const TMessagePoint& p) {
      if (AtTick(p, 1, 3)) PostKey(PlayForm, Qt::Key_5, Qt::KeypadModifier);
    });
    QString file;
    OnlyReplay(&file);
    QVERIFY(!file.isEmpty());
    MainForm->Replays1->trigger();
    bool played = true;
    Play([&](const TMessagePoint& p) {
      if (AtTick(p, 1, 5)) {
        ReplaysForm->PlayFile(file);  // from the list, still open beside the match
        played = ReplayWindow != nullptr;
        PostKey(PlayForm, Qt::Key_Escape);
      }
    });
    QVERIFY(!played);
    QCOMPARE(errors_, QStringList{QStringLiteral("A replay can be played once the match has ended.")});
  }

  void aReplayOfAnyPaceAnswersEscAndClosingAtOnce() {
    // A match from the simulator, its Speed Ratio then made to ask for ticks of 200 s each (20 s
    // at the wait scale below, which keeps the banner short).
    const QString file = folder_.path() + QStringLiteral("/slow.vreplay");
    QProcess p;
    p.start(QStringLiteral(VORTELLE_SIM_BINARY),
            {QStringLiteral("--players"), QStringLiteral("2"), QStringLiteral("--rounds"),
             QStringLiteral("1"), QStringLiteral("--size"), QStringLiteral("160x120"),
             QStringLiteral("--seed"), QStringLiteral("4"), QStringLiteral("--record"), file});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    record::TDecodeResult read = record::ReadReplayFile(file.toStdString());
    QVERIFY(read.Replay);
    record::TReplay replay = *read.Replay;
    replay.Start.Settings.SpeedRatio = replay.Start.Settings.Speed * 200000;
    QCOMPARE(record::WriteReplayFile(file.toStdString(), replay), std::string());
    ReplayWindow = new TReplayWindow();
    ReplayWindow->SetWaitScale(0.1);
    MainForm->Replays1->trigger();
    for (const bool close : {false, true}) {
      bool asked = false;
      // Well after the banner's 0.2 s: the first tick's wait has begun.
      QTimer::singleShot(800, [&] {
        asked = true;
        if (close)
          ReplayWindow->close();
        else
          PostKey(ReplayWindow, Qt::Key_Escape);
      });
      QElapsedTimer played;
      played.start();
      ReplaysForm->PlayFile(file);
      QVERIFY(asked);
      // Within a slice of the wait after the 0.8 s; the bound leaves room for a busy machine.
      QVERIFY2(played.elapsed() < 1800, qPrintable(QString::number(played.elapsed())));
      QCOMPARE(errors_, QStringList());
      QVERIFY(!ReplayWindow->Playing());
      QCOMPARE(ReplayWindow->windowTitle(), QStringLiteral("Vortelle replay (stopped)"));
    }
  }

  void aLargerArenaThanTheScreenIsShownScaledDown() {
    const QString file = folder_.path() + QStringLiteral("/big.vreplay");
    QProcess p;
    p.start(QStringLiteral(VORTELLE_SIM_BINARY),
            {QStringLiteral("--players"), QStringLiteral("2"), QStringLiteral("--rounds"),
             QStringLiteral("1"), QStringLiteral("--size"), QStringLiteral("3000x1600"),
             QStringLiteral("--seed"), QStringLiteral("8"), QStringLiteral("--record"), file});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    ReplayWindow = new TReplayWindow();
    ReplayWindow->SetWaitScale(0.0);
    MainForm->Replays1->trigger();
    ReplaysForm->PlayFile(file);
    QCOMPARE(errors_, QStringList());
    QCOMPARE(ReplayWindow->Arena().ClientWidth(), 3000);  // the arena keeps its size
    QVERIFY(ReplayWindow->Scale() < 1.0);
    QVERIFY(ReplayWindow->width() <= 1920 && ReplayWindow->height() <= 1080);
  }

 private:
  QString blocker() {
    const QString path = folder_.path() + QStringLiteral("/not-a-replay.vreplay");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("hello");
    return path;
  }
};

VORTELLE_GUI_TEST_MAIN(ReplayGuiTest)
#include "replay_gui_test.moc"
