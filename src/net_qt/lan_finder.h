#pragma once
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QUdpSocket>
#include <QVector>

namespace vortelle {

// A game found on the local network: where it is and what its host says of it.
struct TFoundGame {
  QHostAddress Address;
  quint16 Port = 0;
  QString Version;   // the host's program version
  QString Remote;    // the riders steered from other machines, "2,3"
  int Players = 0;
  bool Started = false;
};

// Finds games on the local network: sends a search to a port (broadcast, or one address) from a
// socket of its own and collects the hosts' answers. Nothing listens on a fixed port for it: the
// answers come back to the socket that asked.
class TLanFinder : public QObject {
  Q_OBJECT
 public:
  explicit TLanFinder(QObject* parent = nullptr);

  // Asks again; the games found so far stay until Clear.
  void Search(quint16 port, const QHostAddress& to = QHostAddress::Broadcast);
  void Clear() { games_.clear(); }
  const QVector<TFoundGame>& Games() const { return games_; }
  quint16 LocalPort() const { return socket_.localPort(); }
  // Datagrams that were not a well-formed answer.
  int Dropped() const { return dropped_; }
  // The list holds this many games at most: answers from further hosts are only counted here.
  static constexpr int kMaxFoundGames = 64;
  int Unlisted() const { return unlisted_; }

 signals:
  void GamesChanged();

 private:
  void Read();

  QUdpSocket socket_;
  QVector<TFoundGame> games_;
  int dropped_ = 0;
  int unlisted_ = 0;
};

// Reads back the text a host announces (net::AnnouncementText); false for anything else.
bool ParseAnnouncement(const QByteArray& text, TFoundGame& game);

}  // namespace vortelle
