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

// Sets a label's whole state.
void ApplyLabel(TPlayLabels& labels, TPlayLabel id, const TPlayLabels::State& state);
bool SameLabel(const TPlayLabels::State& a, const TPlayLabels::State& b);
// Copies a label's state into storage that is reused, so that a copy per message point
// allocates nothing once the captions have been seen.
void CopyLabel(TPlayLabels::State& to, const TPlayLabels::State& from);

// Forwards everything to inner and writes down what came from outside: at each message point
// what the handled messages changed (client size, board, labels), every answer inner gave,
// the custom map's bytes per round and each round's outcome.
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
  // After the match: the stream, its end set by the rounds it played.
  TReplay& Finish();
  const TReplay& Replay() const { return replay_; }
  // Empty, or why this match cannot be kept as a replay.
  const std::string& Unkeepable() const { return unkeepable_; }
  // Called after each message point k is recorded: the events of step k (everything since
  // point k - 1, point k included) are now in Replay().Events, so a sender can pass them on.
  void SetOnMessagePoint(std::function<void(std::uint64_t)> f) { on_point_ = std::move(f); }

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

  IMatchHost& inner_;
  TArena& arena_;
  TPlayLabels& labels_;
  TControlBoard& board_;
  TMapAccess maps_;
  TReplay replay_;
  std::string unkeepable_;
  std::function<void(std::uint64_t)> on_point_;

  std::uint64_t points_ = 0;
  std::uint64_t rounds_started_ = 0;
  std::array<std::uint64_t, kAnswerKinds> calls_{};
  std::array<std::int64_t, kAnswerKinds> last_{};
  std::array<bool, kAnswerKinds> have_{};
  // Reused from point to point, so a message point without changes allocates nothing.
  std::array<TPlayLabels::State, kPlayLabelCount> labels_before_{};
  std::vector<TSize> resizes_;
  std::vector<TBoardChange> board_changes_;
  std::vector<TLabelChange> label_changes_;
};

// Answers the match from a stream instead of from a window and a clock. inner gets the waits
// and the observers (the simulator's host counts rounds and prints its lines; the viewer waits
// in real time and handles its own keys), never a question.
class TPlaybackHost : public IMatchHost {
 public:
  TPlaybackHost(const TReplay& replay, IMatchHost& inner, TArena& arena, TPlayLabels& labels,
                TControlBoard& board, TMapAccess maps);

  // Puts the arena's size, the labels and the board as they were when the match started.
  void Begin();
  // Ends the playback at the match's next question (the viewer's Esc or its window closed).
  void Stop() { stopped_ = true; }
  bool Stopped() const { return stopped_; }
  // After the match: empty, or "Replay diverged in round <n>".
  const std::string& Divergence() const { return divergence_; }
  // Called after each recorded resize is applied to the arena.
  void SetOnResize(std::function<void(int, int)> on_resize) { on_resize_ = std::move(on_resize); }
  // Rounds whose end matched the recording.
  int RoundsChecked() const { return rounds_checked_; }
  // For a stream that arrives while it plays (network play): before the playback needs any
  // event of step k (everything after message point k - 1 up to point k), it calls need(k),
  // which returns once the replay holds every event up to the end of step k, or false to stop.
  // The last step (after the last message point) is asked for as usual; a finished stream
  // simply has nothing more.
  void SetNeedEvents(std::function<bool(std::uint64_t)> need) { need_ = std::move(need); }
  // After Run(): finds a recording that went on beyond where the playback ended.
  void Finish();

  void ProcessMessages() override;
  void ProcessMessagesWhilePaused() override;
  void Sleep(int ms) override { inner_.Sleep(ms); }
  void PaceWait(double ms) override { inner_.PaceWait(ms); }
  std::uint32_t CalendarSeconds() override;
  bool PlayVisible() override;
  int PlayWidth() override;
  void SetSettingsVisible(bool) override {}
  void PlaceMap(TArena& arena, const TMatchSettings& settings) override;
  void OnTickEnd(const TMatch& match) override { inner_.OnTickEnd(match); }
  void OnRoundOver(const TMatch& match) override;
  void OnMatchEvent(TMatchEvent event, int rider) override { inner_.OnMatchEvent(event, rider); }

 private:
  // The next event of one kind (and answer kind), or null.
  const TEvent* Next(std::size_t& cursor, TEventKind kind, TAnswerKind answer) const;
  void ApplyPoint();
  std::int64_t Answer(TAnswerKind kind);
  void Diverged(int round);

  const TReplay& replay_;
  IMatchHost& inner_;
  TArena& arena_;
  TPlayLabels& labels_;
  TControlBoard& board_;
  TMapAccess maps_;
  std::function<void(int, int)> on_resize_;
  std::function<bool(std::uint64_t)> need_;

  bool stopped_ = false;
  std::string divergence_;
  int rounds_checked_ = 0;
  std::uint64_t points_ = 0;
  std::uint64_t rounds_started_ = 0;
  std::size_t point_cursor_ = 0, map_cursor_ = 0, round_cursor_ = 0;
  std::array<std::size_t, kAnswerKinds> answer_cursor_{};
  std::array<std::uint64_t, kAnswerKinds> calls_{};
  std::array<std::int64_t, kAnswerKinds> last_{};
  std::array<bool, kAnswerKinds> have_{};
};

}  // namespace vortelle::record
