#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace vortelle::net {

enum class TNetEventKind { Connected, Received, Disconnected };

struct TNetEvent {
  TNetEventKind Kind = TNetEventKind::Received;
  int Peer = -1;     // the transport's number for the other machine
  std::string Data;  // Received: the datagram's payload
};

// What moves messages between machines: reliable and in order per peer (ENet's reliable channel
// on the platform side, a simulated network in tests). A joiner's transport knows one peer, the
// host; the host's knows every machine that connected.
class ITransport {
 public:
  virtual ~ITransport() = default;
  // Queues the datagram; it leaves at the next Flush or Poll at the latest.
  virtual void Send(int peer, std::string_view bytes) = 0;
  // Sends what was queued now: once per pass over the machines, not once per datagram.
  virtual void Flush() {}
  // The next event, waiting up to timeout_ms for one; false when none came.
  virtual bool Poll(TNetEvent& event, int timeout_ms) = 0;
  // Ends the connection after what was sent has gone out.
  virtual void Disconnect(int peer) = 0;
  // A steady clock in milliseconds.
  virtual std::int64_t NowMs() = 0;
  // When anything at all last came from the peer on NowMs's clock, the transport's own traffic
  // (acknowledgements, pings) included; -1 when the transport cannot tell. A machine whose
  // messages wait to be sent again is still there.
  virtual std::int64_t PeerHeardMs(int /*peer*/) { return -1; }
  // Where the peer is, for people to read ("192.168.1.5:7491"); empty when unknown.
  virtual std::string PeerName(int /*peer*/) const { return {}; }
  // Bytes this machine sent and received, datagram headers included where known.
  virtual std::uint64_t BytesSent() const = 0;
  virtual std::uint64_t BytesReceived() const = 0;
};

}  // namespace vortelle::net
