#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "net/host_machine.h"
#include "net/links.h"
#include "net/messages.h"
#include "net/rollback.h"
#include "net/silence.h"
#include "net/transport.h"

namespace vortelle::net {

// The host machine's side of a rollback match, once the machines are gathered: takes every
// machine's inputs as they come, composes each point's agreed step as soon as every player
// machine's inputs for it are in (its own, the others', the stand-in pilot's for machines that
// went away, its platform's readings), sends it to all and compares the hashes.
//
// An Input covers the points after From up to Through (its promise: nothing else of that
// machine's up to there); nothing of a machine's own acts at point 0.
class TRollbackHostLink : public IRollbackLink {
 public:
  struct TMember {
    int Peer = -1;
    std::uint8_t Riders = 0;  // none: a spectator
  };
  TRollbackHostLink(ITransport& transport, std::vector<TMember> members, const TLinkLimits& limits = {});

  void Service(int timeout_ms) override;
  void Local(std::uint32_t point, const std::vector<record::TBoardChange>& changes) override;
  void Readings(std::uint32_t point, const std::vector<TAnswer>& answers) override;
  void Pilot(std::uint32_t point, const std::vector<record::TBoardChange>& changes) override;
  std::uint8_t Taken(std::uint32_t point) const override;
  const TBundle* Agreed(std::uint32_t point) override;
  void Forget(std::uint32_t point) override;
  void SendHash(const THash& hash) override;
  void Leave() override;
  const std::string& Ended() const override { return ended_; }

  // After the match: waits up to ms for the others' last hashes and goodbyes, as long as they
  // are heard from; the goodbye to the rest goes after whatever was sent to them.
  void Linger(int ms);
  const TNetCounters& Counters() const { return counters_; }

 private:
  // The machine as the lockstep host knows one (welcomed with the match, playing once it sent
  // inputs, gone), and what rollback keeps of it besides.
  struct TMachine : THostMachine {
    std::vector<TTimedChange> Pending;
    std::vector<THash> Hashes;  // waiting for the host's own
  };
  // What the host itself gave for one point.
  struct TOwnPoint {
    bool Local = false, Pilot = false, Read = false;
    std::vector<record::TBoardChange> Changes, PilotChanges;
    std::vector<TAnswer> Answers;
  };
  struct TTake {
    std::uint32_t From;
    std::uint8_t Riders;
  };
  TOwnPoint& At(std::uint32_t point);
  void Handle(TNetEvent& event);
  // When anything at all last came from m, the transport's own traffic included.
  std::int64_t Heard(const TMachine& m);
  void Depart(TMachine& m);
  void Stop(const std::string& reason);
  void Compare(TMachine& m);

  ITransport& transport_;
  TSilence silence_;
  std::vector<TMachine> machines_;
  std::deque<TOwnPoint> own_;
  std::uint32_t own_base_ = 0;   // the point of own_.front()
  TOwnPoint gone_;  // what is said of a point already forgotten, kept by none
  std::deque<TBundle> agreed_;
  std::uint32_t agreed_base_ = 0;  // the point of agreed_.front()
  std::uint32_t composed_ = 0;     // the next point to compose
  std::vector<TTake> taken_;
  std::uint8_t announced_ = 0;
  std::vector<THash> own_hashes_;
  std::string ended_;
  TNetCounters counters_;
  std::int64_t last_beat_ = 0;
  std::string encoded_;
};

// A joining machine's side of a rollback match: sends its inputs as they are made, keeps the
// host's agreed steps until they are played, sends its hashes, notices when the host is gone
// (and ends the match when a step is wanted that the host never sent).
class TRollbackJoinLink : public IRollbackLink {
 public:
  TRollbackJoinLink(ITransport& transport, int host_peer, const TLinkLimits& limits = {});

  void Service(int timeout_ms) override;
  void Local(std::uint32_t point, const std::vector<record::TBoardChange>& changes) override;
  const TBundle* Agreed(std::uint32_t point) override;
  void Forget(std::uint32_t point) override;
  void SendHash(const THash& hash) override;
  void Leave() override;
  const std::string& Ended() const override { return ended_; }
  // After the match: says goodbye.
  void Finish();
  const TNetCounters& Counters() const { return counters_; }

 private:
  void Handle(TNetEvent& event);
  void Flush();

  ITransport& transport_;
  const int host_;
  TLinkLimits limits_;
  std::deque<TBundle> steps_;
  std::uint32_t first_ = 0;  // the point of steps_.front()
  std::uint32_t next_ = 0;   // the point of the next step to come
  TInput input_;
  bool input_open_ = false;
  bool left_ = false;
  bool gone_ = false;  // the host said goodbye or fell silent
  std::string ended_;
  TNetCounters counters_;
  std::int64_t last_heard_ = 0, last_step_ = 0, last_beat_ = 0;
};

}  // namespace vortelle::net
