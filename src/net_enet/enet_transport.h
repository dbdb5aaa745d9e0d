#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "net/impair.h"
#include "net/transport.h"

namespace vortelle::net {

// The search for games on the local network and its answer, on the game's own port.
inline constexpr char kLanQuery[8] = {'V', 'T', 'L', 'A', 'N', 'Q', '1', '\0'};
inline constexpr char kLanAnswer[8] = {'V', 'T', 'L', 'A', 'N', 'A', '1', '\0'};
inline constexpr std::size_t kMaxAnnouncement = 512;

// The network play transport on ENet: one reliable, ordered channel over UDP, datagrams with
// ENet's CRC-32 so damaged ones are dropped before anyone reads them. The host listens on the
// one port it is given and nothing else; a joiner's socket only talks to its host.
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
  // What the host answers to a game search on its port (empty: no answer). The search is a
  // datagram of kLanQuery's bytes; the answer is kLanAnswer's bytes and then this text.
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
