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

// The host's bundles as the playback's steps.
class TLockstepHost::TJoinSteps : public record::IStepSource {
 public:
  explicit TJoinSteps(TLockstepHost& host) : host_(host) {}
  const record::TStep* Step(std::uint64_t point) override {
    coming_ = host_.link_.Follow(std::uint32_t(point), host_.match_);
    return coming_;
  }
  bool Pass(std::uint64_t) override {
    if (coming_ == nullptr) return true;
    if (coming_->Last) {
      host_.link_.OutOfStep(host_.match_);  // the host's match had no such point
      return false;
    }
    take_over_ = coming_->TakeOver;
    return true;
  }
  bool Over() const override { return !host_.link_.Ended().empty(); }
  void Mismatch() override { host_.link_.OutOfStep(host_.match_); }
  // The joiner's own platform places the maps the Welcome brought.
  const std::string* Map(std::uint64_t, std::string& error) override {
    error = "No map in the host's steps";
    return nullptr;
  }
  // Riders the host's pilot steers as of the point last passed.
  std::uint8_t TakeOver() const { return take_over_; }

 private:
  TLockstepHost& host_;
  const TBundle* coming_ = nullptr;
  std::uint8_t take_over_ = 0;
};

// What the playback hands on: after each point the joiner's own bookkeeping, the rest to the
// joiner's platform. The playback asks it nothing.
class TLockstepHost::TJoinTail : public IMatchHost {
 public:
  TJoinTail(TLockstepHost& host, const TJoinSteps& steps) : host_(host), steps_(steps) {}
  void ProcessMessages() override { host_.Passed(steps_.TakeOver()); }
  void ProcessMessagesWhilePaused() override { host_.Passed(steps_.TakeOver()); }
  void Sleep(int ms) override { host_.inner_.Sleep(ms); }
  void PaceWait(double ms) override { host_.inner_.PaceWait(ms); }
  std::uint32_t CalendarSeconds() override { return host_.inner_.CalendarSeconds(); }
  bool PlayVisible() override { return host_.inner_.PlayVisible(); }
  int PlayWidth() override { return host_.inner_.PlayWidth(); }
  void SetSettingsVisible(bool visible) override { host_.inner_.SetSettingsVisible(visible); }
  void PlaceMap(TArena& arena, const TMatchSettings& settings) override {
    host_.inner_.PlaceMap(arena, settings);
  }
  void OnTickEnd(const TMatch& match) override { host_.inner_.OnTickEnd(match); }
  void OnRoundOver(const TMatch& match) override { host_.RoundOver(match); }
  void OnMatchEvent(TMatchEvent event, int rider) override { host_.inner_.OnMatchEvent(event, rider); }

 private:
  TLockstepHost& host_;
  const TJoinSteps& steps_;
};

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
  if (!is_host_) {
    join_steps_ = std::make_unique<TJoinSteps>(*this);
    join_tail_ = std::make_unique<TJoinTail>(*this, *join_steps_);
    play_ = std::make_unique<record::TStepHost>(*join_steps_, *join_tail_, arena_, labels_, board_,
                                                record::TMapAccess{}, record::TPlayback::Live);
  }
}

void TLockstepHost::SetOnResize(std::function<void(int, int)> f) {
  // The host's own window made its changes already.
  if (play_) play_->SetOnResize(std::move(f));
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

void TLockstepHost::Point(bool paused) {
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
  if (!is_host_) {
    if (paused)
      play_->ProcessMessagesWhilePaused();
    else
      play_->ProcessMessages();
    if (play_->Stopped()) {
      ended_ = true;
      ++point_;
    }
    return;
  }
  // A platform that does not tell of its resizes still gets the last size across.
  if (resizes_.empty() && (arena_.ClientWidth() != width || arena_.ClientHeight() != height))
    resizes_.push_back(record::TSize{arena_.ClientWidth(), arena_.ClientHeight()});
  label_changes_.clear();
  labels_before_.Diff(labels_, label_changes_);
  if (!resizes_.empty() || !label_changes_.empty()) link_.Layout(resizes_, label_changes_);
  resizes_.clear();

  const TBundle* b = link_.At(point_, match_, board_);
  if (b == nullptr) {
    ended_ = true;
    ++point_;
    return;
  }
  // The host's own window made its layout changes already.
  for (const record::TBoardChange& c : b->Board) record::SetBoardValue(board_, c.Field, c.Value);
  Passed(b->TakeOver);
}

void TLockstepHost::Passed(std::uint8_t take_over) {
  for (int f = 0; f < record::kBoardFieldCount; ++f)
    if (intent_valid_[std::size_t(f)] && intent_until_[std::size_t(f)] <= point_)
      intent_valid_[std::size_t(f)] = false;
  if ((take_over & ~taken_) != 0) {
    taken_ |= take_over;
    if (on_take_over_ && match_ != nullptr)
      on_take_over_(take_over, match_->RoundIndex() + 1, match_->Tick());
  }
  if (point_ % kRunningHashEvery == 0 && point_ > 0 && match_ != nullptr)
    link_.RunningHash(point_, match_->RoundIndex() + 1, match_->Tick(), record::ArenaHash(arena_));
  ++point_;
}

std::int64_t TLockstepHost::Answer(record::TAnswerKind kind, std::int64_t local) {
  link_.NoteAnswer(TAnswer{kind, local, calls_[std::size_t(kind)]++});
  return local;
}

bool TLockstepHost::Stopped() {
  if (play_->Stopped()) ended_ = true;
  return ended_;
}

std::uint32_t TLockstepHost::CalendarSeconds() {
  if (ended_) return 0;
  if (is_host_)
    return std::uint32_t(Answer(record::TAnswerKind::CalendarSeconds, inner_.CalendarSeconds()));
  const std::uint32_t v = play_->CalendarSeconds();
  return Stopped() ? 0 : v;
}

bool TLockstepHost::PlayVisible() {
  if (ended_) return false;
  const bool here = inner_.PlayVisible();
  if (is_host_) return Answer(record::TAnswerKind::PlayVisible, here ? 1 : 0) != 0;
  if (!here) {
    // A joiner's window went away: it leaves, the others play on.
    link_.Leave();
    ended_ = true;
    return false;
  }
  const bool visible = play_->PlayVisible();
  return !Stopped() && visible;
}

int TLockstepHost::PlayWidth() {
  if (ended_) return last_width_;
  if (is_host_) {
    last_width_ = int(Answer(record::TAnswerKind::PlayWidth, inner_.PlayWidth()));
    return last_width_;
  }
  const int v = play_->PlayWidth();
  if (!Stopped()) last_width_ = v;
  return last_width_;
}

void TLockstepHost::SetSettingsVisible(bool visible) {
  if (play_)
    play_->SetSettingsVisible(visible);
  else
    inner_.SetSettingsVisible(visible);
}

void TLockstepHost::PlaceMap(TArena& arena, const TMatchSettings& settings) {
  if (play_)
    play_->PlaceMap(arena, settings);
  else
    inner_.PlaceMap(arena, settings);
}

void TLockstepHost::OnRoundOver(const TMatch& match) {
  if (play_)
    play_->OnRoundOver(match);
  else
    RoundOver(match);
}

void TLockstepHost::RoundOver(const TMatch& match) {
  if (!ended_) link_.RoundHash(match.RoundIndex(), match.Tick(), record::ArenaHash(arena_));
  inner_.OnRoundOver(match);
}

}  // namespace vortelle::net
