#pragma once
#include <string>
#include <vector>

#include "net/transport.h"

namespace vortelle::net {

// What a machine that comes once a rollback match plays is told.
inline constexpr char kLateForRollback[] =
    "Cannot join: the match has begun, and a rollback game takes no one once it plays";

// The host's transport while a rollback match plays: the match's machines pass through as
// they are; a machine that comes once the match has begun is answered that it cannot join, and
// let go. (A rollback host keeps no archive of the agreed steps for a spectator who comes late.)
class TClosedDoor : public ITransport {
 public:
  TClosedDoor(ITransport& inner, std::vector<int> members, std::string refusal)
      : inner_(inner), members_(std::move(members)), refusal_(std::move(refusal)) {}

  void Send(int peer, std::string_view bytes) override { inner_.Send(peer, bytes); }
  void Flush() override { inner_.Flush(); }
  bool Poll(TNetEvent& event, int timeout_ms) override;
  void Disconnect(int peer) override { inner_.Disconnect(peer); }
  std::int64_t NowMs() override { return inner_.NowMs(); }
  std::int64_t PeerHeardMs(int peer) override { return inner_.PeerHeardMs(peer); }
  std::string PeerName(int peer) const override { return inner_.PeerName(peer); }
  std::uint64_t BytesSent() const override { return inner_.BytesSent(); }
  std::uint64_t BytesReceived() const override { return inner_.BytesReceived(); }

 private:
  bool Member(int peer) const;

  ITransport& inner_;
  std::vector<int> members_;
  std::string refusal_;
};

}  // namespace vortelle::net
