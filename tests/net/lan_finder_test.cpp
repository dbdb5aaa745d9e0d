// Finding games on the local network: a host's port answers a search, the finder reads the
// answer, and anything else that reaches the finder is dropped. 127.0.0.1 only.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <atomic>
#include <memory>
#include <vector>
#include <thread>

#include "net_enet/enet_transport.h"
#include "net_qt/lan_finder.h"

namespace vortelle {
namespace {

TEST(LanAnnouncement, WellFormedTextsAreReadAndOthersRefused) {
  const struct {
    const char* text;
    bool ok;
    const char* version;
    const char* remote;
    int players;
    bool started;
  } cases[] = {
      {"version=1.0;remote=2,3;players=3;started=0", true, "1.0", "2,3", 3, false},
      {"version=1.0;players=4;started=1;colour=blue", true, "1.0", "", 4, true},
      {"version=;players=2", false, "", "", 0, false},
      {"version=1.0;players=5", false, "", "", 0, false},
      {"version=1.0;players=two", false, "", "", 0, false},
      {"version=1.0;remote=2,9;players=2", false, "", "", 0, false},
      {"version=1.0;players=2;started=yes", false, "", "", 0, false},
      {"players=2", false, "", "", 0, false},
      {"version=1.0;players=2;junk", false, "", "", 0, false},
      {"", false, "", "", 0, false},
  };
  for (const auto& c : cases) {
    TFoundGame g;
    EXPECT_EQ(ParseAnnouncement(QByteArray(c.text), g), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(g.Version, QString(c.version));
    EXPECT_EQ(g.Remote, QString(c.remote));
    EXPECT_EQ(g.Players, c.players);
    EXPECT_EQ(g.Started, c.started);
  }
  TFoundGame too_long;
  EXPECT_FALSE(ParseAnnouncement(QByteArray(int(net::kMaxAnnouncement) + 1, 'v'), too_long));
  TFoundGame back;
  ASSERT_TRUE(ParseAnnouncement(QByteArray::fromStdString(net::AnnouncementText("2.5", 0x9, 4, true)), back));
  EXPECT_EQ(back.Version, "2.5");
  EXPECT_EQ(back.Remote, "1,4");
  EXPECT_EQ(back.Players, 4);
  EXPECT_TRUE(back.Started);
}

TEST(LanFinder, AHostsPortAnswersASearchAndStrangersAreDropped) {
  int argc = 1;
  char name[] = "lan_finder_test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);

  std::string error;
  auto host = net::TEnetTransport::Listen("127.0.0.1", 0, error);
  ASSERT_TRUE(host) << error;
  host->Announce(net::AnnouncementText("9.9-test", 0x2, 2, false));
  auto quiet = net::TEnetTransport::Listen("127.0.0.1", 0, error);  // announces nothing
  ASSERT_TRUE(quiet) << error;
  std::atomic<bool> stop{false};
  std::thread service([&] {
    net::TNetEvent ev;
    while (!stop) {
      host->Poll(ev, 5);
      quiet->Poll(ev, 5);
    }
  });

  TLanFinder finder;
  QUdpSocket stranger;
  stranger.bind(QHostAddress::LocalHost, 0);
  finder.Search(host->Port(), QHostAddress::LocalHost);
  finder.Search(quiet->Port(), QHostAddress::LocalHost);
  QElapsedTimer t;
  t.start();
  // Not an answer: a datagram of another program, and an answer without its text.
  stranger.writeDatagram(QByteArray("hello there"), QHostAddress::LocalHost, finder.LocalPort());
  stranger.writeDatagram(QByteArray(net::kLanAnswer, sizeof net::kLanAnswer), QHostAddress::LocalHost,
                         finder.LocalPort());
  while (t.elapsed() < 3000 && (finder.Games().isEmpty() || finder.Dropped() < 2))
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  stop = true;
  service.join();
  EXPECT_EQ(finder.Dropped(), 2);
  ASSERT_EQ(finder.Games().size(), 1);
  const TFoundGame& g = finder.Games().front();
  EXPECT_EQ(g.Port, host->Port());
  EXPECT_TRUE(g.Address.isEqual(QHostAddress::LocalHost, QHostAddress::TolerantConversion));
  EXPECT_EQ(g.Version, "9.9-test");
  EXPECT_EQ(g.Remote, "2");
  EXPECT_FALSE(g.Started);
}

// A host's port answered in a thread of its own.
struct AnsweringHost {
  explicit AnsweringHost(const std::string& text) {
    std::string error;
    host = net::TEnetTransport::Listen("127.0.0.1", 0, error);
    EXPECT_TRUE(host) << error;
    if (!host) return;
    host->Announce(text);
    service = std::thread([this] {
      net::TNetEvent ev;
      while (!stop) host->Poll(ev, 5);
    });
  }
  ~AnsweringHost() {
    stop = true;
    if (service.joinable()) service.join();
  }
  std::unique_ptr<net::TEnetTransport> host;
  std::thread service;
  std::atomic<bool> stop{false};
};

// The sizes of the answers that reach a socket within ms.
QList<qint64> AnswersWithin(QUdpSocket& s, int ms) {
  QList<qint64> sizes;
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms)
    if (s.waitForReadyRead(20))
      while (s.hasPendingDatagrams()) sizes << s.receiveDatagram().data().size();
  return sizes;
}

// The search is as long as the longest answer, so an answer sent to whoever the search claims
// to come from is never larger than the search; an address that asks too often is answered at
// most twenty times a second and costs the others nothing.
TEST(LanSearch, AnswersAreNoLargerThanTheSearchAndEachAddressHasItsOwnBudget) {
  int argc = 1;
  char name[] = "lan_finder_test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  // The longest announcement there may be.
  const std::string text = net::AnnouncementText("9.9", 0x2, 2, false) + ";pad=" +
                           std::string(net::kMaxAnnouncement, 'x');
  AnsweringHost h(text);
  ASSERT_TRUE(h.host);
  const QByteArray padded = QByteArray::fromStdString(net::LanQueryDatagram());
  ASSERT_EQ(padded.size(), qint64(sizeof net::kLanAnswer + net::kMaxAnnouncement));

  QUdpSocket asker, other;
  ASSERT_TRUE(asker.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
  ASSERT_TRUE(other.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
  const struct {
    const char* what;
    QByteArray query;
    int answers;
  } cases[] = {
      {"the search of earlier versions, unpadded", QByteArray(net::kLanQuery, sizeof net::kLanQuery), 0},
      {"padded one byte short", padded.left(padded.size() - 1), 0},
      {"padded one byte long", padded + '\0', 0},
      {"the padded search", padded, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    asker.writeDatagram(c.query, QHostAddress::LocalHost, h.host->Port());
    const QList<qint64> got = AnswersWithin(asker, c.answers == 0 ? 300 : 1000);
    ASSERT_EQ(got.size(), c.answers);
    for (qint64 n : got) {
      EXPECT_EQ(n, qint64(sizeof net::kLanAnswer + net::kMaxAnnouncement));
      EXPECT_LE(n, c.query.size());
    }
  }

  // One address asks fifty times at once; another asks once after it.
  for (int i = 0; i < 50; ++i) asker.writeDatagram(padded, QHostAddress::LocalHost, h.host->Port());
  other.writeDatagram(padded, QHostAddress::LocalHost, h.host->Port());
  EXPECT_EQ(AnswersWithin(other, 1000).size(), 1);
  // The asker had one answer of its second already, when its fifty came in the same second.
  const qsizetype answered = AnswersWithin(asker, 300).size();
  EXPECT_GE(answered, net::kLanAnswersPerSecond - 1);
  EXPECT_LE(answered, net::kLanAnswersPerSecond);
}

// A flood of answers from many ports fills the list only up to its cap; the rest are counted.
TEST(LanFinder, KeepsAtMostItsCapOfGames) {
  int argc = 1;
  char name[] = "lan_finder_test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  TLanFinder finder;
  const int hosts = TLanFinder::kMaxFoundGames + 6;
  std::vector<std::unique_ptr<QUdpSocket>> senders;
  const QByteArray answer = QByteArray(net::kLanAnswer, sizeof net::kLanAnswer) +
                            QByteArray::fromStdString(net::AnnouncementText("9.9", 0x2, 2, false));
  for (int i = 0; i < hosts; ++i) {
    senders.push_back(std::make_unique<QUdpSocket>());
    ASSERT_TRUE(senders.back()->bind(QHostAddress::LocalHost, 0));
  }
  // Each sender twice: a known game is brought up to date, not added again.
  for (int round = 0; round < 2; ++round)
    for (auto& s : senders) s->writeDatagram(answer, QHostAddress::LocalHost, finder.LocalPort());
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 3000 && finder.Games().size() + finder.Unlisted() < 2 * hosts - TLanFinder::kMaxFoundGames)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(finder.Games().size(), TLanFinder::kMaxFoundGames);
  EXPECT_EQ(finder.Unlisted(), 2 * (hosts - TLanFinder::kMaxFoundGames));
  EXPECT_EQ(finder.Dropped(), 0);
  finder.Clear();
  EXPECT_TRUE(finder.Games().isEmpty());
}

}  // namespace
}  // namespace vortelle
