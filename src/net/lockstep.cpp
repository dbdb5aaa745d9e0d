#include "net/lockstep.h"

#include "record/arena_hash.h"
#include "record/hosts.h"

namespace vortelle::net {

bool OwnsField(std::uint8_t riders, bool host, record::TBoardField field) {
  const int f = int(field);
  if (f < 4) return (riders >> f) & 1;
  if (f < 8) return (riders >> (f - 4)) & 1;
  if (field == record::TBoardField::Pause) return true;
  if (field == record::TBoardField::Quit) return host;
  return false;  // the bullets' flags belong to the match
}

TLockstepHost::TLockstepHost(IMatchHost& inner, TArena& arena, TPlayLabels& labels,
                             TControlBoard& board, ILockstepLink& link, std::uint8_t local_riders,
                             bool is_host)
    : inner_(inner),
      arena_(arena),
      labels_(labels),
      board_(board),
      link_(link),
      local_riders_(local_riders),
      is_host_(is_host) {
  local_.reserve(record::kBoardFieldCount);
  resizes_.reserve(kMaxResizes);
  label_changes_.reserve(kPlayLabelCount);
  link_.SetWantsOut([this] { return WantsOut(); });
}

TLockstepHost::~TLockstepHost() { link_.SetWantsOut({}); }

void TLockstepHost::Sleep(int ms) {
  // A match that ended here (this machine left, or the host's match stopped) waits for nothing.
  for (int left = ms; left > 0 && !ended_; left -= kWaitSliceMs) {
    inner_.Sleep(left < kWaitSliceMs ? left : kWaitSliceMs);
    KeepWaiting();
  }
}

bool TLockstepHost::KeepWaiting() {
  if (ended_) return false;
  link_.Idle();
  if (WantsOut()) {
    link_.Leave();
    ended_ = true;
  }
  return !ended_ && link_.Ended().empty();
}

bool THeldKeys::Handle(const std::function<bool()>& handle, TControlBoard& board) {
  // The keys write into the board as at a message point; what they did is taken back out and
  // held for the next one, so the board still changes only by the stream.
  const TControlBoard before = board;
  const bool shown = handle();
  bool quit = false;
  for (int f = 0; f < record::kBoardFieldCount; ++f) {
    const auto field = record::TBoardField(f);
    const std::uint8_t now = record::BoardValue(board, field);
    if (now == record::BoardValue(before, field)) continue;
    if (field == record::TBoardField::Quit) {
      quit = quit || now == 'q';
      continue;
    }
    value_[std::size_t(f)] = now;
    valid_[std::size_t(f)] = true;
  }
  board = before;
  return !shown || quit;
}

void THeldKeys::Release(TControlBoard& board) {
  for (int f = 0; f < record::kBoardFieldCount; ++f)
    if (valid_[std::size_t(f)]) {
      record::SetBoardValue(board, record::TBoardField(f), value_[std::size_t(f)]);
      valid_[std::size_t(f)] = false;
    }
}

bool TLockstepHost::WantsOut() {
  if (!wait_events_ || ended_) return false;
  return held_.Handle(wait_events_, board_);
}

void TLockstepHost::ProcessMessages() { Point(false); }

void TLockstepHost::ProcessMessagesWhilePaused() {
  // The pause ends when a bundle says so; waiting for it is the link's business, so the platform
  // must not block here.
  inner_.Sleep(kPausedPointMs);
  Point(true);
}

void TLockstepHost::Point(bool /*paused*/) {
  if (ended_) return;
  // The keys act on the board as this machine means it to be, its own changes still on their
  // way included; what they change is sent, and the board goes back to what the stream made it.
  const TControlBoard actual = board_;
  for (int f = 0; f < record::kBoardFieldCount; ++f)
    if (intent_valid_[std::size_t(f)])
      record::SetBoardValue(board_, record::TBoardField(f), intent_[std::size_t(f)]);
  const TControlBoard meant = board_;
  held_.Release(board_);
  const int width = arena_.ClientWidth(), height = arena_.ClientHeight();
  if (is_host_) labels_before_.Take(labels_);
  inner_.ProcessMessages();
  local_.clear();
  bool leave = false;
  for (int f = 0; f < record::kBoardFieldCount; ++f) {
    const auto field = record::TBoardField(f);
    const std::uint8_t now = record::BoardValue(board_, field);
    if (now == record::BoardValue(meant, field)) continue;
    if (OwnsField(local_riders_, is_host_, field)) {
      local_.push_back(record::TBoardChange{field, now});
      intent_[std::size_t(f)] = now;
      intent_until_[std::size_t(f)] = point_ + delay_;
      intent_valid_[std::size_t(f)] = true;
    } else if (field == record::TBoardField::Quit && now == 'q') {
      leave = true;
    }
  }
  board_ = actual;
  if (leave) {
    link_.Leave();
    ended_ = true;
    ++point_;
    return;
  }
  link_.Local(point_, local_);
  if (is_host_) {
    // A platform that does not tell of its resizes still gets the last size across.
    if (resizes_.empty() && (arena_.ClientWidth() != width || arena_.ClientHeight() != height))
      resizes_.push_back(record::TSize{arena_.ClientWidth(), arena_.ClientHeight()});
    label_changes_.clear();
    labels_before_.Diff(labels_, label_changes_);
    if (!resizes_.empty() || !label_changes_.empty()) link_.Layout(resizes_, label_changes_);
    resizes_.clear();
  }

  const TBundle* b = link_.At(point_, match_, board_);
  if (b == nullptr) {
    ended_ = true;
    ++point_;
    return;
  }
  // The host's own window made its layout changes already.
  if (!is_host_) {
    record::ApplyChanges(*b, arena_, labels_, board_, on_resize_);
  } else {
    for (const record::TBoardChange& c : b->Board) record::SetBoardValue(board_, c.Field, c.Value);
  }
  for (int f = 0; f < record::kBoardFieldCount; ++f)
    if (intent_valid_[std::size_t(f)] && intent_until_[std::size_t(f)] <= point_)
      intent_valid_[std::size_t(f)] = false;
  if ((b->TakeOver & ~taken_) != 0) {
    taken_ |= b->TakeOver;
    if (on_take_over_ && match_ != nullptr)
      on_take_over_(b->TakeOver, match_->RoundIndex() + 1, match_->Tick());
  }
  if (point_ % kRunningHashEvery == 0 && point_ > 0 && match_ != nullptr)
    link_.RunningHash(point_, match_->RoundIndex() + 1, match_->Tick(), record::ArenaHash(arena_));
  ++point_;
  answer_k_ = 0;
}

std::int64_t TLockstepHost::Answer(record::TAnswerKind kind, std::int64_t local,
                                   std::int64_t fallback) {
  if (ended_) return fallback;
  if (is_host_) {
    link_.NoteAnswer(TAnswer{kind, local, calls_[std::size_t(kind)]++});
    return local;
  }
  const std::optional<std::int64_t> v = link_.Answer(point_, answer_k_++, kind, match_);
  if (!v) {
    ended_ = true;
    return fallback;
  }
  return *v;
}

std::uint32_t TLockstepHost::CalendarSeconds() {
  const std::int64_t local = is_host_ ? std::int64_t(inner_.CalendarSeconds()) : 0;
  return std::uint32_t(Answer(record::TAnswerKind::CalendarSeconds, local, 0));
}

bool TLockstepHost::PlayVisible() {
  if (ended_) return false;
  const bool here = inner_.PlayVisible();
  if (!is_host_ && !here) {
    // A joiner's window went away: it leaves, the others play on.
    link_.Leave();
    ended_ = true;
    return false;
  }
  return Answer(record::TAnswerKind::PlayVisible, here ? 1 : 0, 0) != 0 && !ended_;
}

int TLockstepHost::PlayWidth() {
  const std::int64_t local = is_host_ ? std::int64_t(inner_.PlayWidth()) : 0;
  last_width_ = int(Answer(record::TAnswerKind::PlayWidth, local, last_width_));
  return last_width_;
}

void TLockstepHost::OnRoundOver(const TMatch& match) {
  if (!ended_) link_.RoundHash(match.RoundIndex(), match.Tick(), record::ArenaHash(arena_));
  inner_.OnRoundOver(match);
}

}  // namespace vortelle::net
