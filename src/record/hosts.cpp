/*
 * Wraps a live match's host to write a replay, and later answers a match from that replay. Both
 * sides count message points, calls per answer kind and rounds from zero; the recorder stores the
 * count as an event's Index, and playback uses the event when its own count gets there. What did
 * not change is not written, so a missing event means the last state or answer still holds. On
 * both sides Begin comes before the match and Finish after it, and playback checks the end of each
 * round against the recorded one.
 */
#include "record/hosts.h"

#include <cstring>
#include <stdexcept>

#include "record/arena_hash.h"

namespace vortelle::record {

bool SameLabel(const TPlayLabels::State& a, const TPlayLabels::State& b) {
  return a.Left == b.Left && a.Top == b.Top && a.Color == b.Color && a.Visible == b.Visible &&
         a.Caption == b.Caption;
}

void CopyLabel(TPlayLabels::State& to, const TPlayLabels::State& from) {
  to.Caption.assign(from.Caption);  // reuses the storage it has
  to.Left = from.Left;
  to.Top = from.Top;
  to.Color = from.Color;
  to.Visible = from.Visible;
}

namespace {

// Compares bytes because the repeat must be exact: 0.0f and -0.0f differ here, and a NaN matches a
// NaN with the same bits, both unlike ==.
bool SameBits(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

void ApplyLabel(TPlayLabels& labels, TPlayLabel id, const TPlayLabels::State& s) {
  labels.SetCaption(id, s.Caption);
  labels.SetLeft(id, s.Left);
  labels.SetTop(id, s.Top);
  labels.SetColor(id, s.Color);
  labels.SetVisible(id, s.Visible);
}

// ---- recording ---------------------------------------------------------------------------

TRecordingHost::TRecordingHost(IMatchHost& inner, TArena& arena, TPlayLabels& labels,
                               TControlBoard& board, TMapAccess maps)
    : inner_(inner), arena_(arena), labels_(labels), board_(board), maps_(std::move(maps)) {}

void TRecordingHost::Begin(const TMatchSettings& settings, std::int64_t start_time,
                           std::string label_font) {
  replay_ = TReplay{};
  replay_.ProgramVersion = ProgramVersion();
  replay_.StartTime = start_time;
  replay_.Settings = settings;
  replay_.LabelFont = std::move(label_font);
  replay_.Client = TSize{arena_.ClientWidth(), arena_.ClientHeight()};
  replay_.Board = board_;
  for (int i = 0; i < kPlayLabelCount; ++i)
    replay_.Labels[std::size_t(i)] = labels_.Get(TPlayLabel(i));
  unkeepable_.clear();
  points_ = rounds_started_ = 0;
  calls_ = {};
  // last_ keeps its old values, but with have_ false they are not looked at, so the first answer
  // of each kind is written.
  have_ = {};
  resizes_.clear();
}

void TRecordingHost::NoteResize(int width, int height) {
  resizes_.push_back(TSize{width, height});
}

// Records the net difference in board and labels across handle: a field that changes and changes
// back within one point leaves no trace. Resizes are kept as a sequence instead, including those
// noted since the previous point.
template <typename F>
void TRecordingHost::Point(F handle) {
  const TControlBoard board = board_;
  for (int i = 0; i < kPlayLabelCount; ++i)
    CopyLabel(labels_before_[std::size_t(i)], labels_.Get(TPlayLabel(i)));
  const TSize size{arena_.ClientWidth(), arena_.ClientHeight()};

  handle();

  // A platform that does not tell of its resizes still gets the last size right.
  if (resizes_.empty() && (arena_.ClientWidth() != size.Width || arena_.ClientHeight() != size.Height))
    resizes_.push_back(TSize{arena_.ClientWidth(), arena_.ClientHeight()});
  board_changes_.clear();
  for (int f = 0; f < kBoardFieldCount; ++f) {
    const std::uint8_t now = BoardValue(board_, TBoardField(f));
    if (now != BoardValue(board, TBoardField(f)))
      board_changes_.push_back(TBoardChange{TBoardField(f), now});
  }
  label_changes_.clear();
  for (int i = 0; i < kPlayLabelCount; ++i) {
    const TPlayLabels::State& now = labels_.Get(TPlayLabel(i));
    if (!SameLabel(now, labels_before_[std::size_t(i)]))
      label_changes_.push_back(TLabelChange{TPlayLabel(i), now});
  }
  // A point without changes gets no event but is still counted: changes at points 0 and 3 give two
  // events, with Index 0 and 3.
  if (!resizes_.empty() || !board_changes_.empty() || !label_changes_.empty())
    replay_.AddPoint(points_, resizes_, board_changes_, label_changes_);
  resizes_.clear();
  if (on_point_) on_point_(points_);
  ++points_;
}

void TRecordingHost::ProcessMessages() {
  Point([this] { inner_.ProcessMessages(); });
}

void TRecordingHost::ProcessMessagesWhilePaused() {
  Point([this] { inner_.ProcessMessagesWhilePaused(); });
}

// Writes an answer only when it differs from the last one of its kind, but counts each call.
// PlayWidth answers of 800, 800 and 640 give events with Index 0 and 2, and playback fills call 1
// with the 800 it read before.
std::int64_t TRecordingHost::Answer(TAnswerKind kind, std::int64_t value) {
  const std::size_t k = std::size_t(kind);
  if (!have_[k] || last_[k] != value) replay_.AddAnswer(kind, calls_[k], value);
  have_[k] = true;
  last_[k] = value;
  ++calls_[k];
  return value;
}

std::uint32_t TRecordingHost::CalendarSeconds() {
  return std::uint32_t(Answer(TAnswerKind::CalendarSeconds, inner_.CalendarSeconds()));
}

bool TRecordingHost::PlayVisible() {
  return Answer(TAnswerKind::PlayVisible, inner_.PlayVisible() ? 1 : 0) != 0;
}

int TRecordingHost::PlayWidth() {
  return int(Answer(TAnswerKind::PlayWidth, inner_.PlayWidth()));
}

void TRecordingHost::PlaceMap(TArena& arena, const TMatchSettings& settings) {
  // Counted for premade maps too, so that Index stays the zero-based round even though those
  // rounds write no map event.
  const std::uint64_t round = rounds_started_++;
  if (settings.MapChoice != kCustomMapChoice) {
    inner_.PlaceMap(arena, settings);
    return;
  }
  try {
    std::string bytes = maps_.ReadFile(settings.CustomMapFile);
    maps_.PlaceBytes(arena, settings.CustomMapFile, bytes);
    // Tested after placing, so the round is still played; just the replay is given up, and the
    // reason stays until the next Begin.
    if (bytes.size() > kMaxMapBytes) {
      unkeepable_ = "the map file is too large to keep in a replay";
      return;
    }
    // Compared with the last stored map alone: rounds with maps A, A, B, A store A, B, A and point
    // to 0, 0, 1, 2.
    if (replay_.Maps.empty() || replay_.Maps.back() != bytes) replay_.Maps.push_back(std::move(bytes));
    replay_.AddMap(round, std::uint32_t(replay_.Maps.size() - 1));
  } catch (const std::exception& e) {
    replay_.AddMapError(round, e.what());
    throw;
  }
}

// The arena is hashed and the points are counted before inner hears of the round, so nothing inner
// does then can alter the record. Playback compares at the same moment.
void TRecordingHost::OnRoundOver(const TMatch& match) {
  TRoundEnd end;
  end.Ticks = match.Tick();
  end.Winner = match.Winner();
  for (int r = 0; r < 4; ++r) end.Scores[std::size_t(r)] = match.Rider(r).Score;
  end.Hash = ArenaHash(arena_);
  end.MessagePoints = points_;
  replay_.AddRoundEnd(std::uint64_t(match.RoundIndex()), end);
  inner_.OnRoundOver(match);
}

TReplay& TRecordingHost::Finish() {
  replay_.End = replay_.RoundsPlayed() == replay_.Settings.Rounds && replay_.MapError.empty()
                    ? TMatchEnd::Finished
                    : TMatchEnd::Stopped;
  return replay_;
}

// ---- playback ----------------------------------------------------------------------------

TPlaybackHost::TPlaybackHost(const TReplay& replay, IMatchHost& inner, TArena& arena,
                             TPlayLabels& labels, TControlBoard& board, TMapAccess maps)
    : replay_(replay),
      inner_(inner),
      arena_(arena),
      labels_(labels),
      board_(board),
      maps_(std::move(maps)) {}

// need_ is asked before anything is read from the replay, which may still be arriving. If it
// refuses, the state is set up all the same, but PlayVisible answers false. Counts and cursors are
// not reset, so one host plays one match.
void TPlaybackHost::Begin() {
  if (need_ && !need_(0)) stopped_ = true;
  arena_.Resize(replay_.Client.Width, replay_.Client.Height);
  if (on_resize_) on_resize_(replay_.Client.Width, replay_.Client.Height);
  for (int i = 0; i < kPlayLabelCount; ++i)
    ApplyLabel(labels_, TPlayLabel(i), replay_.Labels[std::size_t(i)]);
  board_ = replay_.Board;
}

// Moves the cursor to the next wanted event without consuming it; the caller steps past it once
// used. Kinds are interleaved in one list, so each has its own cursor. At the end the cursor stays
// put and can go on when more events arrive.
const TEvent* TPlaybackHost::Next(std::size_t& cursor, TEventKind kind, TAnswerKind answer) const {
  const std::vector<TEvent>& ev = replay_.Events;
  while (cursor < ev.size() &&
         (ev[cursor].Kind != kind || (kind == TEventKind::Answer && ev[cursor].Answer != answer)))
    ++cursor;
  return cursor < ev.size() ? &ev[cursor] : nullptr;
}

void TPlaybackHost::ApplyPoint() {
  const TEvent* e = Next(point_cursor_, TEventKind::Point, TAnswerKind::CalendarSeconds);
  if (e != nullptr && e->Index == points_) {
    const TPointChanges& p = replay_.Points[e->Payload];
    for (std::uint32_t i = p.ResizeBegin; i < p.ResizeEnd; ++i) {
      const TSize& s = replay_.Resizes[i];
      arena_.Resize(s.Width, s.Height);
      if (on_resize_) on_resize_(s.Width, s.Height);
    }
    for (std::uint32_t i = p.BoardBegin; i < p.BoardEnd; ++i)
      SetBoardValue(board_, replay_.BoardChanges[i].Field, replay_.BoardChanges[i].Value);
    for (std::uint32_t i = p.LabelBegin; i < p.LabelEnd; ++i)
      ApplyLabel(labels_, replay_.LabelChanges[i].Label, replay_.LabelChanges[i].State);
    ++point_cursor_;
  }
  ++points_;
  // The count has already moved on, so this asks for the step after the point just applied: after
  // point 0 it calls need_(1). e is not used past here, as a growing list could move its events.
  if (need_ && !stopped_ && !need_(points_)) stopped_ = true;
}

void TPlaybackHost::ProcessMessages() {
  ApplyPoint();
  inner_.ProcessMessages();
}

void TPlaybackHost::ProcessMessagesWhilePaused() {
  // The recorded pause ends by itself; nothing real is awaited.
  ApplyPoint();
  // A pause that nothing recorded can end (no change and no answer to come) would last for ever.
  // (A stream still arriving has the rest to come.)
  if (need_) {
    inner_.ProcessMessages();
    return;
  }
  const TEvent* point = Next(point_cursor_, TEventKind::Point, TAnswerKind::CalendarSeconds);
  const std::size_t k = std::size_t(TAnswerKind::PlayVisible);
  const TEvent* visible = Next(answer_cursor_[k], TEventKind::Answer, TAnswerKind::PlayVisible);
  // PlaceMap counts a round as it starts, so rounds_started_ is already the one-based number to
  // report; before the first map, 0 is reported as 1.
  if (point == nullptr && visible == nullptr)
    Diverged(int(rounds_started_ == 0 ? 1 : rounds_started_));
  inner_.ProcessMessages();
}

// Without an event for this call number, the last answer is given again. Before the first answer
// there is none to repeat: that is a divergence, and the initial 0 is returned.
std::int64_t TPlaybackHost::Answer(TAnswerKind kind) {
  const std::size_t k = std::size_t(kind);
  const TEvent* e = Next(answer_cursor_[k], TEventKind::Answer, kind);
  if (e != nullptr && e->Index == calls_[k]) {
    last_[k] = e->Value;
    have_[k] = true;
    ++answer_cursor_[k];
  } else if (!have_[k]) {
    // The recording never answered this question here: it was another match.
    Diverged(int(rounds_started_ == 0 ? 1 : rounds_started_));
  }
  ++calls_[k];
  return last_[k];
}

std::uint32_t TPlaybackHost::CalendarSeconds() {
  return std::uint32_t(Answer(TAnswerKind::CalendarSeconds));
}

bool TPlaybackHost::PlayVisible() {
  // Asked before the other conditions are looked at, so the call is counted even when they turn
  // the answer to false.
  const bool visible = Answer(TAnswerKind::PlayVisible) != 0;
  return visible && !stopped_ && divergence_.empty();
}

int TPlaybackHost::PlayWidth() {
  return int(Answer(TAnswerKind::PlayWidth));
}

void TPlaybackHost::PlaceMap(TArena& arena, const TMatchSettings& settings) {
  const std::uint64_t round = rounds_started_++;
  if (settings.MapChoice != kCustomMapChoice) {
    if (maps_.PlacePremade) maps_.PlacePremade(arena, settings);
    return;
  }
  const std::vector<TEvent>& ev = replay_.Events;
  while (map_cursor_ < ev.size() && ev[map_cursor_].Kind != TEventKind::Map &&
         ev[map_cursor_].Kind != TEventKind::MapError)
    ++map_cursor_;
  if (map_cursor_ == ev.size() || ev[map_cursor_].Index != round) {
    Diverged(int(round + 1));
    throw std::runtime_error(divergence_);
  }
  const TEvent& e = ev[map_cursor_++];
  if (e.Kind == TEventKind::MapError) throw std::runtime_error(replay_.MapError);
  maps_.PlaceBytes(arena, settings.CustomMapFile, replay_.Maps[e.Payload]);
}

void TPlaybackHost::OnRoundOver(const TMatch& match) {
  const int round = match.RoundIndex();
  const TEvent* e = Next(round_cursor_, TEventKind::RoundEnd, TAnswerKind::CalendarSeconds);
  bool same = e != nullptr && e->Index == std::uint64_t(round);
  if (same) {
    const TRoundEnd& want = replay_.Rounds[e->Payload];
    // The hash comes last, so the arena is hashed only when ticks, winner and message points
    // already agree.
    same = want.Ticks == match.Tick() && want.Winner == match.Winner() &&
           want.MessagePoints == points_ && want.Hash == ArenaHash(arena_);
    for (int r = 0; r < 4; ++r)
      same = same && SameBits(want.Scores[std::size_t(r)], match.Rider(r).Score);
    ++round_cursor_;
  }
  if (same)
    ++rounds_checked_;
  else
    Diverged(round + 1);
  inner_.OnRoundOver(match);
}

// Keeps the first round reported; once the text is set, PlayVisible answers false.
void TPlaybackHost::Diverged(int round) {
  if (divergence_.empty()) divergence_ = "Replay diverged in round " + std::to_string(round);
}

// A stopped playback is not a divergence. Otherwise a recording with 5 rounds played, of which 3
// were checked, reports round 4.
void TPlaybackHost::Finish() {
  if (stopped_ || !divergence_.empty()) return;
  if (rounds_checked_ != replay_.RoundsPlayed()) Diverged(rounds_checked_ + 1);
}

}  // namespace vortelle::record
