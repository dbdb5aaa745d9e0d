/*
 * Moves a match's outside world (arena size, labels, control board) in and out of the plain
 * structures that a recording or a playback works with. TakeStart and ApplyStart handle the state
 * at the beginning. During the match, TLabelSnapshot and DiffBoard find what one message point
 * changed, and ApplyChanges acts the same changes out again. TReplay packs such steps end to end
 * into flat tables and unpacks them by index, and Summarize reduces a replay to one line of a
 * list.
 */
#include "record/stream.h"

#include "version/version.h"

namespace vortelle::record {

// Relies on the order of TBoardField: 0 to 3 index DirectPLbl, 4 to 7 BulletLbl, 10 to 13
// AliveLbl. Bullet3 is 6 and reads BulletLbl[2]; Alive2 is 11 and reads AliveLbl[1]. Reordering
// the enum breaks this function and SetBoardValue together.
std::uint8_t BoardValue(const TControlBoard& b, TBoardField field) {
  const int f = int(field);
  if (f < 4) return std::uint8_t(b.DirectPLbl[std::size_t(f)]);
  if (f < 8) return std::uint8_t(b.BulletLbl[std::size_t(f - 4)]);
  if (field == TBoardField::Pause) return std::uint8_t(b.PauseLbl);
  if (field == TBoardField::Quit) return std::uint8_t(b.QuitLbl);
  return b.AliveLbl[std::size_t(f - 10)] ? 1 : 0;
}

// The inverse of BoardValue, with the same index ranges. For the alive fields any nonzero value
// counts as true, so 2 written reads back as 1.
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

// Compares the same five members that CopyLabel and ApplyLabel carry. A member added to State has
// to go into all three, or its changes would be neither noticed nor replayed.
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

void ApplyLabel(TPlayLabels& labels, TPlayLabel id, const TPlayLabels::State& s) {
  labels.SetCaption(id, s.Caption);
  labels.SetLeft(id, s.Left);
  labels.SetTop(id, s.Top);
  labels.SetColor(id, s.Color);
  labels.SetVisible(id, s.Visible);
}

TMatchStart TakeStart(const TMatchSettings& settings, std::int64_t start_time, std::string label_font,
                      const TArena& arena, const TPlayLabels& labels, const TControlBoard& board) {
  TMatchStart s;
  s.Version = ProgramVersion();
  s.StartTime = start_time;
  s.Settings = settings;
  s.Client = TSize{arena.ClientWidth(), arena.ClientHeight()};
  for (int i = 0; i < kPlayLabelCount; ++i) s.Labels[std::size_t(i)] = labels.Get(TPlayLabel(i));
  s.LabelFont = std::move(label_font);
  s.Board = board;
  return s;
}

void ApplyStart(const TMatchStart& start, TArena& arena, TPlayLabels& labels, TControlBoard& board,
                const std::function<void(int, int)>& on_resize) {
  arena.Resize(start.Client.Width, start.Client.Height);
  if (on_resize) on_resize(start.Client.Width, start.Client.Height);
  for (int i = 0; i < kPlayLabelCount; ++i)
    ApplyLabel(labels, TPlayLabel(i), start.Labels[std::size_t(i)]);
  board = start.Board;
}

void TLabelSnapshot::Take(const TPlayLabels& labels) {
  for (int i = 0; i < kPlayLabelCount; ++i) CopyLabel(before_[std::size_t(i)], labels.Get(TPlayLabel(i)));
}

// Stores the label's whole state even when one member changed, so a change can be applied without
// knowing earlier ones.
void TLabelSnapshot::Diff(const TPlayLabels& labels, std::vector<TLabelChange>& changes) const {
  for (int i = 0; i < kPlayLabelCount; ++i) {
    const TPlayLabels::State& now = labels.Get(TPlayLabel(i));
    if (!SameLabel(now, before_[std::size_t(i)])) changes.push_back(TLabelChange{TPlayLabel(i), now});
  }
}

void DiffBoard(const TControlBoard& before, const TControlBoard& now, std::vector<TBoardChange>& changes) {
  for (int f = 0; f < kBoardFieldCount; ++f) {
    const std::uint8_t v = BoardValue(now, TBoardField(f));
    if (v != BoardValue(before, TBoardField(f))) changes.push_back(TBoardChange{TBoardField(f), v});
  }
}

void ApplyChanges(const TStep& step, TArena& arena, TPlayLabels& labels, TControlBoard& board,
                  const std::function<void(int, int)>& on_resize) {
  for (const TSize& s : step.Resizes) {
    arena.Resize(s.Width, s.Height);
    if (on_resize) on_resize(s.Width, s.Height);
  }
  for (const TBoardChange& c : step.Board) SetBoardValue(board, c.Field, c.Value);
  for (const TLabelChange& c : step.Labels) ApplyLabel(labels, c.Label, c.State);
}

// Each end is the table's size after the step's rows went in, so the inserts must come first. With
// 5 answers stored and 2 in the step, AnswerEnd becomes 7 and the next step's answers begin at row
// 7. Callers must pass points in increasing order and leave out empty steps; neither is checked
// here.
void TReplay::AddStep(std::uint64_t point, const TStep& step) {
  Answers.insert(Answers.end(), step.Answers.begin(), step.Answers.end());
  Resizes.insert(Resizes.end(), step.Resizes.begin(), step.Resizes.end());
  BoardChanges.insert(BoardChanges.end(), step.Board.begin(), step.Board.end());
  LabelChanges.insert(LabelChanges.end(), step.Labels.begin(), step.Labels.end());
  Steps.push_back(TStoredStep{point, std::uint32_t(Answers.size()), std::uint32_t(Resizes.size()),
                              std::uint32_t(BoardChanges.size()), std::uint32_t(LabelChanges.size())});
}

namespace {
// Copies the half-open range [begin, end), so equal bounds empty out. The bounds must lie within
// the table.
template <typename T>
void Slice(const std::vector<T>& table, std::uint32_t begin, std::uint32_t end, std::vector<T>& out) {
  out.assign(table.begin() + std::ptrdiff_t(begin), table.begin() + std::ptrdiff_t(end));
}
}  // namespace

// Needs i below Steps.size(). The step's message point is not copied; it stays in Steps[i].Point.
void TReplay::GetStep(std::size_t i, TStep& step) const {
  const TStoredStep none{};
  const TStoredStep& before = i == 0 ? none : Steps[i - 1];
  const TStoredStep& s = Steps[i];
  Slice(Answers, before.AnswerEnd, s.AnswerEnd, step.Answers);
  Slice(Resizes, before.ResizeEnd, s.ResizeEnd, step.Resizes);
  Slice(BoardChanges, before.BoardEnd, s.BoardEnd, step.Board);
  // Captions copied into the strings the step already has, so replaying allocates nothing
  // once they have been seen.
  const std::size_t n = s.LabelEnd - before.LabelEnd;
  // Drops only the surplus entries, because clearing the vector would destroy every caption's
  // buffer.
  if (step.Labels.size() > n) step.Labels.resize(n);
  while (step.Labels.size() < n) step.Labels.emplace_back();
  for (std::size_t k = 0; k < n; ++k) {
    const TLabelChange& from = LabelChanges[before.LabelEnd + k];
    step.Labels[k].Label = from.Label;
    CopyLabel(step.Labels[k].State, from.State);
  }
}

TReplaySummary Summarize(const TReplay& r) {
  TReplaySummary s;
  const TMatchSettings& settings = r.Start.Settings;
  s.Players = settings.Players;
  s.Rounds = settings.Rounds;
  s.RoundsPlayed = r.RoundsPlayed();
  if (settings.MapChoice == kCustomMapChoice) {
    const std::string& f = settings.CustomMapFile;
    // "maps/cave.bmp" gives "cave.bmp"; a name without a slash is kept whole.
    const std::size_t slash = f.find_last_of('/');
    s.Map = slash == std::string::npos ? f : f.substr(slash + 1);
  } else {
    s.Map = settings.PremadeMap;
  }
  // The winner comes from the last round's scores, not from that round's own Winner.
  if (!r.Rounds.empty()) {
    const std::array<float, 4>& scores = r.Rounds.back().Scores;
    float best = 0.0f;
    int count = 0;
    for (int p = 0; p < s.Players && p < 4; ++p) {
      const float v = scores[std::size_t(p)];
      // The count == 0 test lets the first player lead even with a negative score.
      if (count == 0 || v > best) {
        best = v;
        s.Winner = p + 1;
        count = 1;
      } else if (v == best) {
        ++count;
      }
    }
    // Scores 3, 5, 5 leave Winner at 2 and count at 2, so the tie is reset to 0 here; 3, 5, 4
    // keeps player 2.
    if (count != 1) s.Winner = 0;
  }
  return s;
}

const char* ProgramVersion() {
  return VORTELLE_VERSION;
}

}  // namespace vortelle::record
