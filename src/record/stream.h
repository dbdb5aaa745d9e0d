#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/labels.h"
#include "engine/settings.h"
#include "input/control_board.h"

namespace vortelle::record {

// A match is fixed by its settings, its map and what came from outside while it ran. This is
// that outside, as the match met it through its host:
//  - at each message point (every ProcessMessages and ProcessMessagesWhilePaused call, counted
//    from 0 over the whole match), what the handled messages changed: the client size (each
//    resize, in order), the control board and the labels;
//  - the answers the host gave to CalendarSeconds, PlayVisible and PlayWidth, each counted by
//    its own call number, stored only where the answer differs from the one before;
//  - the custom map's bytes at each round start (stored once while unchanged), or why the map
//    could not be used;
//  - each round's outcome with the arena's hash at its end, to prove a playback equal.
// Positions are call counts, not times: the loop is deterministic, so the n-th message point of
// a playback is the n-th of the recording. Events are kept in the order they happened, so a
// stream can be sent piece by piece (all events up to a tick's end) and played as it arrives.

// The board's fields, in the order a change names them.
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

struct TLabelChange {
  TPlayLabel Label = TPlayLabel::Label1;
  TPlayLabels::State State;  // the label's whole state after the change
  bool operator==(const TLabelChange& o) const;
};

struct TSize {
  int Width = 0;
  int Height = 0;
  bool operator==(const TSize&) const = default;
};

enum class TAnswerKind : std::uint8_t { CalendarSeconds, PlayVisible, PlayWidth };
inline constexpr int kAnswerKinds = 3;

enum class TEventKind : std::uint8_t {
  Point = 1,     // Index: message point
  Answer = 2,    // Index: call number of Answer kind
  Map = 3,       // Index: round (0-based); custom map bytes, or the same as the last ones
  MapError = 4,  // Index: round; the custom map could not be used: TReplay::MapError says why
  RoundEnd = 5,  // Index: round
};

struct TRoundEnd {
  int Ticks = 0;
  int Winner = 0;
  std::array<float, 4> Scores{};
  std::uint64_t Hash = 0;           // the arena's FNV-1a 64 (ArenaHash) at the round's end
  std::uint64_t MessagePoints = 0;  // message points passed by then
};

// One event, small and fixed in size; what it carries beyond a number lies in the replay's
// tables, so a long stream costs little memory.
struct TEvent {
  TEventKind Kind = TEventKind::Point;
  TAnswerKind Answer = TAnswerKind::CalendarSeconds;  // Answer
  std::uint32_t Payload = 0;  // Point: into Points; Map: into Maps; RoundEnd: into Rounds
  std::uint64_t Index = 0;
  std::int64_t Value = 0;     // Answer
};

// A message point's changes, as ranges of the replay's change tables.
struct TPointChanges {
  std::uint32_t ResizeBegin = 0, ResizeEnd = 0;
  std::uint32_t BoardBegin = 0, BoardEnd = 0;
  std::uint32_t LabelBegin = 0, LabelEnd = 0;
};

// How the recorded match ended.
enum class TMatchEnd : std::uint8_t {
  Finished = 0,  // every round played
  Stopped = 1,   // Esc, the window closed, or a map that could not be used
};

struct TReplay {
  std::string ProgramVersion;
  std::int64_t StartTime = 0;  // Unix seconds, UTC, when the match started
  TMatchSettings Settings;
  // The labels' font: empty when the labels put no pixels on the arena (the simulator).
  std::string LabelFont;
  TSize Client;                                              // the arena at the start
  TControlBoard Board;                                       // the board at the start
  std::array<TPlayLabels::State, kPlayLabelCount> Labels{};  // the labels at the start

  std::vector<TEvent> Events;  // in the order they happened
  std::vector<TPointChanges> Points;
  std::vector<TSize> Resizes;
  std::vector<TBoardChange> BoardChanges;
  std::vector<TLabelChange> LabelChanges;
  std::vector<TRoundEnd> Rounds;
  std::vector<std::string> Maps;  // distinct custom map files, by their bytes
  std::string MapError;           // set by a MapError event, which is the last one

  TMatchEnd End = TMatchEnd::Stopped;

  int RoundsPlayed() const { return int(Rounds.size()); }

  // Appending, for the recorder and the reader.
  void AddPoint(std::uint64_t index, const std::vector<TSize>& resizes,
                const std::vector<TBoardChange>& board, const std::vector<TLabelChange>& labels);
  void AddAnswer(TAnswerKind kind, std::uint64_t index, std::int64_t value);
  void AddMap(std::uint64_t round, std::uint32_t map_index);
  void AddMapError(std::uint64_t round, std::string message);
  void AddRoundEnd(std::uint64_t round, const TRoundEnd& end);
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

// The limits a stream must keep; the reader refuses anything beyond them.
inline constexpr int kMaxClientSide = 8192;
inline constexpr std::size_t kMaxMapBytes = std::size_t(80) << 20;
inline constexpr std::size_t kMaxTextBytes = 4096;
inline constexpr std::size_t kMaxEvents = std::size_t(4) << 20;

// This program's version, as stored in the streams it writes.
const char* ProgramVersion();

}  // namespace vortelle::record
