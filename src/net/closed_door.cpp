#include "net/closed_door.h"

#include <algorithm>

#include "net/messages.h"

namespace vortelle::net {

bool TClosedDoor::Member(int peer) const {
  return std::find(members_.begin(), members_.end(), peer) != members_.end();
}

bool TClosedDoor::Poll(TNetEvent& event, int timeout_ms) {
  for (int wait = timeout_ms; inner_.Poll(event, wait); wait = 0) {
    if (Member(event.Peer)) {
      // A number that went away may come back as another machine's.
      if (event.Kind == TNetEventKind::Disconnected) std::erase(members_, event.Peer);
      return true;
    }
    // A newcomer says hello first; whatever else it sends is not for this match.
    if (event.Kind != TNetEventKind::Received) continue;
    const TDecoded d = Decode(event.Data);
    if (d.Message && std::holds_alternative<THello>(*d.Message)) {
      inner_.Send(event.Peer, Encode(TRefuse{refusal_}));
      inner_.Disconnect(event.Peer);
    }
  }
  return false;
}

}  // namespace vortelle::net
