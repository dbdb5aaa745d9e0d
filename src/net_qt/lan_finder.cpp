/*
 * Sends a search datagram and turns the replies into a list of games. Search writes from a socket
 * whose port the system picks, so replies reach that same socket and readyRead drives Read. Read
 * passes what follows the answer prefix to ParseAnnouncement, then updates the entry with the same
 * address and port or adds one.
 */
#include "net_qt/lan_finder.h"

#include <QNetworkDatagram>

#include "net_enet/enet_transport.h"

namespace vortelle {

bool ParseAnnouncement(const QByteArray& text, TFoundGame& game) {
  if (text.size() > int(net::kMaxAnnouncement)) return false;
  bool have_version = false, have_players = false;
  for (const QByteArray& item : text.split(';')) {
    const qsizetype eq = item.indexOf('=');
    // Rejects an item without '=' or with an empty key, so empty text or a trailing ';' fails the
    // whole announcement.
    if (eq <= 0) return false;
    const QByteArray key = item.left(eq), value = item.mid(eq + 1);
    if (key == "version") {
      game.Version = QString::fromUtf8(value);
      have_version = !game.Version.isEmpty();
    } else if (key == "remote") {
      for (char c : value)
        if (c != ',' && (c < '1' || c > '4')) return false;
      game.Remote = QString::fromLatin1(value);
    } else if (key == "players") {
      bool ok = false;
      game.Players = value.toInt(&ok);
      // A repeated key overwrites the earlier one: "players=2;players=9" ends with have_players
      // false and is refused.
      have_players = ok && game.Players >= 1 && game.Players <= 4;
    } else if (key == "started") {
      if (value != "0" && value != "1") return false;
      game.Started = value == "1";
    }
    // Keys this version does not know are left alone: a later host may say more.
  }
  return have_version && have_players;
}

TLanFinder::TLanFinder(QObject* parent) : QObject(parent) {
  socket_.bind(QHostAddress::AnyIPv4, 0);
  connect(&socket_, &QUdpSocket::readyRead, this, &TLanFinder::Read);
}

void TLanFinder::Search(quint16 port, const QHostAddress& to) {
  const std::string query = net::LanQueryDatagram();
  socket_.writeDatagram(query.data(), qint64(query.size()), to, port);
}

void TLanFinder::Read() {
  while (socket_.hasPendingDatagrams()) {
    // One byte beyond the longest valid answer is read, so an oversized datagram, though cut off,
    // still fails the length check in ParseAnnouncement.
    const QNetworkDatagram d = socket_.receiveDatagram(int(sizeof net::kLanAnswer + net::kMaxAnnouncement + 1));
    const QByteArray bytes = d.data();
    TFoundGame game;
    game.Address = d.senderAddress();
    game.Port = quint16(d.senderPort());
    if (!bytes.startsWith(QByteArray(net::kLanAnswer, int(sizeof net::kLanAnswer))) ||
        !ParseAnnouncement(bytes.mid(int(sizeof net::kLanAnswer)), game)) {
      ++dropped_;
      continue;
    }
    bool known = false;
    for (TFoundGame& g : games_)
      if (g.Address.isEqual(game.Address, QHostAddress::TolerantConversion) && g.Port == game.Port) {
        g = game;
        known = true;
      }
    if (!known) {
      if (games_.size() >= kMaxFoundGames) {
        ++unlisted_;
        continue;
      }
      games_.push_back(game);
    }
    emit GamesChanged();
  }
}

}  // namespace vortelle
