#include "net_qt/sessions.h"

#include <cstdlib>

#include "net/impair.h"
#include "record/stream.h"

namespace vortelle {

namespace {
// ENet resends and pings only when serviced; between socket events this often is enough.
constexpr int kServiceMs = 20;

// A worse network on purpose for tests and measurements (as vortelle-sim's --net-impair):
// VORTELLE_NET_IMPAIR="delay=60,jitter=10,loss=0.02" on a machine delays what it sends. False
// with the reason when the text is not an impairment.
bool EnvImpairment(net::TImpairment& out, std::string& error) {
  const char* text = std::getenv("VORTELLE_NET_IMPAIR");
  out = net::TImpairment{};
  if (text == nullptr || *text == '\0') return true;
  std::optional<net::TImpairment> i = net::ParseImpairment(text, error);
  if (!i) {
    error = "VORTELLE_NET_IMPAIR: " + error;
    return false;
  }
  out = *i;
  return true;
}
}  // namespace

std::string NetVersion() {
  // Tests may pretend to be another version.
  const char* pretend = std::getenv("VORTELLE_NET_PRETEND_VERSION");
  return pretend != nullptr && *pretend != '\0' ? pretend : record::ProgramVersion();
}

// The port follows the last colon: "myhost:7000" gives "myhost" and 7000, while "myhost" alone
// keeps default_port. An address with further colons fails, either at the port or at the character
// check below. host and port may be overwritten even when the result is false.
bool ParseJoinAddress(const QString& text, quint16 default_port, QString& host, quint16& port,
                      QString& error) {
  const QString t = text.trimmed();
  host = t;
  port = default_port;
  const qsizetype colon = t.lastIndexOf(QLatin1Char(':'));
  if (colon >= 0) {
    bool ok = false;
    const uint p = t.mid(colon + 1).toUInt(&ok);
    if (!ok || p < 1 || p > 65535) {
      error = QStringLiteral("\"%1\" is not a port").arg(t.mid(colon + 1));
      return false;
    }
    host = t.left(colon);
    port = quint16(p);
  }
  // Reached with an empty host by empty input and by text such as ":7000".
  if (host.isEmpty()) {
    error = QStringLiteral("Type the address of the machine that hosts the game");
    return false;
  }
  // A name or an address, nothing that could be taken for something else.
  for (const QChar c : host)
    if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('.') && c != QLatin1Char('-')) {
      error = QStringLiteral("\"%1\" is not an address").arg(host);
      return false;
    }
  return true;
}

// ---- both sides ------------------------------------------------------------------------------

TNetSession::TNetSession(std::unique_ptr<net::TEnetTransport> transport)
    : transport_(std::move(transport)),
      notifier_(qintptr(transport_->SocketHandle()), QSocketNotifier::Read) {
  // The notifier takes its handle from transport_, so that member must be declared before it.
  connect(&notifier_, &QSocketNotifier::activated, this, [this] { Tick(); });
  connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
  timer_.start(kServiceMs);
}

TNetSession::~TNetSession() = default;

void TNetSession::SetInMatch(bool in_match) {
  in_match_ = in_match;
  // Tick reads nothing during a match, so an enabled notifier would keep waking the event loop for
  // the same unread data. The timer keeps running, and its ticks return at once.
  notifier_.setEnabled(!in_match);
}

void TNetSession::Tick() {
  if (in_match_) return;
  // No exception may cross the event loop; what the network sends is checked where it is read.
  try {
    // An exception ends only this pass; the next tick calls Service again.
    Service();
  } catch (const std::exception&) {
  }
}

// ---- host ------------------------------------------------------------------------------------

std::unique_ptr<THostSession> THostSession::Start(const std::string& address, quint16 port,
                                                  TOfferFn offer, QString& error) {
  std::string why;
  net::TImpairment impairment;
  if (!EnvImpairment(impairment, why)) {
    error = QString::fromStdString(why);
    return nullptr;
  }
  std::unique_ptr<net::TEnetTransport> t = net::TEnetTransport::Listen(address, port, why);
  if (!t) {
    error = QString::fromStdString(why);
    return nullptr;
  }
  if (impairment.Any()) t->Impair(impairment, std::uint64_t(port) + 1);
  std::unique_ptr<THostSession> s(new THostSession(std::move(t), std::move(offer)));
  s->port_ = s->transport_->Port();
  s->NextMatch();
  return s;
}

THostSession::THostSession(std::unique_ptr<net::TEnetTransport> transport, TOfferFn offer)
    : TNetSession(std::move(transport)), offer_(std::move(offer)) {}

void THostSession::NextMatch() {
  net::TWelcome welcome;
  welcome.Version = NetVersion();
  link_ = std::make_unique<net::THostLink>(*transport_, std::uint8_t(0), std::move(welcome));
  machines_seen_ = 0;
  ready_ = false;
  // A player count of -1 matches no real offer, so Refresh hands the new link its riders even when
  // the offer is the same as for the previous match.
  last_ = TOffer{0xFF, -1};
  Refresh();
  emit Changed();
}

void THostSession::Announce(bool started) {
  transport_->Announce(net::AnnouncementText(NetVersion(), last_.Remote, last_.Players, started));
}

void THostSession::Refresh() {
  if (link_->Begun()) return;
  const TOffer now = offer_ ? offer_() : TOffer{};
  // This runs on every pass before the match begins; without the comparison Changed would be
  // emitted at least every 20 ms or so.
  if (now.Remote == last_.Remote && now.Players == last_.Players) return;
  last_ = now;
  link_->SetRemote(now.Remote);
  Announce(false);
  emit Changed();
}

void THostSession::Service() {
  if (link_->Begun()) {
    // Between the match's end and the next: goodbyes and late hashes.
    link_->Idle();
    return;
  }
  // Comes before Poll so that the link handles this pass's messages with the current riders.
  Refresh();
  bool logged = false;
  const bool ready = link_->Poll([&](const std::string& line) {
    log_.push_back(QString::fromStdString(line));
    logged = true;
  });
  const std::size_t machines = link_->Machines().size();
  // The callback only notes that a line came, so several lines in one pass lead to a single
  // Changed here. The log keeps the newest 64 lines: at 66 the oldest two go.
  if (ready != ready_ || machines != machines_seen_ || logged) {
    while (log_.size() > 64) log_.removeFirst();
    ready_ = ready;
    machines_seen_ = machines;
    emit Changed();
  }
}

// ---- joiner ----------------------------------------------------------------------------------

std::unique_ptr<TJoinSession> TJoinSession::Connect(const std::string& host, quint16 port,
                                                    const net::THello& hello, int timeout_ms,
                                                    QString& error) {
  std::string why;
  net::TImpairment impairment;
  if (!EnvImpairment(impairment, why)) {
    error = QString::fromStdString(why);
    return nullptr;
  }
  std::unique_ptr<net::TEnetTransport> t =
      net::TEnetTransport::Connect(host, port, timeout_ms, impairment, 1, why);
  if (!t) {
    error = QString::fromStdString(why);
    return nullptr;
  }
  std::unique_ptr<TJoinSession> s(new TJoinSession(std::move(t)));
  s->where_ = QStringLiteral("%1:%2").arg(QString::fromStdString(host)).arg(port);
  s->link_->Ask(hello);
  return s;
}

// The parameter is already moved from here, so the link must be given the member transport_. Peer
// 0 is the host.
TJoinSession::TJoinSession(std::unique_ptr<net::TEnetTransport> transport)
    : TNetSession(std::move(transport)), link_(std::make_unique<net::TJoinLink>(*transport_, 0)) {}

void TJoinSession::Service() {
  if (answered_) {
    // A rollback match's steps may follow the welcome at once; they wait in the transport for
    // the rollback link, which the match makes.
    if (!link_->RollbackWelcome()) link_->Idle();
    return;
  }
  if (!link_->Answered(0)) return;
  answered_ = true;
  emit Answered();
}

}  // namespace vortelle
