#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "net/host_machine.h"
#include "net/messages.h"
#include "net/transport.h"

namespace vortelle::net {

// "riders 1,3" for a mask.
std::string RiderList(std::uint8_t riders);

// The host's machines and their way into the match: takes the connections, answers their
// hellos (riders, spectators, versions), measures their round trips, fixes the input delay from
// them and welcomes them, and tells the log of each machine taken or refused.
class TLobby {
 public:
  // remote: riders steered from other machines (bit r = rider r + 1); welcome: the match as the
  // machines receive it (Riders and Delay are filled in per machine).
  TLobby(ITransport& transport, std::uint8_t remote, TWelcome welcome);

  std::vector<THostMachine>& Machines() { return machines_; }
  const std::vector<THostMachine>& Machines() const { return machines_; }
  // The machine of a peer that is still here, or null.
  THostMachine* Find(int peer);
  int Index(const THostMachine& m) const { return int(&m - machines_.data()); }

  // A new connection takes a slot; refused when the game is full.
  void Connect(int peer);
  // False when the hello is out of place (it said hello before).
  bool OnHello(THostMachine& m, const THello& hello);
  // A beat: the answer to the round-trip ping.
  void OnBeat(THostMachine& m);
  void Refuse(THostMachine& m, const std::string& reason);
  // m leaves (it is disconnected): before the match its riders are free again.
  void LetGo(THostMachine& m);

  using TLog = std::function<void(const std::string&)>;
  // Tells log of the machines taken or refused since it was last asked; true once every remote
  // rider has a machine whose round trip is known.
  bool Ready(const TLog& log);
  // Fixes the input delay and welcomes every machine that takes part.
  void Begin();
  bool Begun() const { return started_; }

  void SetWelcome(TWelcome welcome) { welcome_ = std::move(welcome); }
  // A machine holding a rider that is no longer remote is let go with the reason.
  void SetRemote(std::uint8_t remote);
  std::uint8_t Remote() const { return remote_; }
  std::uint8_t Missing() const { return std::uint8_t(remote_ & ~granted_); }
  std::uint32_t Delay() const { return delay_; }
  void FixDelay(std::uint32_t delay) { fixed_delay_ = delay; }

 private:
  void Welcome(THostMachine& m);

  ITransport& transport_;
  std::uint8_t remote_;
  TWelcome welcome_;
  std::vector<THostMachine> machines_;
  std::uint8_t granted_ = 0;
  bool started_ = false;
  std::uint32_t delay_ = 2;
  std::uint32_t fixed_delay_ = 0;
  std::size_t told_ = 0;  // machines the log has been told of
};

}  // namespace vortelle::net
