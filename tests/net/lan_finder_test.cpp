// Finding games on the local network: a host's port answers a search, the finder reads the
// answer, and anything else that reaches the finder is dropped. 127.0.0.1 only.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUdpSocket>
#include <atomic>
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
  ASSERT_TRUE(ParseAnnouncement(AnnouncementText("2.5", "1,4", 4, true).toUtf8(), back));
  EXPECT_EQ(back.Version, "2.5");
  EXPECT_EQ(back.Remote, "1,4");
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
  host->Announce(AnnouncementText("9.9-test", "2", 2, false).toStdString());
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

}  // namespace
}  // namespace vortelle
