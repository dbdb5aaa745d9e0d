#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/arena.h"
#include "engine/host.h"
#include "engine/labels.h"
#include "engine/match.h"
#include "input/control_board.h"
#include "net/lockstep.h"
#include "net/messages.h"
#include "net/pilot.h"
#include "record/stream.h"

namespace vortelle::net {

// Message points a machine may play ahead of the last one every machine agreed on; the states of
// that many points are kept for going back.
inline constexpr std::uint32_t kRollbackWindow = 64;
// The host's readings (clock, visibility, width) act this many points after it read them. Not
// less than the window: a machine that plays point n has every step up to n - window agreed, so
// it never has to guess a reading.
inline constexpr std::uint32_t kReadingLead = kRollbackWindow;
// The input delay of a machine's own keys under rollback (at most kMaxRollbackDelay): none.
// Measured at round trips of 120 and 200 ms, a delay of 1 or 2 points leaves the corrections as
// many as none does (the others' keys come 7 to 12 points late either way), while every key acts
// a tick or two later than on one machine (bench/README.md, "Rollback").
inline constexpr std::uint32_t kRollbackOwnDelay = 0;

// A point's board changes field by field: the value a field is set to, -1 where it is left alone.
using TBoardFields = std::array<std::int16_t, record::kBoardFieldCount>;
// The fields the changes set; the last change of a field wins.
TBoardFields FieldsOf(const std::vector<record::TBoardChange>& changes);
// Appends a change for every field set, in the fields' order.
void AppendChanges(const TBoardFields& fields, std::vector<record::TBoardChange>& changes);

// How a rollback player meets the others. The host's side composes the agreed steps from every
// machine's inputs; a joiner's side receives them. Neither waits unless told to.
class IRollbackLink {
 public:
  virtual ~IRollbackLink() = default;
  // Handles what came, waiting up to timeout_ms when nothing has.
  virtual void Service(int timeout_ms) = 0;
  // This machine's own board changes that act at `point`; nothing else of its own acts at any
  // point up to there. Called once per point from point 1 on, in order, changes or not.
  virtual void Local(std::uint32_t point, const std::vector<record::TBoardChange>& changes) = 0;
  // The host: what its platform read at `point` (only what changed), and the stand-in pilot's
  // changes at `point` from the latest play of it. Joiners ignore them.
  virtual void Readings(std::uint32_t /*point*/, const std::vector<TAnswer>& /*answers*/) {}
  virtual void Pilot(std::uint32_t /*point*/, const std::vector<record::TBoardChange>& /*changes*/) {}
  // The host: riders its stand-in pilot steers at `point`.
  virtual std::uint8_t Taken(std::uint32_t /*point*/) const { return 0; }
  // The agreed step of `point` once it can be had, null before. Asked in order of points; the
  // host composes it here, from what it was given for the point.
  virtual const TBundle* Agreed(std::uint32_t point) = 0;
  // Steps before `point` are no longer asked for.
  virtual void Forget(std::uint32_t point) = 0;
  // The arena's hash at an agreed round end or point, for the host to compare.
  virtual void SendHash(const THash& hash) = 0;
  // This machine leaves (a joiner's Esc or closed window); the host's ends the match for all.
  virtual void Leave() = 0;
  // Why the match ended early for this machine; empty while it runs.
  virtual const std::string& Ended() const = 0;
};

// What rollback cost a machine.
struct TRollbackCounters {
  std::uint64_t Corrections = 0;   // agreed steps that differed from what was played
  std::uint64_t Replayed = 0;      // message points played again
  std::uint64_t Waits = 0;         // a window ahead: waited for the others
  std::uint32_t Deepest = 0;       // points gone back at most at once
  std::uint64_t Repainted = 0;     // pixels the corrections changed on the way back
};

// A network match that answers this machine's keys at once. The match talks to this host; it
// owns the loop (Run). Every point is played at once with this machine's own keys (after its own
// input delay) and the other machines' board fields as they were; the host's agreed step for the
// point comes later, and where it differs the match goes back to the state saved before that
// point and plays forward again with the right inputs, all within one tick's time.
//
// What cannot be taken back waits for agreement: the match plays only agreed steps outside its
// ticks (the banner, the round's outcome, a pause, the game's end), so a round ends, a score is
// final and a pause begins only where every machine agrees; the replay and the hashes come from
// agreed points only. Of the reports to inner, a launch of this machine's own riders plays at
// once (its own keys make it), the others when their point is agreed, and none twice; OnTickEnd
// hears each tick once, as it was first played.
class TRollbackHost : public IMatchHost {
 public:
  TRollbackHost(IMatchHost& inner, TArena& arena, TPlayLabels& labels, TControlBoard& board,
                IRollbackLink& link, std::uint8_t local_riders, bool is_host);
  TRollbackHost(const TRollbackHost&) = delete;
  TRollbackHost& operator=(const TRollbackHost&) = delete;

  // This machine's own keys act this many points after they are pressed (0 to 2).
  void SetDelay(std::uint32_t d) { delay_ = d; }
  // A spectator plays agreed steps only.
  void SetSpeculate(bool on) { speculate_ = on; }
  void SetOnTakeOver(std::function<void(std::uint8_t riders, int round, int tick)> f) {
    on_take_over_ = std::move(f);
  }
  // The platform's events during the waits; false when the window is gone. Keys pressed in a
  // wait act at the next message point.
  void SetWaitEvents(std::function<bool()> handle) { wait_events_ = std::move(handle); }
  // The replay's header, before Run. label_font as for TRecordingHost::Begin.
  void Begin(const TMatchSettings& settings, std::int64_t start_time, std::string label_font);

  // Plays the match to its end; the match must have this host as its host.
  void Run(TMatch& match);

  bool Ended() const { return ended_; }
  const std::string& EndReason() const { return fault_.empty() ? link_.Ended() : fault_; }
  // The agreed points only, as a replay.
  record::TReplay& Replay() { return replay_; }
  const TRollbackCounters& Counters() const { return counters_; }

  void ProcessMessages() override { Point(false); }
  void ProcessMessagesWhilePaused() override;
  void Sleep(int ms) override;
  void PaceWait(double ms) override;
  std::uint32_t CalendarSeconds() override;
  bool PlayVisible() override;
  int PlayWidth() override;
  void SetSettingsVisible(bool visible) override { inner_.SetSettingsVisible(visible); }
  void PlaceMap(TArena& arena, const TMatchSettings& settings) override { inner_.PlaceMap(arena, settings); }
  void OnTickEnd(const TMatch& match) override;
  void OnRoundOver(const TMatch& match) override;
  void OnMatchEvent(TMatchEvent event, int rider) override;

 private:
  static constexpr std::size_t kRing = kRollbackWindow + 8;
  static constexpr int kMaxEvents = 16;
  using TFields = TBoardFields;
  struct TEventNote {
    TMatchEvent Event;
    std::int8_t Rider;
    bool operator==(const TEventNote&) const = default;
  };
  // What one message point left behind, for going back to it and for its agreement.
  struct TSlot {
    std::uint32_t Point = ~0u;
    bool Saved = false;  // State holds the match before this point's Advance
    TMatchState State;
    TStandInPilot Pilot;
    TFields Applied{};   // what was set on the board at the point
    TFields Changed{};   // of that, what changed the board (for the replay)
    std::uint8_t Taken = 0;
    int Round = 0, Tick = 0;
    std::array<std::uint32_t, record::kAnswerKinds> Asked{}, AskedAtSave{};
    std::array<std::int64_t, record::kAnswerKinds> Answered{};
    std::uint64_t Hash = 0;
    bool HashFresh = false;  // Hash is of this point as last played
    int NEvents = 0, NEmitted = 0;
    std::array<TEventNote, kMaxEvents> Events{}, Emitted{};
  };
  struct TOwn {
    std::uint32_t Point = ~0u;
    TFields Fields{};
  };
  struct TReading {
    std::uint32_t From;
    std::int64_t Value;
  };

  TSlot& Slot(std::uint32_t point) { return ring_[point % kRing]; }
  TOwn& Own(std::uint32_t point) { return own_[point % kRing]; }
  void Point(bool paused);
  void FirstPlay(std::uint32_t point);
  // Waits, the link serviced, for the agreed step of `point`; null when the match ends here.
  const TBundle* WaitAgreed(std::uint32_t point);
  // Compares the agreed steps that came with what was played, going back where they differ.
  void Settle();
  void GoBack(std::uint32_t point);
  void Finalize(std::uint32_t point, const TBundle& step);
  void Emit(TSlot& slot, const TEventNote& e);
  void RecordAnswers(const TSlot& slot);
  std::int64_t Reading(record::TAnswerKind kind, std::uint32_t point) const;
  std::int64_t Answer(record::TAnswerKind kind);
  bool WantsOut();
  void Wait(int ms);

  IMatchHost& inner_;
  TArena& arena_;
  TPlayLabels& labels_;
  TControlBoard& board_;
  IRollbackLink& link_;
  const std::uint8_t local_riders_;
  const bool is_host_;
  TMatch* match_ = nullptr;
  std::uint32_t delay_ = 0;
  bool speculate_ = true;
  std::function<void(std::uint8_t, int, int)> on_take_over_;
  std::function<bool()> wait_events_;

  bool ended_ = false;
  std::string fault_;
  bool replaying_ = false;    // playing points again: no waits, no platform
  bool agreed_mode_ = false;  // this Advance plays agreed steps only
  std::uint32_t current_ = 0;   // the next message point to pass
  std::uint32_t frontier_ = 0;  // the first point never played
  std::uint32_t agreed_ = 0;    // every point before it is agreed and played as agreed
  // Own changes sent for every point before it; nothing of a machine's own acts at point 0 (the
  // first banner), as in lockstep.
  std::uint32_t promised_ = 1;
  std::array<TSlot, kRing> ring_{};
  std::array<TOwn, kRing> own_{};
  TStandInPilot pilot_;
  std::array<std::vector<TReading>, record::kAnswerKinds> readings_{};
  record::TLastAnswers read_last_;
  THeldKeys held_;  // keys pressed during a wait, for the next message point
  std::uint8_t taken_seen_ = 0;
  TRollbackCounters counters_;

  // Storage reused from point to point.
  std::vector<record::TBoardChange> changes_;
  std::vector<TAnswer> answers_;

  // The replay of agreed points.
  record::TReplay replay_;
  std::array<std::uint64_t, record::kAnswerKinds> rec_calls_{};
  record::TLastAnswers rec_last_;
  record::TStep rec_step_;
};

}  // namespace vortelle::net
