#include "net/rollback.h"

#include <algorithm>

#include "net/lockstep.h"
#include "record/arena_hash.h"
#include "record/hosts.h"

namespace vortelle::net {

TBoardFields FieldsOf(const std::vector<record::TBoardChange>& changes) {
  TBoardFields fields;
  fields.fill(-1);
  for (const record::TBoardChange& c : changes) fields[std::size_t(c.Field)] = c.Value;
  return fields;
}

void AppendChanges(const TBoardFields& fields, std::vector<record::TBoardChange>& changes) {
  for (int f = 0; f < record::kBoardFieldCount; ++f)
    if (fields[std::size_t(f)] >= 0)
      changes.push_back(record::TBoardChange{record::TBoardField(f), std::uint8_t(fields[std::size_t(f)])});
}

TRollbackHost::TRollbackHost(IMatchHost& inner, TArena& arena, TPlayLabels& labels,
                             TControlBoard& board, IRollbackLink& link, std::uint8_t local_riders,
                             bool is_host)
    : inner_(inner),
      arena_(arena),
      labels_(labels),
      board_(board),
      link_(link),
      local_riders_(local_riders),
      is_host_(is_host) {
  changes_.reserve(record::kBoardFieldCount * 2);
  answers_.reserve(record::kAnswerKinds);
  for (auto& r : readings_) r.reserve(8);
}

void TRollbackHost::Begin(const TMatchSettings& settings, std::int64_t start_time,
                          std::string label_font) {
  replay_ = record::TReplay{};
  replay_.Start = record::TakeStart(settings, start_time, std::move(label_font), arena_, labels_, board_);
}

void TRollbackHost::Run(TMatch& match) {
  match_ = &match;
  Slot(0).Point = 0;
  while (!ended_) {
    // What came since the last point, so that agreement keeps up with play.
    link_.Service(0);
    if (!link_.Ended().empty()) {
      ended_ = true;
      break;
    }
    Settle();
    if (ended_) break;
    const TMatchPhase phase = match.Phase();
    if (phase == TMatchPhase::Ended) {
      // Over as played; over for good once every point before the end is agreed.
      if (agreed_ == current_) break;
      Wait(1);
      continue;
    }
    if (phase != TMatchPhase::Ticking || !speculate_) {
      // Outside the ticks nothing is played ahead: the banner, the outcome and a pause begin
      // only where every machine agrees.
      if (agreed_ < current_) {
        Wait(1);
        continue;
      }
      agreed_mode_ = true;
      match.Advance();
      agreed_mode_ = false;
      continue;
    }
    if (current_ - agreed_ >= kRollbackWindow) {
      ++counters_.Waits;
      Wait(1);
      continue;
    }
    TSlot& s = Slot(current_);
    match.Save(s.State);
    s.Saved = true;
    s.Pilot = pilot_;
    s.AskedAtSave = s.Asked;
    match.Advance();
  }
  // The answers after the last message point are agreed too (they come from agreed readings).
  if (!ended_) {
    rec_step_.Clear();
    RecordAnswers(Slot(current_));
    if (!rec_step_.Empty()) replay_.AddStep(current_, rec_step_);
  }
  replay_.End = replay_.RoundsPlayed() == replay_.Start.Settings.Rounds && !replay_.HasMapError
                    ? record::TMatchEnd::Finished
                    : record::TMatchEnd::Stopped;
  match_ = nullptr;
}

void TRollbackHost::Wait(int ms) {
  link_.Service(ms);
  if (!link_.Ended().empty()) ended_ = true;
  if (!ended_ && WantsOut()) {
    link_.Leave();
    ended_ = true;
  }
}

bool TRollbackHost::WantsOut() {
  if (!wait_events_ || ended_) return false;
  return held_.Handle(wait_events_, board_);
}

void TRollbackHost::Sleep(int ms) {
  if (replaying_) return;
  for (int left = ms; left > 0 && !ended_; left -= kWaitSliceMs) {
    inner_.Sleep(left < kWaitSliceMs ? left : kWaitSliceMs);
    Wait(0);
  }
}

void TRollbackHost::PaceWait(double ms) {
  if (!replaying_) inner_.PaceWait(ms);
}

void TRollbackHost::ProcessMessagesWhilePaused() {
  if (!replaying_) inner_.Sleep(kPausedPointMs);
  Point(true);
}

void TRollbackHost::FirstPlay(std::uint32_t p) {
  // The keys act on the board as this machine means it to be, its own changes still on their
  // way included; what they change is this machine's input, and the board goes back.
  const TControlBoard actual = board_;
  for (std::uint32_t q = p; q < promised_; ++q) {
    const TOwn& o = Own(q);
    if (o.Point != q) continue;
    for (int f = 0; f < record::kBoardFieldCount; ++f)
      if (o.Fields[std::size_t(f)] >= 0)
        record::SetBoardValue(board_, record::TBoardField(f), std::uint8_t(o.Fields[std::size_t(f)]));
  }
  const TControlBoard meant = board_;
  held_.Release(board_);
  inner_.ProcessMessages();
  TFields mine;
  mine.fill(-1);
  bool any = false, leave = false;
  for (int f = 0; f < record::kBoardFieldCount; ++f) {
    const auto field = record::TBoardField(f);
    const std::uint8_t now = record::BoardValue(board_, field);
    if (now == record::BoardValue(meant, field)) continue;
    if (OwnsField(local_riders_, is_host_, field)) {
      mine[std::size_t(f)] = now;
      any = true;
    } else if (field == record::TBoardField::Quit && now == 'q') {
      leave = true;
    }
  }
  board_ = actual;
  // Own changes act after this machine's delay, and never at a point already promised. Points
  // promised beyond that (a correction cut the match short of them) are not promised further
  // while no key comes, so the delay is back to its own as soon as it can be.
  const std::uint32_t at = std::max(p + delay_, any ? promised_ : promised_ - 1);
  for (std::uint32_t q = promised_; q <= at; ++q) {
    TOwn& o = Own(q);
    o.Point = q;
    o.Fields.fill(-1);
  }
  if (any) Own(at).Fields = mine;
  for (std::uint32_t q = promised_; q <= at; ++q) {
    changes_.clear();
    AppendChanges(Own(q).Fields, changes_);
    link_.Local(q, changes_);
  }
  promised_ = std::max(promised_, at + 1);
  if (leave) {
    link_.Leave();
    ended_ = true;
    return;
  }
  if (is_host_) {
    // The host's readings act kReadingLead points on, on every machine alike.
    const std::int64_t now[record::kAnswerKinds] = {std::int64_t(inner_.CalendarSeconds()),
                                                    inner_.PlayVisible() ? 1 : 0, inner_.PlayWidth()};
    answers_.clear();
    for (int k = 0; k < record::kAnswerKinds; ++k)
      if (read_last_.Differs(record::TAnswerKind(k), now[k]))
        answers_.push_back(TAnswer{record::TAnswerKind(k), now[k]});
    link_.Readings(p, answers_);
  }
}

void TRollbackHost::Point(bool /*paused*/) {
  if (ended_) return;
  const std::uint32_t p = current_;
  TSlot& s = Slot(p);
  if (p >= frontier_) FirstPlay(p);
  if (ended_) return;
  s.Taken = is_host_ ? link_.Taken(p) : 0;
  changes_.clear();
  if (s.Taken != 0) pilot_.Steer(*match_, board_, s.Taken, p, changes_);
  if (is_host_) link_.Pilot(p, changes_);

  const TBundle* step = nullptr;
  if (agreed_mode_) {
    step = WaitAgreed(p);
    if (step == nullptr) return;
  } else if (p == agreed_) {
    step = link_.Agreed(p);
  }
  TFields& applied = s.Applied;
  if (step != nullptr) {
    applied = FieldsOf(step->Board);
  } else {
    // The prediction: this machine's own changes (and the host's stand-in pilot's); every other
    // machine's fields keep their letters.
    applied.fill(-1);
    const TOwn& o = Own(p);
    if (o.Point == p) applied = o.Fields;
    for (const record::TBoardChange& c : changes_) applied[std::size_t(c.Field)] = c.Value;
  }
  s.Changed.fill(-1);
  for (int f = 0; f < record::kBoardFieldCount; ++f) {
    const std::int16_t v = applied[std::size_t(f)];
    if (v < 0) continue;
    const auto field = record::TBoardField(f);
    if (record::BoardValue(board_, field) == std::uint8_t(v)) continue;
    s.Changed[std::size_t(f)] = v;
    record::SetBoardValue(board_, field, std::uint8_t(v));
  }
  s.Round = match_->RoundIndex() + 1;
  s.Tick = match_->Tick();
  // A whole arena's hash is worth taking once, not at each correction that plays the point again:
  // a point played again without its agreed step sends none.
  s.HashFresh = false;
  if (p % kRunningHashEvery == 0 && p > 0 && (!replaying_ || step != nullptr)) {
    s.Hash = record::ArenaHash(arena_);
    s.HashFresh = true;
  }

  ++current_;
  TSlot& next = Slot(current_);
  if (next.Point != current_) {
    next.Point = current_;
    next.NEmitted = 0;
  }
  // What was saved here belongs to a match that went otherwise; Run saves again.
  next.Saved = false;
  next.NEvents = 0;
  next.Asked.fill(0);
  if (current_ > frontier_) frontier_ = current_;
  if (step != nullptr) {
    Finalize(p, *step);
    agreed_ = p + 1;
  }
}

const TBundle* TRollbackHost::WaitAgreed(std::uint32_t point) {
  for (;;) {
    if (const TBundle* b = link_.Agreed(point)) return b;
    Wait(1);
    if (ended_) return nullptr;
  }
}

void TRollbackHost::Settle() {
  while (!ended_ && agreed_ < current_) {
    const std::uint32_t p = agreed_;
    TSlot& s = Slot(p);
    // A machine that went away is steered from here on: play the points again with its pilot.
    if (is_host_ && link_.Taken(p) != s.Taken) {
      GoBack(p);
      continue;
    }
    const TBundle* b = link_.Agreed(p);
    if (b == nullptr) return;
    if (FieldsOf(b->Board) == s.Applied) {
      Finalize(p, *b);
      agreed_ = p + 1;
      continue;
    }
    ++counters_.Corrections;
    GoBack(p);
  }
}

void TRollbackHost::GoBack(std::uint32_t p) {
  TSlot& s = Slot(p);
  const std::uint32_t end = frontier_;
  const std::size_t logged = arena_.LoggedChanges();
  if (s.Point != p || !s.Saved || !match_->Restore(s.State)) {
    // Cannot happen while the window holds: say so rather than play on out of step.
    fault_ = "Cannot go back to message point " + std::to_string(p);
    link_.Leave();
    ended_ = true;
    return;
  }
  counters_.Repainted += logged - std::min(logged, arena_.LoggedChanges());
  pilot_ = s.Pilot;
  s.Asked = s.AskedAtSave;
  s.NEvents = 0;
  current_ = p;
  counters_.Deepest = std::max(counters_.Deepest, end - p);
  counters_.Replayed += end - p;
  replaying_ = true;
  bool first = true;
  while (!ended_ && current_ < end && match_->Phase() == TMatchPhase::Ticking) {
    if (!first) {
      // The state of p itself is what was just restored; the arena still holds its mark.
      TSlot& n = Slot(current_);
      match_->Save(n.State);
      n.Saved = true;
      n.Pilot = pilot_;
      n.AskedAtSave = n.Asked;
    }
    first = false;
    match_->Advance();
  }
  replaying_ = false;
  // The corrected match left its ticks earlier (the round ended, a pause): what was played
  // beyond is void.
  if (current_ < end) frontier_ = current_;
}

void TRollbackHost::Finalize(std::uint32_t p, const TBundle& step) {
  TSlot& s = Slot(p);
  for (const TAnswer& a : step.Answers) {
    auto& list = readings_[std::size_t(a.Kind)];
    list.push_back(TReading{p == 0 ? 0 : p + kReadingLead, a.Value});
    // Only the last reading in force at the oldest point still played is needed.
    while (list.size() >= 2 && list[1].From <= p) list.erase(list.begin());
  }
  if ((step.TakeOver & ~taken_seen_) != 0) {
    taken_seen_ |= step.TakeOver;
    if (on_take_over_) on_take_over_(step.TakeOver, s.Round, s.Tick);
  }
  rec_step_.Clear();
  RecordAnswers(s);
  AppendChanges(s.Changed, rec_step_.Board);
  if (!rec_step_.Empty()) replay_.AddStep(p, rec_step_);
  if (s.HashFresh) link_.SendHash(THash{THashKind::Running, p, s.Hash});
  for (int i = 0; i < s.NEvents; ++i) Emit(s, s.Events[std::size_t(i)]);
  if (s.Saved) match_->Release(s.State);
  link_.Forget(p);
}

void TRollbackHost::RecordAnswers(const TSlot& s) {
  // As a recording keeps them: an answer only where it differs from the one before.
  for (int k = 0; k < record::kAnswerKinds; ++k) {
    const std::size_t i = std::size_t(k);
    if (s.Asked[i] == 0) continue;
    if (rec_last_.Differs(record::TAnswerKind(k), s.Answered[i]))
      rec_step_.Answers.push_back(TAnswer{record::TAnswerKind(k), s.Answered[i], rec_calls_[i]});
    rec_calls_[i] += s.Asked[i];
  }
}

void TRollbackHost::Emit(TSlot& s, const TEventNote& e) {
  for (int i = 0; i < s.NEmitted; ++i)
    if (s.Emitted[std::size_t(i)] == e) return;
  if (s.NEmitted < kMaxEvents) s.Emitted[std::size_t(s.NEmitted++)] = e;
  inner_.OnMatchEvent(e.Event, e.Rider);
}

void TRollbackHost::OnMatchEvent(TMatchEvent event, int rider) {
  TSlot& s = Slot(current_);
  const TEventNote e{event, std::int8_t(rider)};
  if (s.NEvents < kMaxEvents) s.Events[std::size_t(s.NEvents++)] = e;
  // Agreed play is final; a launch of this machine's own riders comes from its own keys, so it
  // sounds at once. Anything else waits for its point's agreement: a correction may undo it.
  if (agreed_mode_ || (event == TMatchEvent::BulletLaunch && ((local_riders_ >> rider) & 1) != 0))
    Emit(s, e);
}

void TRollbackHost::OnTickEnd(const TMatch& match) {
  // Each tick once, as it was first played: what the window showed when it was drawn.
  if (!replaying_) inner_.OnTickEnd(match);
}

void TRollbackHost::OnRoundOver(const TMatch& match) {
  record::TRoundEnd end;
  end.Ticks = match.Tick();
  end.Winner = match.Winner();
  for (int r = 0; r < 4; ++r) end.Scores[std::size_t(r)] = match.Rider(r).Score;
  end.Hash = record::ArenaHash(arena_);
  end.MessagePoints = current_;
  replay_.Rounds.push_back(end);
  link_.SendHash(THash{THashKind::Round, std::uint32_t(match.RoundIndex()), end.Hash});
  inner_.OnRoundOver(match);
}

std::int64_t TRollbackHost::Reading(record::TAnswerKind kind, std::uint32_t point) const {
  const auto& list = readings_[std::size_t(kind)];
  std::int64_t v = kind == record::TAnswerKind::PlayVisible ? 1 : 0;
  for (const TReading& r : list)
    if (r.From <= point) v = r.Value;
  return v;
}

std::int64_t TRollbackHost::Answer(record::TAnswerKind kind) {
  const std::int64_t v = Reading(kind, current_);
  TSlot& s = Slot(current_);
  ++s.Asked[std::size_t(kind)];
  s.Answered[std::size_t(kind)] = v;
  return v;
}

std::uint32_t TRollbackHost::CalendarSeconds() {
  if (ended_) return 0;
  return std::uint32_t(Answer(record::TAnswerKind::CalendarSeconds));
}

bool TRollbackHost::PlayVisible() {
  if (ended_) return false;
  if (!is_host_ && !replaying_ && !inner_.PlayVisible()) {
    // A joiner's window went away: it leaves, the others play on.
    link_.Leave();
    ended_ = true;
    return false;
  }
  return Answer(record::TAnswerKind::PlayVisible) != 0;
}

int TRollbackHost::PlayWidth() {
  return int(Answer(record::TAnswerKind::PlayWidth));
}

}  // namespace vortelle::net
