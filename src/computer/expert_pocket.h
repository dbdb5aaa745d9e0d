#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "engine/arena.h"
#include "engine/players.h"

namespace vortelle {

// Whether the region behind a way is a pocket another head can shut before the rider is out. A
// strip by the frame or a lane between trails has no cut pixel until its mouth is one pixel wide,
// so neither the fills nor the chambers see it close. Here the fronts of a breadth-first race
// grow a pixel a tick each, the other heads' first (a tie is theirs, and they may get a head
// start besides), and the rider keeps only the pixels its front reaches first. When its front
// runs dry within the budget, the others can shut it in: the way is worth those pixels.
class TPocketRace {
 public:
  // The way leads on to more pixels than the budget, or the others' fronts outgrew their work
  // before that was known.
  static constexpr long kOpen = -1;

  // budget: the pixels the rider's front may take; work: those the others' fronts may take.
  void Reserve(int budget, int work);

  // The pixels a front from way (beside head, which counts as solid) reaches before any front
  // from rivals (nrivals other riding heads, which move first and margin ticks besides), or
  // kOpen. stamp holds a value per pixel of the arena, none of them base or more; the race
  // leaves base and base + 1 in those it reaches.
  long Measure(const TArena& arena, std::uint32_t* stamp, std::uint32_t base, TPoint way,
               TPoint head, const TPoint* rivals, int nrivals, int margin);

  // Pixels both sides' fronts took in the last Measure, for measurements.
  int Work() const { return work_; }

 private:
  int budget_ = 0, cap_ = 0;
  std::vector<std::uint32_t> own_, other_;  // each front's pixels, y << 16 | x, level by level
  int work_ = 0;
};

// Which ways are shut pockets to leave out, from Measure's answer for each way: every pocket,
// when another way leads on. Where every way is a pocket, none: the rider is in already, and the
// fills and chambers choose.
void ShutPockets(const std::array<long, 4>& value, int n, std::array<bool, 4>& out);

}  // namespace vortelle
