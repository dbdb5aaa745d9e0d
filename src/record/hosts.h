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
#include "record/stream.h"

namespace vortelle::record {

// How maps reach the arena; the platform provides these (Qt reads the bitmaps). Each throws
// std::runtime_error with the message for the player when the map cannot be used.
struct TMapAccess {
  // A custom map file's bytes, as the loader would read them.
  std::function<std::string(const std::string& file)> ReadFile;
  // Decodes a custom map file's bytes into the arena's map layer; the file's name tells what
  // kind of picture its bytes must be, as it did when the file was read.
  std::function<void(TArena&, const std::string& file, const std::string& bytes)> PlaceBytes;
  // A premade map, by the settings' map name.
  std::function<void(TArena&, const TMatchSettings&)> PlacePremade;
};

// Forwards everything to inner and writes down what came from outside as steps: the answers
// inner gave (only where they differ from the one before), what the handled messages changed
// at each message point (client size, board, labels), the custom map's bytes per round and each
// round's outcome.
class TRecordingHost : public IMatchHost {
 public:
  TRecordingHost(IMatchHost& inner, TArena& arena, TPlayLabels& labels, TControlBoard& board,
                 TMapAccess maps);

  // Before the match runs: takes the state it starts from. label_font: empty when the labels
  // put no pixels on the arena.
  void Begin(const TMatchSettings& settings, std::int64_t start_time, std::string label_font);
  // A resize of the client area as the platform saw it (several may come at one message point;
  // the surface keeps only what every size in turn kept).
  void NoteResize(int width, int height);
  // After the match: the replay, its end set by the rounds it played.
  TReplay& Finish();
  const TReplay& Replay() const { return replay_; }
  // Empty, or why this match cannot be kept as a replay (after Finish: also whatever the
  // reader would refuse).
  const std::string& Unkeepable() const { return unkeepable_; }

  void ProcessMessages() override;
  void ProcessMessagesWhilePaused() override;
  void Sleep(int ms) override { inner_.Sleep(ms); }
  void PaceWait(double ms) override { inner_.PaceWait(ms); }
  std::uint32_t CalendarSeconds() override;
  bool PlayVisible() override;
  int PlayWidth() override;
  void SetSettingsVisible(bool visible) override { inner_.SetSettingsVisible(visible); }
  void PlaceMap(TArena& arena, const TMatchSettings& settings) override;
  void OnTickEnd(const TMatch& match) override { inner_.OnTickEnd(match); }
  void OnRoundOver(const TMatch& match) override;
  void OnMatchEvent(TMatchEvent event, int rider) override { inner_.OnMatchEvent(event, rider); }

 private:
  template <typename F>
  void Point(F handle);
  std::int64_t Answer(TAnswerKind kind, std::int64_t value);
  void Keep();

  IMatchHost& inner_;
  TArena& arena_;
  TPlayLabels& labels_;
  TControlBoard& board_;
  TMapAccess maps_;
  TReplay replay_;
  std::string unkeepable_;

  std::uint64_t points_ = 0;
  std::uint64_t rounds_started_ = 0;
  std::array<std::uint64_t, kAnswerKinds> calls_{};
  TLastAnswers last_;
  // Reused from point to point, so a message point without changes allocates nothing.
  TStep step_;
  TLabelSnapshot labels_before_;
  std::vector<TSize> noted_;
};

// Where a playback's steps come from: a replay file, or the network as they arrive.
class IStepSource {
 public:
  virtual ~IStepSource() = default;
  // The step that ends at message point `point` (asked once each, in order); it stays valid
  // until the next call. Null when it holds nothing, or when the stream ends before it.
  virtual const TStep* Step(std::uint64_t point) = 0;
  // True when no step at `point` or after will ever come (the end of a file); a stream still
  // arriving never says so.
  virtual bool Exhausted(std::uint64_t /*point*/) const { return false; }
  // A custom map's bytes for round (0-based); null when the match ended there on the map, with
  // the message in error.
  virtual const std::string* Map(std::uint64_t round, std::string& error) = 0;
  // The recorded end of a round (0-based) to check against; null when there is none.
  virtual const TRoundEnd* RoundEnd(std::size_t /*round*/) const { return nullptr; }
  // A live stream: the match is about to pass message point `point`; false when the stream says
  // it has no such point (the playback stops there instead).
  virtual bool Pass(std::uint64_t /*point*/) { return true; }
  // A live stream that stopped (its sender ended the match or went away): nothing more comes.
  virtual bool Over() const { return false; }
  // A live stream: the match asked what the stream did not answer there.
  virtual void Mismatch() {}
};

// The steps of a replay in memory.
class TReplaySteps : public IStepSource {
 public:
  explicit TReplaySteps(const TReplay& replay) : replay_(replay) {}
  const TStep* Step(std::uint64_t point) override;
  bool Exhausted(std::uint64_t point) const override;
  const std::string* Map(std::uint64_t round, std::string& error) override;
  const TRoundEnd* RoundEnd(std::size_t round) const override;

 private:
  const TReplay& replay_;
  std::size_t next_ = 0;
  TStep step_;  // reused
};

// How a playback meets its source.
enum class TPlayback {
  // A recording: an answer holds until the next one, custom maps come from the source, each
  // round's end is checked against it.
  File,
  // Steps as another machine sends them: every question must be answered by the step it was
  // asked before, or the match has gone its own way (the source hears of it and the playback
  // stops); inner places the maps and shows the Settings window; the sender checks the rounds.
  Live,
};

// Plays a match from a source of steps instead of a window and a clock: it answers the
// questions and acts out each message point's changes from the steps, places custom maps from
// their bytes, and checks each round's end against the source. inner gets the waits and the
// observers (the simulator's host counts rounds and prints its lines; the viewer waits in real
// time and handles its own keys), never a question.
class TStepHost : public IMatchHost {
 public:
  TStepHost(IStepSource& source, IMatchHost& inner, TArena& arena, TPlayLabels& labels,
            TControlBoard& board, TMapAccess maps, TPlayback kind = TPlayback::File);

  // Puts the arena's size, the labels and the board as they were when the match started.
  void Begin(const TMatchStart& start);
  // Ends the playback at the match's next question (the viewer's Esc or its window closed).
  void Stop() { stopped_ = true; }
  bool Stopped() const { return stopped_; }
  // After the match: empty, or "Replay diverged in round <n>".
  const std::string& Divergence() const { return divergence_; }
  // Called after each resize is applied to the arena.
  void SetOnResize(std::function<void(int, int)> on_resize) { on_resize_ = std::move(on_resize); }
  // Rounds whose end matched the recording.
  int RoundsChecked() const { return rounds_checked_; }
  // After Run(): finds a recording that went on beyond where the playback ended.
  void Finish();

  void ProcessMessages() override;
  void ProcessMessagesWhilePaused() override;
  void Sleep(int ms) override { inner_.Sleep(ms); }
  void PaceWait(double ms) override { inner_.PaceWait(ms); }
  std::uint32_t CalendarSeconds() override;
  bool PlayVisible() override;
  int PlayWidth() override;
  void SetSettingsVisible(bool visible) override {
    if (kind_ == TPlayback::Live) inner_.SetSettingsVisible(visible);
  }
  void PlaceMap(TArena& arena, const TMatchSettings& settings) override;
  void OnTickEnd(const TMatch& match) override { inner_.OnTickEnd(match); }
  void OnRoundOver(const TMatch& match) override;
  void OnMatchEvent(TMatchEvent event, int rider) override { inner_.OnMatchEvent(event, rider); }

 private:
  // The step that ends at the coming message point, fetched once, when first needed: a stream
  // that arrives is not waited for before the match needs it.
  const TStep* Coming();
  void ApplyPoint();
  std::int64_t Answer(TAnswerKind kind);
  void Diverged(int round);
  int RoundNow() const { return int(rounds_started_ == 0 ? 1 : rounds_started_); }

  IStepSource& source_;
  IMatchHost& inner_;
  TArena& arena_;
  TPlayLabels& labels_;
  TControlBoard& board_;
  TMapAccess maps_;
  const TPlayback kind_;
  std::function<void(int, int)> on_resize_;

  bool stopped_ = false;
  std::string divergence_;
  int rounds_checked_ = 0;
  std::uint64_t points_ = 0;
  std::uint64_t rounds_started_ = 0;
  const TStep* coming_ = nullptr;
  bool fetched_ = false;
  // Answers that came and wait for their call, per question, in storage that is reused.
  std::array<std::vector<TAnswer>, kAnswerKinds> pending_{};
  std::array<std::size_t, kAnswerKinds> pending_head_{};
  std::array<std::uint64_t, kAnswerKinds> calls_{};
  std::array<std::int64_t, kAnswerKinds> last_{};
  std::array<bool, kAnswerKinds> have_{};
};

}  // namespace vortelle::record
