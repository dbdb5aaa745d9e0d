#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/labels.h"
#include "engine/settings.h"
#include "input/control_board.h"

namespace vortelle::record {

// A match is fixed by how it starts and by what came from outside while it ran. Both have one
// shape here, whether they are kept in a replay file or sent over the network:
//  - TMatchStart: the program, the settings, the arena's size, the labels, the board and the
//    custom map's bytes when the match began;
//  - TStep: what the match took from outside at one message point (every ProcessMessages and
//    ProcessMessagesWhilePaused call, counted from 0 over the whole match): the answers to its
//    questions since the point before, then what the handled messages changed.
// The loop is deterministic, so the n-th message point of a playback is the n-th of the
// recording and the k-th call of a question is the k-th of the recording.

// The board's fields, in the order a change names them. Pause and quit are board fields.
enum class TBoardField : std::uint8_t {
  Direct1, Direct2, Direct3, Direct4,
  Bullet1, Bullet2, Bullet3, Bullet4,
  Pause, Quit,
  Alive1, Alive2, Alive3, Alive4,
};
inline constexpr int kBoardFieldCount = 14;

std::uint8_t BoardValue(const TControlBoard& board, TBoardField field);
void SetBoardValue(TControlBoard& board, TBoardField field, std::uint8_t value);

struct TBoardChange {
  TBoardField Field = TBoardField::Direct1;
  std::uint8_t Value = 0;
  bool operator==(const TBoardChange&) const = default;
};

bool SameLabel(const TPlayLabels::State& a, const TPlayLabels::State& b);
// Copies a label's state into storage that is reused, so that a copy per message point
// allocates nothing once the captions have been seen.
void CopyLabel(TPlayLabels::State& to, const TPlayLabels::State& from);
// Sets a label's whole state.
void ApplyLabel(TPlayLabels& labels, TPlayLabel id, const TPlayLabels::State& state);

struct TLabelChange {
  TPlayLabel Label = TPlayLabel::Label1;
  TPlayLabels::State State;  // the label's whole state after the change
  bool operator==(const TLabelChange& o) const { return Label == o.Label && SameLabel(State, o.State); }
};

struct TSize {
  int Width = 0;
  int Height = 0;
  bool operator==(const TSize&) const = default;
};

// The questions a match asks its host between message points.
enum class TAnswerKind : std::uint8_t { CalendarSeconds, PlayVisible, PlayWidth };
inline constexpr int kAnswerKinds = 3;

// Which answers differ from the one before to the same question: a stream keeps only those.
class TLastAnswers {
 public:
  // True when value differs from the last one noted for kind, or none was; notes it.
  bool Differs(TAnswerKind kind, std::int64_t value) {
    const std::size_t k = std::size_t(kind);
    const bool differs = !have_[k] || last_[k] != value;
    have_[k] = true;
    last_[k] = value;
    return differs;
  }

 private:
  std::array<std::int64_t, kAnswerKinds> last_{};
  std::array<bool, kAnswerKinds> have_{};
};

struct TAnswer {
  TAnswerKind Kind = TAnswerKind::CalendarSeconds;
  std::int64_t Value = 0;
  std::uint64_t Call = 0;  // which call of that question, counted from 0 over the match
  bool operator==(const TAnswer&) const = default;
};

// What the match takes from outside at one message point. Answers: to the questions asked since
// the point before, in the order they were asked. A stream may leave out an answer equal to the
// one before to the same question (a replay does; the network sends them all), and an answer
// may come in a step before the one its call falls in (a replay of format 1 knows only the
// call), never after. Resizes: of the client area, in order (the arena keeps only what every
// size in turn kept). Board and labels: the fields and labels the handled messages changed.
struct TStep {
  std::vector<TAnswer> Answers;
  std::vector<TSize> Resizes;
  std::vector<TBoardChange> Board;
  std::vector<TLabelChange> Labels;
  void Clear() {
    Answers.clear();
    Resizes.clear();
    Board.clear();
    Labels.clear();
  }
  bool Empty() const { return Answers.empty() && Resizes.empty() && Board.empty() && Labels.empty(); }
  bool operator==(const TStep&) const = default;
};

// Everything a match starts from besides its steps: the replay's header and the network's
// welcome.
struct TMatchStart {
  std::string Version;         // the program that played it
  std::int64_t StartTime = 0;  // Unix seconds, UTC, when the match started
  TMatchSettings Settings;
  TSize Client;                // the arena at the start
  std::array<TPlayLabels::State, kPlayLabelCount> Labels{};
  // The labels' font: empty when the labels put no pixels on the arena (the simulator).
  std::string LabelFont;
  TControlBoard Board;
  std::string Map;             // the custom map's bytes for the first round; empty for a premade map
};

// The start as the arena, labels and board hold it now (the map is the caller's to add).
TMatchStart TakeStart(const TMatchSettings& settings, std::int64_t start_time, std::string label_font,
                      const TArena& arena, const TPlayLabels& labels, const TControlBoard& board);
// Puts the arena's size, the labels and the board as they were when the match started;
// on_resize, when set, hears of the size before the labels are put.
void ApplyStart(const TMatchStart& start, TArena& arena, TPlayLabels& labels, TControlBoard& board,
                const std::function<void(int, int)>& on_resize = {});

// The labels as they were before the platform handled a message point's messages, to tell what
// it changed; the storage is reused, so a point allocates nothing once the captions are known.
class TLabelSnapshot {
 public:
  void Take(const TPlayLabels& labels);
  // Appends to changes every label that differs from the snapshot.
  void Diff(const TPlayLabels& labels, std::vector<TLabelChange>& changes) const;

 private:
  std::array<TPlayLabels::State, kPlayLabelCount> before_{};
};

// Appends to changes every board field that differs between before and now.
void DiffBoard(const TControlBoard& before, const TControlBoard& now, std::vector<TBoardChange>& changes);
// Acts out a step's changes on the match's world; on_resize, when set, hears of each size.
void ApplyChanges(const TStep& step, TArena& arena, TPlayLabels& labels, TControlBoard& board,
                  const std::function<void(int, int)>& on_resize);

struct TRoundEnd {
  int Ticks = 0;
  int Winner = 0;
  std::array<float, 4> Scores{};
  std::uint64_t Hash = 0;           // the arena's FNV-1a 64 (ArenaHash) at the round's end
  std::uint64_t MessagePoints = 0;  // message points passed by then
};

// How the recorded match ended.
enum class TMatchEnd : std::uint8_t {
  Finished = 0,  // every round played
  Stopped = 1,   // Esc, the window closed, or a map that could not be used
};

// A stored step: the message point it ends at and where its parts end in the replay's tables
// (they begin where the step before ended). Only steps with something in them are stored.
struct TStoredStep {
  std::uint64_t Point = 0;
  std::uint32_t AnswerEnd = 0, ResizeEnd = 0, BoardEnd = 0, LabelEnd = 0;
};

// A later round's custom map whose bytes differ from the round's before.
struct TMapChange {
  std::uint64_t Round = 0;
  std::string Bytes;
};

// A replay: the match start, the steps and each round's check. The steps lie in flat tables, so
// a long match costs little memory.
struct TReplay {
  TMatchStart Start;
  std::vector<TStoredStep> Steps;  // by message point, increasing
  std::vector<TAnswer> Answers;
  std::vector<TSize> Resizes;
  std::vector<TBoardChange> BoardChanges;
  std::vector<TLabelChange> LabelChanges;
  std::vector<TMapChange> MapChanges;  // by round, increasing, after round 0
  bool HasMapError = false;            // the match ended on a map it could not use
  std::uint64_t MapErrorRound = 0;
  std::string MapError;                // the message it ended with
  std::vector<TRoundEnd> Rounds;
  TMatchEnd End = TMatchEnd::Stopped;

  int RoundsPlayed() const { return int(Rounds.size()); }
  void AddStep(std::uint64_t point, const TStep& step);
  // Stored step i into step, reusing its storage.
  void GetStep(std::size_t i, TStep& step) const;
};

// What the list of saved replays shows.
struct TReplaySummary {
  int Players = 0;
  int RoundsPlayed = 0;
  int Rounds = 0;
  std::string Map;     // the premade map's name, or the custom file's name
  int Winner = 0;      // 1 to 4 by the final scores; 0 for a tie or no round played
};
TReplaySummary Summarize(const TReplay& replay);

// The limits every stream keeps, on file and on the wire; the readers refuse anything beyond
// them and the recorder keeps no replay beyond them.
inline constexpr int kMaxClientSide = 8192;
inline constexpr std::size_t kMaxMapBytes = std::size_t(80) << 20;
inline constexpr std::size_t kMaxTextBytes = 4096;     // a caption or a settings text
inline constexpr std::size_t kMaxNameBytes = 64;       // the program version, the label font
inline constexpr std::size_t kMaxStepResizes = 255;
inline constexpr std::size_t kMaxStepChanges = 256;    // board or label changes in one step
inline constexpr std::size_t kMaxEvents = std::size_t(4) << 20;  // steps, and each table's rows
// Label places: far beyond any client area, well inside int arithmetic.
inline constexpr int kMaxLabelPlace = 1 << 20;

// This program's version, as stored in the streams it writes.
const char* ProgramVersion();

}  // namespace vortelle::record
