/*
 * Records a match as a replay and plays one back, by standing between the match and an inner host.
 * TRecordingHost passes questions and message points on and notes what came back; TStepHost feeds
 * a match from a step source instead. Both count message points, calls per question and started
 * rounds in the same way, and those counts are what tie a recorded item to its place in playback.
 * A step holds the answers given since the previous point together with the changes made at its
 * own point. At a round's end, playback compares the result with the recorded one.
 */
#include "record/hosts.h"

#include <cstring>
#include <stdexcept>

#include "record/arena_hash.h"
#include "record/codec.h"

namespace vortelle::record {

namespace {

// Stricter than ==: 0.0 and -0.0 differ, while a NaN matches itself if the bits agree.
bool SameBits(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

// ---- recording ---------------------------------------------------------------------------

TRecordingHost::TRecordingHost(IMatchHost& inner, TArena& arena, TPlayLabels& labels,
                               TControlBoard& board, TMapAccess maps)
    : inner_(inner), arena_(arena), labels_(labels), board_(board), maps_(std::move(maps)) {}

// The start is taken from the arena, labels and board as they stand now, so call this once they
// are set up and before the first message point. The counters and lists of an earlier match are
// dropped.
void TRecordingHost::Begin(const TMatchSettings& settings, std::int64_t start_time,
                           std::string label_font) {
  replay_ = TReplay{};
  replay_.Start = TakeStart(settings, start_time, std::move(label_font), arena_, labels_, board_);
  unkeepable_.clear();
  points_ = rounds_started_ = 0;
  calls_ = {};
  last_ = {};
  step_.Clear();
  noted_.clear();
}

// Gathers sizes until the running or next message point moves them into its step.
void TRecordingHost::NoteResize(int width, int height) {
  noted_.push_back(TSize{width, height});
}

void TRecordingHost::Keep() {
  if (!unkeepable_.empty()) return;
  // The reader's limits: a longer match is not kept, and not held in memory either.
  if (replay_.Steps.size() >= kMaxEvents || replay_.Answers.size() + step_.Answers.size() > kMaxEvents ||
      replay_.Resizes.size() + step_.Resizes.size() > kMaxEvents ||
      replay_.BoardChanges.size() + step_.Board.size() > kMaxEvents ||
      replay_.LabelChanges.size() + step_.Labels.size() > kMaxEvents) {
    unkeepable_ = "the match is too long to keep in a replay";
    replay_.Steps.clear();
    return;
  }
  // The same limit ReadChanges sets for one step; a step beyond it would make the file unreadable.
  if (step_.Resizes.size() > kMaxStepResizes) {
    unkeepable_ = "the window was resized too often at once to keep in a replay";
    return;
  }
  replay_.AddStep(points_, step_);
}

// Takes the board, labels and size before the messages are handled and stores what differs
// afterwards. step_ may already hold answers given since the last point, so they share this
// point's step.
template <typename F>
void TRecordingHost::Point(F handle) {
  const TControlBoard board = board_;
  labels_before_.Take(labels_);
  const TSize size{arena_.ClientWidth(), arena_.ClientHeight()};

  handle();

  // A platform that does not tell of its resizes still gets the last size right.
  if (noted_.empty() && (arena_.ClientWidth() != size.Width || arena_.ClientHeight() != size.Height))
    noted_.push_back(TSize{arena_.ClientWidth(), arena_.ClientHeight()});
  step_.Resizes.assign(noted_.begin(), noted_.end());
  noted_.clear();
  DiffBoard(board, board_, step_.Board);
  labels_before_.Diff(labels_, step_.Labels);
  if (!step_.Empty()) Keep();
  step_.Clear();
  // Counted even when nothing was stored, because TStepHost counts each point it passes and the
  // numbers must agree.
  ++points_;
}

void TRecordingHost::ProcessMessages() {
  Point([this] { inner_.ProcessMessages(); });
}

void TRecordingHost::ProcessMessagesWhilePaused() {
  Point([this] { inner_.ProcessMessagesWhilePaused(); });
}

// Stores an answer when it differs from the last one of its kind, but counts the call either way.
// Playback fills the gaps by repeating the last value.
std::int64_t TRecordingHost::Answer(TAnswerKind kind, std::int64_t value) {
  const std::size_t k = std::size_t(kind);
  if (last_.Differs(kind, value)) step_.Answers.push_back(TAnswer{kind, value, calls_[k]});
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
  // Counted before the premade branch, so round numbers stay right whatever kind of map is used.
  const std::uint64_t round = rounds_started_++;
  if (settings.MapChoice != kCustomMapChoice) {
    inner_.PlaceMap(arena, settings);
    return;
  }
  try {
    std::string bytes = maps_.ReadFile(settings.CustomMapFile);
    // The map is placed before its size is looked at, so a file too large for a replay still plays
    // and just the recording is given up.
    maps_.PlaceBytes(arena, settings.CustomMapFile, bytes);
    if (bytes.size() > kMaxMapBytes) {
      unkeepable_ = "the map file is too large to keep in a replay";
      return;
    }
    const std::string& current =
        replay_.MapChanges.empty() ? replay_.Start.Map : replay_.MapChanges.back().Bytes;
    if (round == 0)
      replay_.Start.Map = std::move(bytes);
    else if (bytes != current)
      replay_.MapChanges.push_back(TMapChange{round, std::move(bytes)});
  } catch (const std::exception& e) {
    // A file that cannot be read or placed becomes part of the recording. Playback throws the same
    // text in the same round, and here the exception goes on to the caller.
    replay_.HasMapError = true;
    replay_.MapErrorRound = round;
    replay_.MapError = e.what();
    throw;
  }
}

// Taken before the inner host hears of the round's end, so the hash and point count describe the
// moment that TStepHost::OnRoundOver checks.
void TRecordingHost::OnRoundOver(const TMatch& match) {
  TRoundEnd end;
  end.Ticks = match.Tick();
  end.Winner = match.Winner();
  for (int r = 0; r < 4; ++r) end.Scores[std::size_t(r)] = match.Rider(r).Score;
  end.Hash = ArenaHash(arena_);
  end.MessagePoints = points_;
  replay_.Rounds.push_back(end);
  inner_.OnRoundOver(match);
}

TReplay& TRecordingHost::Finish() {
  // The answers after the last message point.
  if (!step_.Empty()) Keep();
  step_.Clear();
  // Needs all rounds and no map error, which keeps the end within what TReplayChecks::End accepts.
  replay_.End = replay_.RoundsPlayed() == replay_.Start.Settings.Rounds && !replay_.HasMapError
                    ? TMatchEnd::Finished
                    : TMatchEnd::Stopped;
  // What the reader would refuse is not kept either: the same checks, run once.
  if (unkeepable_.empty()) unkeepable_ = CheckKeepable(replay_);
  return replay_;
}

// ---- the steps of a replay ---------------------------------------------------------------

const TStep* TReplaySteps::Step(std::uint64_t point) {
  // next_ moves forwards only, so points must be asked for in rising order, and a second call for
  // the same point finds nothing. The returned step is overwritten by the next one fetched.
  const std::vector<TStoredStep>& steps = replay_.Steps;
  while (next_ < steps.size() && steps[next_].Point < point) ++next_;
  if (next_ == steps.size() || steps[next_].Point != point) return nullptr;
  replay_.GetStep(next_++, step_);
  return &step_;
}

// True when no unread step lies at or after point. An empty list is caught by the first test,
// before back() is used.
bool TReplaySteps::Exhausted(std::uint64_t point) const {
  const std::vector<TStoredStep>& steps = replay_.Steps;
  return next_ == steps.size() || steps.back().Point < point;
}

// In the round of a map error this gives null with the message; in later rounds null with error
// left alone, which the caller treats as divergence.
const std::string* TReplaySteps::Map(std::uint64_t round, std::string& error) {
  if (replay_.HasMapError && round >= replay_.MapErrorRound) {
    if (round == replay_.MapErrorRound) error = replay_.MapError;
    return nullptr;
  }
  // The latest change at or before the round wins. With changes in rounds 2 and 5, round 4 gets
  // the map of round 2 and round 1 the start's.
  for (auto m = replay_.MapChanges.rbegin(); m != replay_.MapChanges.rend(); ++m)
    if (m->Round <= round) return &m->Bytes;
  return &replay_.Start.Map;
}

const TRoundEnd* TReplaySteps::RoundEnd(std::size_t round) const {
  return round < replay_.Rounds.size() ? &replay_.Rounds[round] : nullptr;
}

// ---- playback ----------------------------------------------------------------------------

TStepHost::TStepHost(IStepSource& source, IMatchHost& inner, TArena& arena, TPlayLabels& labels,
                     TControlBoard& board, TMapAccess maps, TPlayback kind)
    : source_(source),
      inner_(inner),
      arena_(arena),
      labels_(labels),
      board_(board),
      maps_(std::move(maps)),
      kind_(kind) {}

void TStepHost::Begin(const TMatchStart& start) {
  ApplyStart(start, arena_, labels_, board_, on_resize_);
}

// Fetches the step of the coming point once, since its answers are needed before the point is
// reached, while its changes wait for ApplyPoint. Its answers go into one queue per kind.
const TStep* TStepHost::Coming() {
  if (fetched_) return coming_;
  fetched_ = true;
  coming_ = source_.Step(points_);
  if (coming_ != nullptr)
    for (const TAnswer& a : coming_->Answers) pending_[std::size_t(a.Kind)].push_back(a);
  else if (source_.Over())
    stopped_ = true;
  return coming_;
}

void TStepHost::ApplyPoint() {
  // Also queues the step's answers if no question was asked since the last point.
  const TStep* s = Coming();
  if (!source_.Pass(points_))
    stopped_ = true;
  else if (s != nullptr)
    ApplyChanges(*s, arena_, labels_, board_, on_resize_);
  fetched_ = false;
  coming_ = nullptr;
  ++points_;
}

void TStepHost::ProcessMessages() {
  ApplyPoint();
  // A live match that ended here has nothing more to hand on.
  if (kind_ == TPlayback::Live && stopped_) return;
  inner_.ProcessMessages();
}

void TStepHost::ProcessMessagesWhilePaused() {
  // The recorded pause ends by itself; nothing real is awaited.
  ApplyPoint();
  if (kind_ == TPlayback::Live && stopped_) return;
  // A pause that nothing to come can end (no step and no visibility answer) would last for ever;
  // one that the step just applied ended is over.
  const std::size_t k = std::size_t(TAnswerKind::PlayVisible);
  // ApplyPoint has already moved points_ on, so this asks about the points still to come.
  if (board_.PauseLbl == 'p' && source_.Exhausted(points_) && pending_head_[k] == pending_[k].size())
    Diverged(RoundNow());
  inner_.ProcessMessages();
}

// Uses a queued answer when its call number comes up and repeats the last value in between. With 1
// stored for call 0 and 0 for call 2, calls 0 to 2 return 1, 1, 0. A live stream must hold an
// answer for each call.
std::int64_t TStepHost::Answer(TAnswerKind kind) {
  Coming();
  const std::size_t k = std::size_t(kind);
  std::vector<TAnswer>& queue = pending_[k];
  std::size_t& head = pending_head_[k];
  if (head < queue.size() && queue[head].Call == calls_[k]) {
    last_[k] = queue[head].Value;
    have_[k] = true;
    if (++head == queue.size()) {
      queue.clear();  // keeps its storage
      head = 0;
    }
  } else if (kind_ == TPlayback::Live) {
    // Every question a live stream's sender asked travels with its answer; one without is this
    // machine's own. A stream that stopped answers nothing more and has gone, not diverged.
    if (!stopped_ && !source_.Over()) source_.Mismatch();
    stopped_ = true;
  } else if (!have_[k] || (head < queue.size() && queue[head].Call < calls_[k])) {
    // The recording never answered this question here, or answered one never asked: it was
    // another match.
    Diverged(RoundNow());
  }
  ++calls_[k];
  return last_[k];
}

std::uint32_t TStepHost::CalendarSeconds() {
  return std::uint32_t(Answer(TAnswerKind::CalendarSeconds));
}

bool TStepHost::PlayVisible() {
  // Asked first so that the call is counted even if the match is already stopped or diverged, when
  // the result is false anyway.
  const bool visible = Answer(TAnswerKind::PlayVisible) != 0;
  return visible && !stopped_ && divergence_.empty();
}

int TStepHost::PlayWidth() {
  return int(Answer(TAnswerKind::PlayWidth));
}

void TStepHost::PlaceMap(TArena& arena, const TMatchSettings& settings) {
  const std::uint64_t round = rounds_started_++;
  if (kind_ == TPlayback::Live) return inner_.PlaceMap(arena, settings);
  if (settings.MapChoice != kCustomMapChoice) {
    if (maps_.PlacePremade) maps_.PlacePremade(arena, settings);
    return;
  }
  std::string error;
  const std::string* bytes = source_.Map(round, error);
  if (bytes == nullptr) {
    // A message means the recording failed here as well, so the same failure is repeated. Without
    // one, the recording never reached this round's map.
    if (!error.empty()) throw std::runtime_error(error);
    Diverged(int(round + 1));
    throw std::runtime_error(divergence_);
  }
  maps_.PlaceBytes(arena, settings.CustomMapFile, *bytes);
}

void TStepHost::OnRoundOver(const TMatch& match) {
  if (kind_ == TPlayback::Live) return inner_.OnRoundOver(match);
  const int round = match.RoundIndex();
  const TRoundEnd* want = source_.RoundEnd(std::size_t(round));
  // The null test must come first, and the hash, which goes over the whole arena, is worked out
  // only if the cheaper fields agree.
  bool same = want != nullptr && want->Ticks == match.Tick() && want->Winner == match.Winner() &&
              want->MessagePoints == points_ && want->Hash == ArenaHash(arena_);
  for (int r = 0; r < 4 && same; ++r) same = SameBits(want->Scores[std::size_t(r)], match.Rider(r).Score);
  if (same)
    ++rounds_checked_;
  else
    Diverged(round + 1);
  inner_.OnRoundOver(match);
}

// Keeps the first divergence, since later ones may just follow from it. round counts from 1.
void TStepHost::Diverged(int round) {
  if (divergence_.empty()) divergence_ = "Replay diverged in round " + std::to_string(round);
}

void TStepHost::Finish() {
  if (stopped_ || !divergence_.empty()) return;
  // rounds_checked_ is also the index of the next round end expected, so finding one there means
  // the recording went on longer than this match.
  if (source_.RoundEnd(std::size_t(rounds_checked_)) != nullptr) Diverged(rounds_checked_ + 1);
}

}  // namespace vortelle::record
