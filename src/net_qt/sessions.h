#pragma once
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>

#include "net/links.h"
#include "net_enet/enet_transport.h"

namespace vortelle {

// The version this machine says it is when it hosts or joins.
std::string NetVersion();

// "host", "host:port": where to join; the port is default_port when the text names none. False
// with the reason for anything else.
bool ParseJoinAddress(const QString& text, quint16 default_port, QString& host, quint16& port,
                      QString& error);

// Both sides of a network game between matches, on the Qt event loop: the transport is serviced
// whenever its socket has something and at least every few milliseconds (ENet's resends and
// pings need it). While a match runs, the match's waits service it instead.
class TNetSession : public QObject {
  Q_OBJECT
 public:
  ~TNetSession() override;
  net::TEnetTransport& Transport() { return *transport_; }
  // While a match runs the session leaves the transport to it.
  void SetInMatch(bool in_match);

 signals:
  void Changed();

 protected:
  explicit TNetSession(std::unique_ptr<net::TEnetTransport> transport);
  virtual void Service() = 0;

  std::unique_ptr<net::TEnetTransport> transport_;

 private:
  void Tick();
  QSocketNotifier notifier_;
  QTimer timer_;
  bool in_match_ = false;
};

// The host's side: listens on one port, answers game searches there, takes the machines that
// join until Go! and gives them the riders the Options window makes remote.
class THostSession : public TNetSession {
  Q_OBJECT
 public:
  // What the host offers now: the remote riders (bit r = rider r + 1) and the players.
  struct TOffer {
    std::uint8_t Remote = 0;
    int Players = 0;
  };
  using TOfferFn = std::function<TOffer()>;

  // Listens on address:port; null with the reason.
  static std::unique_ptr<THostSession> Start(const std::string& address, quint16 port,
                                             TOfferFn offer, QString& error);
  quint16 Port() const { return port_; }
  net::THostLink& Link() { return *link_; }
  // Lines about machines taken and refused, newest last.
  const QStringList& Log() const { return log_; }
  // Every remote rider has a machine (as of the last service).
  bool Ready() const { return ready_; }
  // Services now and tells whether every remote rider has a machine.
  bool ReadyNow() {
    Service();
    return ready_;
  }
  // Reads the offer again now (before Go!).
  void Refresh();
  // After a match: a fresh link for the next one (the last one's machines are gone).
  void NextMatch();
  // What a game search is told: the offer, and whether the match is on.
  void Announce(bool started);

 protected:
  void Service() override;

 private:
  THostSession(std::unique_ptr<net::TEnetTransport> transport, TOfferFn offer);

  TOfferFn offer_;
  quint16 port_ = 0;
  std::unique_ptr<net::THostLink> link_;
  QStringList log_;
  TOffer last_{0xFF, -1};
  std::size_t machines_seen_ = 0;
  bool ready_ = false;
};

// A joining machine's side: connected to one host, it has asked to take part and waits for the
// host's answer; Answered is emitted once, when it comes.
class TJoinSession : public TNetSession {
  Q_OBJECT
 public:
  // Connects (waiting up to timeout_ms) and asks; null with the reason.
  static std::unique_ptr<TJoinSession> Connect(const std::string& host, quint16 port,
                                               const net::THello& hello, int timeout_ms,
                                               QString& error);
  net::TJoinLink& Link() { return *link_; }
  bool HasAnswer() const { return answered_; }
  QString Where() const { return where_; }

 signals:
  void Answered();

 protected:
  void Service() override;

 private:
  explicit TJoinSession(std::unique_ptr<net::TEnetTransport> transport);

  std::unique_ptr<net::TJoinLink> link_;
  bool answered_ = false;
  QString where_;
};

}  // namespace vortelle
