// A joiner's play window in a game whose custom map only the host has: the picture comes with
// the host's welcome, and the joiner opens no file for it.
//
// aMapOnlyTheHostHasPlaysHere runs on loopback against a vortelle-sim host that names its map by
// a path relative to a folder of its own; this program runs in another folder, where that path
// is missing or holds another picture. playsTheGameFoundOnTheNetwork is for two_machines.sh,
// which runs this program on a machine of its own (VORTELLE_NETNS_HOST: the host's address,
// VORTELLE_NETNS_TAKE: the rider to steer): it finds the game with the Network window's search,
// joins it, and prints the round lines of the replay it kept ("replay round ...").
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "gui_net.h"
#include "platform/message.h"
#include "platform/replay_folder.h"
#include "screens/net_play.h"
#include "screens/network.h"
#include "support/sim_beside.h"

using namespace vortelle;
using namespace vortelle::testing;

namespace {

bool WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A small map picture (PNG): a frame and a block whose place depends on `variant`.
QByteArray MapPicture(int variant) {
  QImage image(48, 36, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter p(&image);
  p.setPen(Qt::white);
  p.drawRect(0, 0, 47, 35);
  p.fillRect(10 + 14 * variant, 12, 8, 10, QColor(200, 40, 40));
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

}  // namespace

class NetJoinerGuiTest : public QObject {
  Q_OBJECT

  QStringList errors_;
  QTemporaryDir replays_;
  QString first_folder_;

  // Joins the game at the address in the Network window's address box, steering `rider`, and
  // waits until the match is over.
  void JoinAndPlay(int rider, int seconds) {
    NetworkForm->TakeBox->setCurrentIndex(rider);
    QTest::mouseClick(NetworkForm->JoinBtn, Qt::LeftButton);
    QVERIFY2(NetworkForm->JoinStatusLbl->text().startsWith(QStringLiteral("Joined the game at ")),
             qPrintable(NetworkForm->JoinStatusLbl->text()));
    QTRY_VERIFY2_WITH_TIMEOUT(NetworkForm->Joined() == nullptr, qPrintable(NetworkForm->JoinStatusLbl->text()),
                              seconds * 1000);
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join(QLatin1Char('\n'))));
    QCOMPARE(NetworkForm->JoinStatusLbl->text(), QStringLiteral("The match is over."));
  }

 private slots:
  void initTestCase() {
    QVERIFY(replays_.isValid());
    first_folder_ = QDir::currentPath();
  }
  void init() {
    errors_.clear();
    SetReplayFolder(replays_.filePath(QStringLiteral("replays")));
    QDir(ReplayFolder()).removeRecursively();
    SetErrorSink([this](const QString& m) { errors_ << m; });
    QVERIFY(testing::OpenNetworkWindows());
  }
  void cleanup() {
    DestroyForms();
    SetErrorSink({});
    SetReplayFolder({});
    QDir::setCurrent(first_folder_);
    qunsetenv("VORTELLE_NET_BIND");
  }

  void aMapOnlyTheHostHasPlaysHere_data() {
    QTest::addColumn<QByteArray>("here");  // what this machine has at the host's path, if anything
    QTest::newRow("nothing at that path") << QByteArray();
    QTest::newRow("another picture at that path") << MapPicture(1);
  }
  void aMapOnlyTheHostHasPlaysHere() {
    QFETCH(QByteArray, here);
    qputenv("VORTELLE_NET_BIND", "127.0.0.1");
    QTemporaryDir host_folder, my_folder;
    QVERIFY(host_folder.isValid() && my_folder.isValid());
    QVERIFY(WriteBytes(host_folder.filePath(QStringLiteral("island.png")), MapPicture(0)));
    if (!here.isEmpty()) QVERIFY(WriteBytes(my_folder.filePath(QStringLiteral("island.png")), here));
    QVERIFY(QDir::setCurrent(my_folder.path()));

    // The host; QProcess kills it if the test ends first.
    QProcess host;
    const quint16 port = FreePort();
    host.setWorkingDirectory(host_folder.path());
    host.setStandardOutputFile(host_folder.filePath(QStringLiteral("host.out")));
    host.setStandardErrorFile(host_folder.filePath(QStringLiteral("host.err")));
    host.start(QStringLiteral(VORTELLE_SIM_BINARY),
               QStringLiteral("--host %1 --remote 2 --lockstep --players 2 --riders chcc --rounds 2 --size 200x150 "
                              "--seed 3 --speed-ratio 0 --map island.png --trace --record host.vrp")
                   .arg(port)
                   .split(QLatin1Char(' ')));
    const QString host_err = host_folder.filePath(QStringLiteral("host.err"));
    QTRY_VERIFY2_WITH_TIMEOUT(ReadText(host_err).contains(QStringLiteral("waiting for riders")),
                              qPrintable(ReadText(host_err)), 10000);

    NetworkForm->AddressEdit->setText(QStringLiteral("127.0.0.1:%1").arg(port));
    JoinAndPlay(2, 40);
    if (QTest::currentTestFailed()) return;
    QVERIFY2(host.waitForFinished(20000), "the host did not finish");
    QCOMPARE(host.exitCode(), 0);

    // The host's rounds, played here with the host's picture, and kept so in both replays.
    const QStringList rounds = RoundLines(ReadText(host_folder.filePath(QStringLiteral("host.out"))));
    QCOMPARE(rounds.size(), 2);
    const QString mine = OnlyReplayFile();
    QVERIFY(!mine.isEmpty());
    QCOMPARE(ReplayRounds(mine), rounds);
    QCOMPARE(ReplayRounds(host_folder.filePath(QStringLiteral("host.vrp"))), rounds);
  }

  void playsTheGameFoundOnTheNetwork() {
    const QString host = qEnvironmentVariable("VORTELLE_NETNS_HOST");
    if (host.isEmpty()) QSKIP("run by two_machines.sh, which names the host's address");
    const int rider = qEnvironmentVariableIntValue("VORTELLE_NETNS_TAKE");
    QVERIFY(rider >= 1 && rider <= 4);

    // The search goes out as a broadcast; asked again until the host's answer is listed (it
    // may not listen yet when the window opens).
    const QString where = QStringLiteral("%1:%2").arg(host).arg(NetworkForm->PortEdit->value());
    auto found = [&] {
      for (int i = 0; i < NetworkForm->GamesList->count(); ++i)
        if (NetworkForm->GamesList->item(i)->text().startsWith(where + QLatin1Char(' '))) return i;
      return -1;
    };
    QTimer again;
    connect(&again, &QTimer::timeout, NetworkForm->SearchBtn, [] { NetworkForm->SearchBtn->click(); });
    again.start(500);
    QTRY_VERIFY2_WITH_TIMEOUT(found() >= 0, qPrintable(where), 15000);
    again.stop();
    NetworkForm->GamesList->setCurrentRow(found());
    QCOMPARE(NetworkForm->AddressEdit->text(), where);

    JoinAndPlay(rider, 60);
    if (QTest::currentTestFailed()) return;
    const QString mine = OnlyReplayFile();
    QVERIFY(!mine.isEmpty());
    const QStringList rounds = ReplayRounds(mine);
    QVERIFY(!rounds.isEmpty());
    for (const QString& line : rounds) std::printf("replay %s\n", qPrintable(line));
    std::fflush(stdout);
  }
};

VORTELLE_GUI_TEST_MAIN(NetJoinerGuiTest)
#include "net_joiner_gui_test.moc"
