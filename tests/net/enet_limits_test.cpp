// A listening host against a client that does not play by the rules, written on raw ENet: a
// packet longer than any message a joiner sends, and more connections from one address than a
// household has machines. The host refuses them and goes on serving the others. 127.0.0.1 and
// 127.0.0.2 only.
#include <enet/enet.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/messages.h"
#include "net_enet/enet_transport.h"

namespace vortelle::net {
namespace {

// A listening transport served on a thread of its own, with what it reported kept.
class ServedHost {
 public:
  ServedHost() {
    std::string error;
    host_ = TEnetTransport::Listen("127.0.0.1", 0, error);
    EXPECT_TRUE(host_) << error;
    if (!host_) return;
    service_ = std::thread([this] {
      TNetEvent ev;
      while (!stop_)
        if (host_->Poll(ev, 5)) {
          std::lock_guard lock(mu_);
          events_.push_back(ev);
        }
    });
  }
  ~ServedHost() {
    stop_ = true;
    if (service_.joinable()) service_.join();
  }
  bool Ok() const { return host_ != nullptr; }
  std::uint16_t Port() const { return host_->Port(); }
  std::vector<TNetEvent> Events() {
    std::lock_guard lock(mu_);
    return events_;
  }
  int Count(TNetEventKind kind) {
    int n = 0;
    for (const TNetEvent& e : Events()) n += e.Kind == kind;
    return n;
  }

 private:
  std::unique_ptr<TEnetTransport> host_;
  std::thread service_;
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::vector<TNetEvent> events_;
};

// A raw ENet client on the given local address, checksummed as the game's hosts are.
struct RawClient {
  explicit RawClient(const char* from, std::size_t peers) {
    ENetAddress local{};
    enet_address_set_host_ip(&local, from);
    local.port = 0;
    host = enet_host_create(&local, peers, 1, 0, 0);
    if (host != nullptr) host->checksum = enet_crc32;
  }
  ~RawClient() {
    if (host != nullptr) enet_host_destroy(host);
  }
  ENetPeer* Connect(std::uint16_t port) {
    ENetAddress to{};
    enet_address_set_host_ip(&to, "127.0.0.1");
    to.port = port;
    return enet_host_connect(host, &to, 1, 0);
  }
  // Serves the client until done() or ms have passed; counts what it saw.
  template <class Done>
  void Serve(int ms, Done done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    ENetEvent ev;
    while (!done() && std::chrono::steady_clock::now() < until) {
      if (enet_host_service(host, &ev, 5) <= 0) continue;
      if (ev.type == ENET_EVENT_TYPE_CONNECT) ++connected;
      if (ev.type == ENET_EVENT_TYPE_DISCONNECT) ++disconnected;
      if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
    }
  }
  void Send(ENetPeer* peer, std::size_t bytes) {
    const std::string data(bytes, 'x');
    enet_peer_send(peer, 0, enet_packet_create(data.data(), data.size(), ENET_PACKET_FLAG_RELIABLE));
    enet_host_flush(host);
  }

  ENetHost* host = nullptr;
  int connected = 0;
  int disconnected = 0;
};

std::size_t LongestReceived(ServedHost& h) {
  std::size_t longest = 0;
  for (const TNetEvent& e : h.Events())
    if (e.Kind == TNetEventKind::Received) longest = std::max(longest, e.Data.size());
  return longest;
}

// A machine that plays by the rules, from its own address: it connects and is heard.
void ExpectServed(ServedHost& h, const char* from) {
  const int before = h.Count(TNetEventKind::Received);
  RawClient good(from, 1);
  ASSERT_NE(good.host, nullptr);
  ENetPeer* peer = good.Connect(h.Port());
  ASSERT_NE(peer, nullptr);
  good.Serve(5000, [&] { return good.connected == 1; });
  ASSERT_EQ(good.connected, 1) << "a machine from " << from << " could not connect";
  good.Send(peer, 100);
  good.Serve(5000, [&] { return h.Count(TNetEventKind::Received) > before; });
  EXPECT_EQ(h.Count(TNetEventKind::Received), before + 1);
}

TEST(EnetHostLimits, APacketLongerThanAnyJoinersMessageIsRefusedAndItsSenderDropped) {
  ServedHost h;
  ASSERT_TRUE(h.Ok());
  RawClient bad("127.0.0.1", 1);
  ASSERT_NE(bad.host, nullptr);
  bad.host->maximumPacketSize = 16u << 20;  // the client's own side lets it go
  ENetPeer* peer = bad.Connect(h.Port());
  ASSERT_NE(peer, nullptr);
  bad.Serve(5000, [&] { return bad.connected == 1; });
  ASSERT_EQ(bad.connected, 1);

  // The longest message there is still comes through; anything longer does not.
  bad.Send(peer, kMaxMessageBytes);
  bad.Serve(5000, [&] { return h.Count(TNetEventKind::Received) == 1; });
  ASSERT_EQ(h.Count(TNetEventKind::Received), 1);
  EXPECT_EQ(LongestReceived(h), kMaxMessageBytes);
  bad.Send(peer, kMaxMessageBytes + 1);
  bad.Send(peer, 8u << 20);
  bad.Serve(5000, [&] { return bad.disconnected == 1 && h.Count(TNetEventKind::Disconnected) == 1; });
  EXPECT_EQ(bad.disconnected, 1) << "the host kept the peer that sent a packet too long";
  EXPECT_EQ(h.Count(TNetEventKind::Disconnected), 1);
  EXPECT_EQ(LongestReceived(h), kMaxMessageBytes);

  ExpectServed(h, "127.0.0.1");
}

TEST(EnetHostLimits, OneAddressGetsOnlyAFewPlacesAndOthersStillGetIn) {
  ServedHost h;
  ASSERT_TRUE(h.Ok());
  constexpr std::size_t kTries = kMaxPeersPerAddress + 4;
  RawClient crowd("127.0.0.1", kTries);
  ASSERT_NE(crowd.host, nullptr);
  for (std::size_t i = 0; i < kTries; ++i) ASSERT_NE(crowd.Connect(h.Port()), nullptr);
  crowd.Serve(5000, [&] { return crowd.connected >= int(kMaxPeersPerAddress); });
  crowd.Serve(1000, [] { return false; });  // time for any more to get through
  EXPECT_EQ(crowd.connected, int(kMaxPeersPerAddress));
  EXPECT_EQ(h.Count(TNetEventKind::Connected), int(kMaxPeersPerAddress));

  // Another address still gets in while the crowd holds its places.
  ExpectServed(h, "127.0.0.2");
  EXPECT_EQ(h.Count(TNetEventKind::Connected), int(kMaxPeersPerAddress) + 1);
}

}  // namespace
}  // namespace vortelle::net
