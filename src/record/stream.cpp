/*
 * Builds a replay as one list of events in the order they were added, with the larger contents in
 * side arrays. An event's Payload is the position in the array that belongs to its kind, while an
 * answer carries its value itself. The board is read and written field by field as bytes, so a
 * change can be stored as a field and a value.
 */
#include "record/stream.h"

#include <cstring>

#include "version/version.h"

namespace vortelle::record {

// Fields 0 to 3 are DirectPLbl, 4 to 7 BulletLbl, and AliveLbl starts at 10: field 6 reads
// BulletLbl[2], field 11 AliveLbl[1]. SetBoardValue must keep the same numbering, or playback
// would change the wrong field.
std::uint8_t BoardValue(const TControlBoard& b, TBoardField field) {
  const int f = int(field);
  if (f < 4) return std::uint8_t(b.DirectPLbl[std::size_t(f)]);
  if (f < 8) return std::uint8_t(b.BulletLbl[std::size_t(f - 4)]);
  if (field == TBoardField::Pause) return std::uint8_t(b.PauseLbl);
  if (field == TBoardField::Quit) return std::uint8_t(b.QuitLbl);
  return b.AliveLbl[std::size_t(f - 10)] ? 1 : 0;
}

void SetBoardValue(TControlBoard& b, TBoardField field, std::uint8_t v) {
  const int f = int(field);
  if (f < 4)
    b.DirectPLbl[std::size_t(f)] = char(v);
  else if (f < 8)
    b.BulletLbl[std::size_t(f - 4)] = char(v);
  else if (field == TBoardField::Pause)
    b.PauseLbl = char(v);
  else if (field == TBoardField::Quit)
    b.QuitLbl = char(v);
  else
    b.AliveLbl[std::size_t(f - 10)] = v != 0;
}

bool TLabelChange::operator==(const TLabelChange& o) const {
  return Label == o.Label && State.Caption == o.State.Caption && State.Left == o.State.Left &&
         State.Top == o.State.Top && State.Color == o.State.Color &&
         State.Visible == o.State.Visible;
}

// Stores each list as a half-open range: with 5 resizes held, 2 new ones give begin 5 and end 7,
// and an empty list gives equal ends.
void TReplay::AddPoint(std::uint64_t index, const std::vector<TSize>& resizes,
                       const std::vector<TBoardChange>& board,
                       const std::vector<TLabelChange>& labels) {
  TPointChanges p;
  p.ResizeBegin = std::uint32_t(Resizes.size());
  Resizes.insert(Resizes.end(), resizes.begin(), resizes.end());
  p.ResizeEnd = std::uint32_t(Resizes.size());
  p.BoardBegin = std::uint32_t(BoardChanges.size());
  BoardChanges.insert(BoardChanges.end(), board.begin(), board.end());
  p.BoardEnd = std::uint32_t(BoardChanges.size());
  p.LabelBegin = std::uint32_t(LabelChanges.size());
  LabelChanges.insert(LabelChanges.end(), labels.begin(), labels.end());
  p.LabelEnd = std::uint32_t(LabelChanges.size());
  // Payload is taken before the push below, so it is the position the new point will get. The
  // answer kind is a filler for events that are not answers.
  Events.push_back(TEvent{TEventKind::Point, TAnswerKind::CalendarSeconds,
                          std::uint32_t(Points.size()), index, 0});
  Points.push_back(p);
}

void TReplay::AddAnswer(TAnswerKind kind, std::uint64_t index, std::int64_t value) {
  Events.push_back(TEvent{TEventKind::Answer, kind, 0, index, value});
}

void TReplay::AddMap(std::uint64_t round, std::uint32_t map_index) {
  Events.push_back(TEvent{TEventKind::Map, TAnswerKind::CalendarSeconds, map_index, round, 0});
}

// The replay has room for one message, so a second call would replace the first.
void TReplay::AddMapError(std::uint64_t round, std::string message) {
  MapError = std::move(message);
  Events.push_back(TEvent{TEventKind::MapError, TAnswerKind::CalendarSeconds, 0, round, 0});
}

void TReplay::AddRoundEnd(std::uint64_t round, const TRoundEnd& end) {
  Events.push_back(TEvent{TEventKind::RoundEnd, TAnswerKind::CalendarSeconds,
                          std::uint32_t(Rounds.size()), round, 0});
  Rounds.push_back(end);
}

TReplaySummary Summarize(const TReplay& r) {
  TReplaySummary s;
  s.Players = r.Settings.Players;
  s.Rounds = r.Settings.Rounds;
  s.RoundsPlayed = r.RoundsPlayed();
  if (r.Settings.MapChoice == kCustomMapChoice) {
    const std::string& f = r.Settings.CustomMapFile;
    const std::size_t slash = f.find_last_of('/');
    s.Map = slash == std::string::npos ? f : f.substr(slash + 1);
  } else {
    s.Map = r.Settings.PremadeMap;
  }
  // Winner comes from the last round's scores and is one-based, with 0 for a tie. Scores 3, 5, 5
  // make player 2 the best, then raise count to 2, which gives 0. Testing count == 0 lets a
  // negative first score be taken as the best so far.
  if (!r.Rounds.empty()) {
    const std::array<float, 4>& scores = r.Rounds.back().Scores;
    float best = 0.0f;
    int count = 0;
    for (int p = 0; p < s.Players && p < 4; ++p) {
      const float v = scores[std::size_t(p)];
      if (count == 0 || v > best) {
        best = v;
        s.Winner = p + 1;
        count = 1;
      } else if (v == best) {
        ++count;
      }
    }
    if (count != 1) s.Winner = 0;
  }
  return s;
}

const char* ProgramVersion() {
  return VORTELLE_VERSION;
}

}  // namespace vortelle::record
