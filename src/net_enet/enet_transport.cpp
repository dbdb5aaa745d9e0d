#include "net_enet/enet_transport.h"

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "net/lobby.h"
#include "net/messages.h"

namespace vortelle::net {

std::string AnnouncementText(const std::string& version, std::uint8_t remote, int players, bool started) {
  return "version=" + version + ";remote=" + RiderList(remote) + ";players=" + std::to_string(players) +
         ";started=" + (started ? "1" : "0");
}

namespace {

constexpr std::size_t kMaxPeers = 4 + kMaxSpectators + 4;
// What one peer's packets may hold on the host while they wait to be read or to be whole.
constexpr std::size_t kMaxWaitingPerPeer = 4 * kMaxMessageBytes;
// A datagram this process sends itself to have a held-back datagram handled now.
constexpr char kMarker[8] = {'V', 'T', 'I', 'M', 'P', 'A', 'I', 'R'};
constexpr std::size_t kMarkerBytes = sizeof kMarker + 4;

std::int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Whether a datagram carries a fragment of a packet longer than limit. ENet sets aside a
// fragmented packet's whole length when its first fragment comes, and its own limit on packet
// length holds for sending as well as receiving, so the host's limit is kept here. Anything
// this does not follow is left to ENet, which checks it again.
bool CarriesLongerPacket(const std::uint8_t* data, std::size_t n, bool checksum, std::size_t limit) {
  if (n < 2) return false;
  const unsigned peer_id = unsigned(data[0]) << 8 | data[1];
  if ((peer_id & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) != 0) return false;  // ENet drops these: no compressor
  std::size_t at = (peer_id & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) != 0 ? 4 : 2;
  if (checksum) at += 4;
  while (at < n && n - at >= sizeof(ENetProtocolCommandHeader)) {
    const std::uint8_t kind = data[at] & ENET_PROTOCOL_COMMAND_MASK;
    if (kind >= ENET_PROTOCOL_COMMAND_COUNT) return false;
    const std::size_t size = enet_protocol_command_size(kind);
    if (size == 0 || size > n - at) return false;
    ENetProtocol c;
    std::memcpy(&c, data + at, size);
    at += size;
    std::size_t payload = 0;
    switch (kind) {
      case ENET_PROTOCOL_COMMAND_SEND_RELIABLE:
        payload = ENET_NET_TO_HOST_16(c.sendReliable.dataLength);
        break;
      case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
        payload = ENET_NET_TO_HOST_16(c.sendUnreliable.dataLength);
        break;
      case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
        payload = ENET_NET_TO_HOST_16(c.sendUnsequenced.dataLength);
        break;
      case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
      case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT:
        if (ENET_NET_TO_HOST_32(c.sendFragment.totalLength) > limit) return true;
        payload = ENET_NET_TO_HOST_16(c.sendFragment.dataLength);
        break;
      default:
        break;
    }
    if (payload > n - at) return false;
    at += payload;
  }
  return false;
}

bool InitOnce() {
  static const bool ok = enet_initialize() == 0;
  return ok;
}

struct THeld {
  std::uint32_t Id;
  std::int64_t Due;
  ENetAddress From;
  std::vector<std::uint8_t> Bytes;
  bool Sent;  // its marker is on the way
};

}  // namespace

struct TEnetTransport::TImpl {
  ENetHost* Host = nullptr;
  bool Listening = false;
  std::vector<ENetPeer*> Peers;  // by our peer number; null once gone
  std::uint64_t Sent = 0, Received = 0;
  bool Impaired = false;
  TImpairment Impairment;
  TNetRandom Random{1};
  std::vector<THeld> Held;
  std::uint32_t NextHeld = 1;
  ENetAddress Self{};
  std::string Announcement;
  // The answers given to each asking address in its current second.
  struct TAsker {
    enet_uint32 Host;
    std::int64_t Window;
    int Answers;
  };
  std::vector<TAsker> Askers;

  // A game search: each asking address is answered at most kLanAnswersPerSecond times a
  // second, so that the port cannot be made to shout at anyone, and one address asking often
  // costs the others nothing.
  bool AnswerSearch(ENetHost* host) {
    if (host->receivedDataLength != kLanQueryBytes ||
        std::memcmp(host->receivedData, kLanQuery, sizeof kLanQuery) != 0)
      return false;
    if (Announcement.empty()) return true;
    if (!Budget(host->receivedAddress.host, SteadyMs())) return true;
    std::string reply(kLanAnswer, sizeof kLanAnswer);
    reply += Announcement;
    ENetBuffer buf{reply.data(), reply.size()};
    enet_socket_send(host->socket, &host->receivedAddress, &buf, 1);
    return true;
  }

  // Counts an answer to this address; false when its second's answers are spent. The table
  // is bounded: a new address takes the place of the one whose second began longest ago.
  bool Budget(enet_uint32 from, std::int64_t now) {
    constexpr std::size_t kMaxAskers = 64;
    auto it = std::find_if(Askers.begin(), Askers.end(), [&](const TAsker& a) { return a.Host == from; });
    if (it == Askers.end()) {
      if (Askers.size() < kMaxAskers) {
        Askers.push_back(TAsker{from, now, 0});
        it = Askers.end() - 1;
      } else {
        it = std::min_element(Askers.begin(), Askers.end(),
                              [](const TAsker& a, const TAsker& b) { return a.Window < b.Window; });
        *it = TAsker{from, now, 0};
      }
    }
    if (now - it->Window >= 1000) {
      it->Window = now;
      it->Answers = 0;
    }
    return ++it->Answers <= kLanAnswersPerSecond;
  }

  ~TImpl() {
    if (Host == nullptr) return;
    // Says goodbye to whoever is still connected, briefly; a goodbye said earlier (Disconnect)
    // may still wait for what was sent before it, so it gets the same time to go out.
    for (ENetPeer* p : Peers)
      if (p != nullptr) enet_peer_disconnect_later(p, 0);
    auto any = [this] {
      for (std::size_t i = 0; i < Host->peerCount; ++i)
        if (Host->peers[i].state != ENET_PEER_STATE_DISCONNECTED) return true;
      return false;
    };
    const std::int64_t until = SteadyMs() + 300;
    ENetEvent ev;
    while (any() && SteadyMs() < until) {
      const int r = enet_host_service(Host, &ev, 10);
      if (r < 0) break;
      if (r > 0 && ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
    }
    enet_host_destroy(Host);
  }

  void Account() {
    Sent += Host->totalSentData;
    Received += Host->totalReceivedData;
    Host->totalSentData = 0;
    Host->totalReceivedData = 0;
  }

  // Sends the markers of held datagrams that are due.
  void Pump() {
    if (Self.port == 0) {
      // A joiner's socket gets its port when it first sends.
      enet_socket_get_address(Host->socket, &Self);
      enet_address_set_host_ip(&Self, "127.0.0.1");
    }
    const std::int64_t now = SteadyMs();
    for (THeld& h : Held) {
      if (h.Sent || h.Due > now) continue;
      std::uint8_t marker[kMarkerBytes];
      std::memcpy(marker, kMarker, sizeof kMarker);
      std::memcpy(marker + sizeof kMarker, &h.Id, 4);
      ENetBuffer buf{marker, sizeof marker};
      enet_socket_send(Host->socket, &Self, &buf, 1);
      h.Sent = true;
    }
  }

  int NextDueIn(int timeout_ms) const {
    const std::int64_t now = SteadyMs();
    std::int64_t wait = timeout_ms;
    for (const THeld& h : Held)
      if (!h.Sent) wait = std::min<std::int64_t>(wait, std::max<std::int64_t>(h.Due - now, 0));
    return int(wait);
  }

  // A joiner's packet longer than any message it may send: the datagram is dropped before
  // ENet sets any room aside for it, and the peer, which is no game of ours, is dropped too.
  bool TooLong(ENetHost* host) {
    if (!CarriesLongerPacket(host->receivedData, host->receivedDataLength, host->checksum != nullptr,
                             kMaxMessageBytes))
      return false;
    const unsigned id = (unsigned(host->receivedData[0]) << 8 | host->receivedData[1]) &
                        ~unsigned(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
    if (id < host->peerCount) {
      ENetPeer* p = &host->peers[id];
      if (p->state == ENET_PEER_STATE_CONNECTED && p->address.host == host->receivedAddress.host &&
          p->address.port == host->receivedAddress.port)
        enet_peer_disconnect(p, 0);
    }
    return true;
  }

  int Intercept(ENetHost* host) {
    if (AnswerSearch(host)) return 1;
    if (Listening && TooLong(host)) return 1;
    if (!Impaired) return 0;
    const std::size_t n = host->receivedDataLength;
    if (n == kMarkerBytes && host->receivedAddress.host == Self.host &&
        host->receivedAddress.port == Self.port && std::memcmp(host->receivedData, kMarker, sizeof kMarker) == 0) {
      std::uint32_t id = 0;
      std::memcpy(&id, host->receivedData + sizeof kMarker, 4);
      auto it = std::find_if(Held.begin(), Held.end(), [&](const THeld& h) { return h.Id == id; });
      if (it == Held.end()) return 1;
      // The held datagram takes the marker's place, from its real sender.
      std::memcpy(host->packetData[0], it->Bytes.data(), it->Bytes.size());
      host->receivedData = host->packetData[0];
      host->receivedDataLength = it->Bytes.size();
      host->receivedAddress = it->From;
      Held.erase(it);
      return 0;
    }
    const TImpairDecision d = Decide(Impairment, Random);
    if (d.Drop) return 1;
    auto hold = [&](int delay_ms) {
      if (n > sizeof(host->packetData[0]) || Held.size() > 4096) return;
      Held.push_back(THeld{NextHeld++, SteadyMs() + delay_ms, host->receivedAddress,
                           std::vector<std::uint8_t>(host->receivedData, host->receivedData + n), false});
    };
    if (d.Duplicate) hold(d.DuplicateDelayMs);
    if (d.DelayMs <= 0) return 0;
    hold(d.DelayMs);
    return 1;
  }
};

namespace {

std::mutex g_mu;
// The transports whose received datagrams are looked at before ENet reads them.
std::map<ENetHost*, TEnetTransport::TImpl*> g_hooked;

int ENET_CALLBACK InterceptThunk(ENetHost* host, ENetEvent*) {
  TEnetTransport::TImpl* impl = nullptr;
  {
    std::lock_guard lock(g_mu);
    auto it = g_hooked.find(host);
    if (it != g_hooked.end()) impl = it->second;
  }
  return impl != nullptr ? impl->Intercept(host) : 0;
}

void Configure(ENetHost* host) {
  host->checksum = enet_crc32;
  host->maximumPacketSize = kMaxWelcomeBytes + 1024;
}

}  // namespace

TEnetTransport::TEnetTransport(std::unique_ptr<TImpl> impl) : impl_(std::move(impl)) {}

TEnetTransport::~TEnetTransport() {
  if (impl_ && impl_->Host != nullptr) {
    std::lock_guard lock(g_mu);
    g_hooked.erase(impl_->Host);
  }
}

std::unique_ptr<TEnetTransport> TEnetTransport::Listen(const std::string& address,
                                                       std::uint16_t port, std::string& error) {
  if (!InitOnce()) {
    error = "the network library would not start";
    return nullptr;
  }
  ENetAddress addr{};
  if (enet_address_set_host_ip(&addr, address.c_str()) != 0) {
    error = "not an address: " + address;
    return nullptr;
  }
  addr.port = port;
  auto impl = std::make_unique<TImpl>();
  impl->Host = enet_host_create(&addr, kMaxPeers, 1, 0, 0);
  if (impl->Host == nullptr) {
    error = "cannot listen on " + address + ":" + std::to_string(port) + " (in use?)";
    return nullptr;
  }
  Configure(impl->Host);
  impl->Host->maximumWaitingData = kMaxWaitingPerPeer;
  impl->Host->duplicatePeers = kMaxPeersPerAddress;
  impl->Listening = true;
  {
    // Every datagram is looked at first, for searches and for packets longer than a joiner's.
    std::lock_guard lock(g_mu);
    g_hooked[impl->Host] = impl.get();
    impl->Host->intercept = InterceptThunk;
  }
  return std::unique_ptr<TEnetTransport>(new TEnetTransport(std::move(impl)));
}

std::unique_ptr<TEnetTransport> TEnetTransport::Connect(const std::string& address,
                                                        std::uint16_t port, int timeout_ms,
                                                        const TImpairment& impairment,
                                                        std::uint64_t seed, std::string& error) {
  if (!InitOnce()) {
    error = "the network library would not start";
    return nullptr;
  }
  ENetAddress addr{};
  if (enet_address_set_host(&addr, address.c_str()) != 0) {
    error = "unknown host " + address;
    return nullptr;
  }
  addr.port = port;
  auto impl = std::make_unique<TImpl>();
  impl->Host = enet_host_create(nullptr, 1, 1, 0, 0);
  if (impl->Host == nullptr) {
    error = "cannot open a socket";
    return nullptr;
  }
  Configure(impl->Host);
  std::unique_ptr<TEnetTransport> t(new TEnetTransport(std::move(impl)));
  if (impairment.Any()) t->Impair(impairment, seed);
  ENetPeer* peer = enet_host_connect(t->impl_->Host, &addr, 1, 0);
  if (peer == nullptr) {
    error = "cannot connect";
    return nullptr;
  }
  peer->data = reinterpret_cast<void*>(std::intptr_t(0));
  t->impl_->Peers.push_back(peer);
  const std::int64_t until = SteadyMs() + timeout_ms;
  while (SteadyMs() < until) {
    TNetEvent ev;
    if (!t->Poll(ev, 20)) continue;
    if (ev.Kind == TNetEventKind::Connected) return t;
    if (ev.Kind == TNetEventKind::Disconnected) break;
  }
  error = "no game at " + address + ":" + std::to_string(port);
  return nullptr;
}

void TEnetTransport::Impair(const TImpairment& impairment, std::uint64_t seed) {
  impl_->Impaired = impairment.Any();
  impl_->Impairment = impairment;
  impl_->Random = TNetRandom(seed);
  enet_socket_get_address(impl_->Host->socket, &impl_->Self);
  enet_address_set_host_ip(&impl_->Self, "127.0.0.1");
  std::lock_guard lock(g_mu);
  if (impl_->Impaired) {
    g_hooked[impl_->Host] = impl_.get();
    impl_->Host->intercept = InterceptThunk;
  }
}

void TEnetTransport::Announce(const std::string& text) {
  impl_->Announcement = text.substr(0, kMaxAnnouncement);
  std::lock_guard lock(g_mu);
  g_hooked[impl_->Host] = impl_.get();
  impl_->Host->intercept = InterceptThunk;
}

std::uint16_t TEnetTransport::Port() const {
  ENetAddress a{};
  enet_socket_get_address(impl_->Host->socket, &a);
  return a.port;
}

void TEnetTransport::Send(int peer, std::string_view bytes) {
  if (peer < 0 || std::size_t(peer) >= impl_->Peers.size() || impl_->Peers[std::size_t(peer)] == nullptr) return;
  ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
  if (p == nullptr) return;
  if (enet_peer_send(impl_->Peers[std::size_t(peer)], 0, p) != 0) enet_packet_destroy(p);
}

void TEnetTransport::Flush() {
  enet_host_flush(impl_->Host);
  impl_->Account();
}

bool TEnetTransport::Poll(TNetEvent& event, int timeout_ms) {
  const std::int64_t until = SteadyMs() + std::max(timeout_ms, 0);
  while (true) {
    if (impl_->Impaired) impl_->Pump();
    const std::int64_t left = std::max<std::int64_t>(until - SteadyMs(), 0);
    const int wait = impl_->Impaired ? impl_->NextDueIn(int(left)) : int(left);
    ENetEvent ev;
    const int r = enet_host_service(impl_->Host, &ev, enet_uint32(wait));
    impl_->Account();
    if (r > 0) {
      switch (ev.type) {
        case ENET_EVENT_TYPE_CONNECT: {
          // The joiner's one peer is number 0; the host numbers each newcomer.
          if (impl_->Listening) {
            ev.peer->data = reinterpret_cast<void*>(std::intptr_t(impl_->Peers.size()));
            impl_->Peers.push_back(ev.peer);
          }
          event.Kind = TNetEventKind::Connected;
          event.Peer = int(reinterpret_cast<std::intptr_t>(ev.peer->data));
          event.Data.clear();
          return true;
        }
        case ENET_EVENT_TYPE_DISCONNECT: {
          const int id = int(reinterpret_cast<std::intptr_t>(ev.peer->data));
          if (id >= 0 && std::size_t(id) < impl_->Peers.size() && impl_->Peers[std::size_t(id)] == ev.peer) {
            impl_->Peers[std::size_t(id)] = nullptr;
            event.Kind = TNetEventKind::Disconnected;
            event.Peer = id;
            event.Data.clear();
            return true;
          }
          break;
        }
        case ENET_EVENT_TYPE_RECEIVE: {
          const int id = int(reinterpret_cast<std::intptr_t>(ev.peer->data));
          event.Kind = TNetEventKind::Received;
          event.Peer = id;
          event.Data.assign(reinterpret_cast<const char*>(ev.packet->data), ev.packet->dataLength);
          enet_packet_destroy(ev.packet);
          return true;
        }
        default:
          break;
      }
    }
    if (r < 0) return false;
    if (SteadyMs() >= until) return false;
  }
}

void TEnetTransport::Disconnect(int peer) {
  if (peer < 0 || std::size_t(peer) >= impl_->Peers.size() || impl_->Peers[std::size_t(peer)] == nullptr) return;
  enet_peer_disconnect_later(impl_->Peers[std::size_t(peer)], 0);
  enet_host_flush(impl_->Host);
  impl_->Peers[std::size_t(peer)] = nullptr;
}

std::int64_t TEnetTransport::NowMs() { return SteadyMs(); }

std::int64_t TEnetTransport::PeerHeardMs(int peer) {
  if (peer < 0 || std::size_t(peer) >= impl_->Peers.size() || impl_->Peers[std::size_t(peer)] == nullptr) return -1;
  const ENetPeer* p = impl_->Peers[std::size_t(peer)];
  if (p->lastReceiveTime == 0) return -1;
  // ENet stamps what it receives on its own millisecond clock.
  const enet_uint32 age = enet_time_get() - p->lastReceiveTime;  // wraps like ENet's clock
  if (age > 0x7FFFFFFFu) return SteadyMs();  // stamped after we read the clock
  return SteadyMs() - std::int64_t(age);
}
int TEnetTransport::SocketHandle() const { return int(impl_->Host->socket); }

std::string TEnetTransport::PeerName(int peer) const {
  if (peer < 0 || std::size_t(peer) >= impl_->Peers.size() || impl_->Peers[std::size_t(peer)] == nullptr) return {};
  const ENetAddress& a = impl_->Peers[std::size_t(peer)]->address;
  char ip[64] = {};
  if (enet_address_get_host_ip(&a, ip, sizeof ip) != 0) return {};
  return std::string(ip) + ":" + std::to_string(a.port);
}
std::uint64_t TEnetTransport::BytesSent() const { return impl_->Sent; }
std::uint64_t TEnetTransport::BytesReceived() const { return impl_->Received; }

}  // namespace vortelle::net
