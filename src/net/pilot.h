#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "engine/match.h"
#include "engine/random.h"
#include "input/control_board.h"
#include "record/stream.h"

namespace vortelle::net {

// Steers the riders of a machine that left, as a Hard computer rider would, by writing their
// board fields like keys do. It runs on the host alone; what it writes travels in the bundles,
// so every machine and every replay plays the same.
class TStandInPilot {
 public:
  TStandInPilot();
  // At message point `point`: the changes that steer `riders` (bit r = rider r + 1) from here.
  void Steer(const TMatch& match, const TControlBoard& board, std::uint8_t riders,
             std::uint32_t point, std::vector<record::TBoardChange>& out);

 private:
  TRandom random_;
  std::array<char, 4> preferred_{};
  int round_ = -1;
};

}  // namespace vortelle::net
