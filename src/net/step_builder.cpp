#include "net/step_builder.h"

#include <algorithm>

#include "net/lockstep.h"

namespace vortelle::net {

TStepBuilder::TStepBuilder() {
  section_.reserve(kMaxAnswers);
  pending_.reserve(64);
}

void TStepBuilder::Pending(std::uint32_t point, const record::TBoardChange& change, int machine) {
  // The last change of a field at a point is what the board ends with there; keeping only that
  // one bounds what a machine can put into a bundle, so no machine's input pushes out another's.
  for (TPending& p : pending_)
    if (p.Point == point && p.Machine == machine && p.Change.Field == change.Field) {
      p.Change.Value = change.Value;
      return;
    }
  pending_.push_back(TPending{point, change, machine});
}

int TStepBuilder::TakeInput(THostMachine& m, int machine, const TInput& in) {
  // An honest machine is never further ahead than the input delay allows.
  if (!m.CountsForProgress() || in.Through <= m.Coverage || in.From != m.Coverage ||
      in.Through > next_point_ + 2 * kMaxDelay)
    return 1;
  int dropped = 0;
  for (const TTimedChange& c : in.Changes) {
    // A machine changes only its own riders' fields; anything else is dropped.
    if (!OwnsField(m.Riders, false, c.Change.Field) || c.Point < next_point_) {
      ++dropped;
      continue;
    }
    Pending(c.Point, c.Change, machine);
  }
  m.Coverage = in.Through;
  m.Play();
  return dropped;
}

void TStepBuilder::Local(std::uint32_t point, const std::vector<record::TBoardChange>& changes) {
  for (const record::TBoardChange& c : changes) Pending(point, c, -1);
}

void TStepBuilder::Layout(const std::vector<record::TSize>& resizes,
                          const std::vector<record::TLabelChange>& labels) {
  resizes_.insert(resizes_.end(), resizes.begin(), resizes.end());
  labels_.insert(labels_.end(), labels.begin(), labels.end());
}

bool TStepBuilder::NoteAnswer(const TAnswer& answer) {
  if (section_.size() >= kMaxAnswers) return false;
  section_.push_back(answer);
  return true;
}

void TStepBuilder::TakeOver(std::uint8_t riders, int machine) {
  newly_taken_ |= std::uint8_t(riders & ~taken_);
  std::erase_if(pending_, [&](const TPending& p) { return p.Machine == machine; });
}

const TBundle& TStepBuilder::Build(std::uint32_t point, const TMatch* match, const TControlBoard& board) {
  out_.Clear();
  out_.Point = point;
  out_.Answers.swap(section_);
  section_.clear();
  for (const TPending& p : pending_)
    if (p.Point == point) out_.Board.push_back(p.Change);
  out_.Resizes.swap(resizes_);
  resizes_.clear();
  out_.Labels.swap(labels_);
  labels_.clear();
  // More than a bundle carries: the last size is what matters most.
  if (out_.Resizes.size() > kMaxResizes)
    out_.Resizes.erase(out_.Resizes.begin(), out_.Resizes.end() - std::ptrdiff_t(kMaxResizes));
  std::erase_if(pending_, [&](const TPending& p) { return p.Point <= point; });
  if (newly_taken_ != 0) {
    out_.TakeOver = newly_taken_;
    taken_ |= newly_taken_;
    newly_taken_ = 0;
  }
  if (taken_ != 0 && match != nullptr) {
    next_board_ = board;
    for (const record::TBoardChange& c : out_.Board) record::SetBoardValue(next_board_, c.Field, c.Value);
    pilot_.Steer(*match, next_board_, taken_, point, out_.Board);
  }
  if (out_.Board.size() > kMaxChanges) out_.Board.resize(kMaxChanges);
  next_point_ = point + 1;
  return out_;
}

const TBundle& TStepBuilder::Last() {
  out_.Clear();
  out_.Point = next_point_;
  out_.Last = true;
  out_.Answers.swap(section_);
  section_.clear();
  return out_;
}

}  // namespace vortelle::net
