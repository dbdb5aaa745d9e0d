#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "net/impair.h"
#include "net/transport.h"

namespace vortelle::net {

// The search for games on the local network and its answer, on the game's own port. The search
// is kLanQuery's bytes padded with zeros to the size of the largest answer, so that a search
// sent in someone else's name brings that someone no more bytes than it cost; a host answers
// only a search of exactly that size. (The unpadded search of earlier versions gets no answer.)
inline constexpr char kLanQuery[8] = {'V', 'T', 'L', 'A', 'N', 'Q', '1', '\0'};
inline constexpr char kLanAnswer[8] = {'V', 'T', 'L', 'A', 'N', 'A', '1', '\0'};
inline constexpr std::size_t kMaxAnnouncement = 512;
inline constexpr std::size_t kLanQueryBytes = sizeof kLanAnswer + kMaxAnnouncement;
// A host answers each asking address at most this often a second.
inline constexpr int kLanAnswersPerSecond = 20;

// The text a host answers a game search with (after kLanAnswer): its version, the riders it
// waits for, how many ride, and whether the match has begun. The finder reads it back
// (ParseAnnouncement, src/net_qt/lan_finder.h).
std::string AnnouncementText(const std::string& version, std::uint8_t remote, int players, bool started);

// The search's datagram.
inline std::string LanQueryDatagram() {
  std::string q(kLanQueryBytes, '\0');
  q.replace(0, sizeof kLanQuery, kLanQuery, sizeof kLanQuery);
  return q;
}

// A host takes at most this many connections from one address: the machines of a household
// behind one router, riders' and spectators' (the tests on one machine start up to five).
inline constexpr std::size_t kMaxPeersPerAddress = 8;

// The network play transport on ENet: one reliable, ordered channel over UDP, datagrams with
// ENet's CRC-32 so damaged ones are dropped before anyone reads them. The host listens on the
// one port it is given and nothing else; a joiner's socket only talks to its host. The host
// takes no packet larger than a joiner's largest message (a peer that sends one is dropped),
// while a joiner takes the host's Welcome with a whole map.
class TEnetTransport : public ITransport {
 public:
  ~TEnetTransport() override;

  // Listens on address:port ("0.0.0.0" for every interface). Null with the reason on failure.
  static std::unique_ptr<TEnetTransport> Listen(const std::string& address, std::uint16_t port,
                                                std::string& error);
  // Connects to a host; the host is peer 0. Null with the reason when it does not answer within
  // timeout_ms.
  static std::unique_ptr<TEnetTransport> Connect(const std::string& address, std::uint16_t port,
                                                 int timeout_ms, const TImpairment& impairment,
                                                 std::uint64_t seed, std::string& error);

  // What this machine receives is dropped, delayed, jittered and duplicated at these rates.
  void Impair(const TImpairment& impairment, std::uint64_t seed);
  // What the host answers to a game search on its port (empty: no answer). The search is
  // LanQueryDatagram(); the answer is kLanAnswer's bytes and then this text.
  void Announce(const std::string& text);
  // The port the socket is bound to.
  std::uint16_t Port() const;
  // The socket, for an event loop to watch: when it can be read, Poll has something.
  int SocketHandle() const;

  void Send(int peer, std::string_view bytes) override;
  void Flush() override;
  bool Poll(TNetEvent& event, int timeout_ms) override;
  void Disconnect(int peer) override;
  std::int64_t NowMs() override;
  std::int64_t PeerHeardMs(int peer) override;
  std::string PeerName(int peer) const override;
  std::uint64_t BytesSent() const override;
  std::uint64_t BytesReceived() const override;

  struct TImpl;

 private:
  explicit TEnetTransport(std::unique_ptr<TImpl> impl);
  std::unique_ptr<TImpl> impl_;
};

}  // namespace vortelle::net
