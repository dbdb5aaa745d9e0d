#pragma once
#include <cstdint>
#include <vector>

#include "engine/match.h"
#include "input/control_board.h"
#include "net/host_machine.h"
#include "net/messages.h"
#include "net/pilot.h"
#include "record/stream.h"

namespace vortelle::net {

// The host's bundles during a match: gathers every machine's changes, the host's own, its
// answers and its window's layout per message point, and composes the bundle of a point from
// them, with the stand-in pilot's steering for the riders of machines that went away.
class TStepBuilder {
 public:
  TStepBuilder();

  // A machine's inputs (machine: its index on the host). Its coverage moves on and it counts as
  // playing; what it may not send is dropped. Returns how many things were dropped.
  int TakeInput(THostMachine& m, int machine, const TInput& input);
  // The host's own changes, to take effect at `point`.
  void Local(std::uint32_t point, const std::vector<record::TBoardChange>& changes);
  // The host's window: its resizes in order and the labels its layout moved.
  void Layout(const std::vector<record::TSize>& resizes, const std::vector<record::TLabelChange>& labels);
  // The platform's answer to the match's next question; false when a bundle carries no more.
  bool NoteAnswer(const TAnswer& answer);
  // A player machine went away: what it sent and was not played yet is dropped, and from the
  // next bundle the stand-in pilot steers its riders.
  void TakeOver(std::uint8_t riders, int machine);

  // The bundle of message point `point`, once every machine's inputs for it are in; board is
  // the board before it, match the match it steers (null: no stand-in pilot).
  const TBundle& Build(std::uint32_t point, const TMatch* match, const TControlBoard& board);
  // After the match: the answers asked since the last point, and the end.
  const TBundle& Last();
  // The point after the last bundle built.
  std::uint32_t NextPoint() const { return next_point_; }

 private:
  struct TPending {
    std::uint32_t Point;
    record::TBoardChange Change;
    int Machine;  // -1: the host's own
  };
  void Pending(std::uint32_t point, const record::TBoardChange& change, int machine);

  std::vector<TPending> pending_;
  std::vector<TAnswer> section_;
  std::vector<record::TSize> resizes_;
  std::vector<record::TLabelChange> labels_;
  TBundle out_;
  std::uint8_t taken_ = 0, newly_taken_ = 0;
  TStandInPilot pilot_;
  TControlBoard next_board_;
  std::uint32_t next_point_ = 0;
};

}  // namespace vortelle::net
