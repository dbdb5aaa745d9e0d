#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/arena.h"
#include "engine/host.h"
#include "engine/labels.h"
#include "engine/match.h"
#include "input/control_board.h"
#include "net/messages.h"
#include "record/hosts.h"

namespace vortelle::net {

// Message points between running hashes.
inline constexpr std::uint32_t kRunningHashEvery = 240;

// A paused network match still passes message points, each one a step: at this rate, not as
// fast as the machines can trade them.
inline constexpr int kPausedPointMs = 10;
// The match's waits are slept in slices of this, the link serviced between them.
inline constexpr int kWaitSliceMs = 50;

// Which board fields a machine may change: its riders' heading and fire fields and the pause;
// the host alone may quit (Esc elsewhere leaves instead).
bool OwnsField(std::uint8_t riders, bool host, record::TBoardField field);

// Keys pressed while a network match waits: the window's events are handled, what the keys wrote
// is taken back out of the board and held, and put back at the next message point, so that the
// board still changes only at message points.
class THeldKeys {
 public:
  // Runs handle (false: the window is gone); true when the player wants out: the window went, or
  // Esc.
  bool Handle(const std::function<bool()>& handle, TControlBoard& board);
  // Puts the held keys on the board, as if pressed now, and holds nothing more.
  void Release(TControlBoard& board);

 private:
  std::array<std::uint8_t, record::kBoardFieldCount> value_{};
  std::array<bool, record::kBoardFieldCount> valid_{};
};

// How a lockstep host meets the other machines: the host's side composes the bundles, a
// joiner's side receives them.
class ILockstepLink {
 public:
  virtual ~ILockstepLink() = default;
  // Leading: the answer the platform gave to the match's next question.
  virtual void NoteAnswer(const TAnswer& /*answer*/) {}
  // This machine's own board changes made at `point`.
  virtual void Local(std::uint32_t point, const std::vector<record::TBoardChange>& changes) = 0;
  // Leading: what the platform changed of the arena's size (in order) and of the labels at the
  // point about to be composed; they travel in its bundle and act there on every machine.
  virtual void Layout(const std::vector<record::TSize>& /*resizes*/,
                      const std::vector<record::TLabelChange>& /*labels*/) {}
  // Keeps the connection alive while the match waits (the banner, a pause): handles what came
  // and says it is still here, without waiting.
  virtual void Idle() = 0;
  // This machine leaves the match (a joiner's Esc or closed window).
  virtual void Leave() = 0;
  // Leading: composes the bundle of message point `point`, once every machine's inputs for it
  // are in; null when the match must end here.
  virtual const TBundle* At(std::uint32_t /*point*/, const TMatch* /*match*/,
                            const TControlBoard& /*board*/) {
    return nullptr;
  }
  // Following: the host's bundle of message point `point` once it came, the last one included
  // (it holds the answers to what the host's match asked after its final point); the bundles
  // before it are dropped. Null when the match must end here, Ended saying why.
  virtual const TBundle* Follow(std::uint32_t /*point*/, const TMatch* /*match*/) { return nullptr; }
  // Following: this machine's match went its own way (at match's round and tick): it ends.
  virtual void OutOfStep(const TMatch* /*match*/) {}
  virtual void RoundHash(int round, int ticks, std::uint64_t hash) = 0;
  virtual void RunningHash(std::uint32_t point, int round, int tick, std::uint64_t hash) = 0;
  // The match has returned from its loop.
  virtual void MatchOver() = 0;
  // Why the match ended early; empty while it runs and when it ended as the host's did.
  virtual const std::string& Ended() const = 0;

  // Asked at least every few milliseconds while the link waits for the others: true when this
  // machine's player wants out now (Esc, the window closed). The link then stops waiting and
  // leaves (a joiner) or ends the match for everyone (the host).
  void SetWantsOut(std::function<bool()> wants_out) { wants_out_ = std::move(wants_out); }

 protected:
  bool WantsOut() { return wants_out_ && wants_out_(); }

 private:
  std::function<bool()> wants_out_;
};

// A host for the match in a network game. Every machine, the host's included, plays message
// point n only from bundle n: what this machine's keys did is sent on and comes back, D points
// later, as part of the bundle, so every machine's board reads the same at every point. The
// questions the match asks are answered by the host machine's platform; a joiner plays the
// host's bundles as they come through the one playback of steps (record::TStepHost), which
// answers them from there. inner gets the waits and the observers, and the keys.
class TLockstepHost : public IMatchHost {
 public:
  TLockstepHost(IMatchHost& inner, TArena& arena, TPlayLabels& labels, TControlBoard& board,
                ILockstepLink& link, std::uint8_t local_riders, bool is_host);
  ~TLockstepHost() override;
  TLockstepHost(const TLockstepHost&) = delete;
  TLockstepHost& operator=(const TLockstepHost&) = delete;

  // The match these questions come from (for the hashes' round and tick and the stand-in pilot).
  void SetMatch(const TMatch* match) { match_ = match; }
  // Told once per change: riders now steered by the computer, with the round and tick.
  void SetOnTakeOver(std::function<void(std::uint8_t riders, int round, int tick)> f) {
    on_take_over_ = std::move(f);
  }
  // Handles the platform's events during the match's waits (the banner, the others' inputs) so
  // that Esc and closing the window act at once; returns false when the window is gone. Keys
  // pressed meanwhile act at the next message point, as if pressed there.
  void SetWaitEvents(std::function<bool()> handle) { wait_events_ = std::move(handle); }
  // Applied arena sizes, for a window that shows the arena.
  void SetOnResize(std::function<void(int, int)> f);
  bool Ended() const { return ended_; }
  std::uint32_t Points() const { return point_; }
  // For a platform that waits in slices of its own (a slow pace): between two, the link is
  // serviced and the window's events handled. False: stop waiting, the match ends here.
  bool KeepWaiting();

  void ProcessMessages() override;
  void ProcessMessagesWhilePaused() override;
  // The wait in slices, the link serviced between them: a round's wait is as long as the time
  // after which a silent machine counts as gone.
  void Sleep(int ms) override;
  void PaceWait(double ms) override { inner_.PaceWait(ms); }
  std::uint32_t CalendarSeconds() override;
  bool PlayVisible() override;
  int PlayWidth() override;
  void SetSettingsVisible(bool visible) override;
  void PlaceMap(TArena& arena, const TMatchSettings& settings) override;
  void OnTickEnd(const TMatch& match) override { inner_.OnTickEnd(match); }
  void OnRoundOver(const TMatch& match) override;
  void OnMatchEvent(TMatchEvent event, int rider) override { inner_.OnMatchEvent(event, rider); }

  // The host machine: a resize of the play window's client area as the platform saw it (several
  // may come at one message point; the others must take every one in turn).
  void NoteResize(int width, int height) { resizes_.push_back(record::TSize{width, height}); }

 private:
  class TJoinSteps;
  class TJoinTail;
  void Point(bool paused);
  // After message point point_ was played from its bundle: what this machine meant that has
  // now arrived, riders the host's pilot took, the running hash.
  void Passed(std::uint8_t take_over);
  void RoundOver(const TMatch& match);
  // Handles the platform's events in a wait: true when the player wants out.
  bool WantsOut();
  // The host machine: its platform's answer, for the bundle.
  std::int64_t Answer(record::TAnswerKind kind, std::int64_t local);
  // A joiner: after asking the playback, whether its match has ended.
  bool Stopped();

  IMatchHost& inner_;
  TArena& arena_;
  TPlayLabels& labels_;
  TControlBoard& board_;
  ILockstepLink& link_;
  const std::uint8_t local_riders_;
  const bool is_host_;
  const TMatch* match_ = nullptr;
  std::function<void(std::uint8_t, int, int)> on_take_over_;
  std::function<bool()> wait_events_;

  bool ended_ = false;
  std::uint32_t point_ = 0;
  int last_width_ = 0;
  std::uint8_t taken_ = 0;
  // What this machine last asked of each field and until which point that is still on its way.
  std::array<std::uint8_t, record::kBoardFieldCount> intent_{};
  std::array<std::uint32_t, record::kBoardFieldCount> intent_until_{};
  std::array<bool, record::kBoardFieldCount> intent_valid_{};
  THeldKeys held_;  // keys pressed during a wait, for the next message point
  std::uint32_t delay_ = 2;
  std::vector<record::TBoardChange> local_;
  // The host's layout changes per point, in storage that is reused.
  record::TLabelSnapshot labels_before_;
  // The host machine: calls of each question so far, as its bundles number its answers.
  std::array<std::uint64_t, record::kAnswerKinds> calls_{};
  std::vector<record::TSize> resizes_;
  std::vector<record::TLabelChange> label_changes_;
  // A joiner: the host's bundles as a stream of steps, what the playback hands on after each
  // point, and the playback.
  std::unique_ptr<TJoinSteps> join_steps_;
  std::unique_ptr<TJoinTail> join_tail_;
  std::unique_ptr<record::TStepHost> play_;

 public:
  // The input delay this machine's own changes travel with (the host's Welcome says).
  void SetDelay(std::uint32_t d) { delay_ = d; }
};

}  // namespace vortelle::net
