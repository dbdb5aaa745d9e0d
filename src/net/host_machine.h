#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace vortelle::net {

// The longest input delay the host sets, in message points; an honest machine's inputs reach no
// further than twice that past the point the host is at.
inline constexpr std::uint32_t kMaxDelay = 30;

// Where a machine is in its life on the host. It only moves on: Connected, Accepted, Welcomed,
// Playing, and from any of them to one of the two ends.
enum class TLife : std::uint8_t {
  Connected,  // came, has not said who it is
  Accepted,   // takes part (a player or a spectator) and waits for the match
  Welcomed,   // has the match, has sent no inputs yet
  Playing,    // has sent inputs
  Dropped,    // went without taking part (refused, silent, hung up): its slot may serve again
  Gone,       // went after taking part: its slot stays its own, since inputs name it
};

// One machine as the host knows it. Watch is its role, not a stage: a spectator goes through
// the same life but never plays.
struct THostMachine {
  int Peer = -1;
  TLife Life = TLife::Connected;
  bool Watch = false;
  std::uint8_t Riders = 0;
  std::uint32_t Coverage = 0;  // its inputs are in for every point up to here
  std::int64_t Connected = 0;  // when it came, for its hello
  std::int64_t WelcomedAt = 0;
  std::size_t Archived = 0;  // bundles of the match so far it has been sent
  std::int64_t LastHeard = 0;
  std::int64_t PingSent = -1;
  int RttMs = -1;
  std::string Refused;  // why it was turned away

  bool Here() const { return Life != TLife::Dropped && Life != TLife::Gone; }
  bool AwaitsHello() const { return Life == TLife::Connected; }
  // A player or a spectator that is still here.
  bool TakesPart() const {
    return Life == TLife::Accepted || Life == TLife::Welcomed || Life == TLife::Playing;
  }
  bool HasMatch() const { return Life == TLife::Welcomed || Life == TLife::Playing; }
  // Bundles, beats and the stop go to those that have the match.
  bool CanBeSentBundles() const { return HasMatch(); }
  // A player with the match: the host waits for its inputs.
  bool CountsForProgress() const { return HasMatch() && !Watch; }
  bool HasPlayed() const { return Life == TLife::Playing; }
  // Still here or not, it was accepted once (the log tells of it as joined).
  bool TookPart() const { return Life != TLife::Connected && Life != TLife::Dropped; }
  bool SlotFree() const { return Life == TLife::Dropped; }

  // The steps; each is taken only from the stage before it, so a late or repeated one is a no-op.
  void Accept(bool watch) {
    if (Life != TLife::Connected) return;
    Life = TLife::Accepted;
    Watch = watch;
  }
  void Welcome() {
    if (Life == TLife::Accepted) Life = TLife::Welcomed;
  }
  void Play() {
    if (Life == TLife::Welcomed) Life = TLife::Playing;
  }
  void Leave() {
    if (Here()) Life = TookPart() ? TLife::Gone : TLife::Dropped;
  }
};

}  // namespace vortelle::net
