#pragma once
#include <array>

#include "engine/rider_state.h"
#include "input/control_board.h"

namespace vortelle {

class TMatch;

// A tick's end as the invariants see it.
struct TTickFacts {
  std::array<TRiderState, 4> Riders{};
  std::array<bool, 4> BulletOnBoard{};
  int Players = 0;
  int CrashCount = 0;
  int Width = 0;  // the client area
  int Height = 0;
  bool BulletsOn = false;
};

TTickFacts FactsOf(const TMatch& match, const TControlBoard& board);

// What holds at the end of every tick, whatever the input: null when it all holds, else what
// broke, in a few words.
const char* BrokenTickInvariant(const TTickFacts& facts);

// The same, plus what holds from tick to tick of one match: scores never go down (a lone rider's
// start again each round) and a crashed rider stays crashed until its round ends. Feed it every
// tick's end and every round's end of the match.
class TInvariantWatch {
 public:
  const char* AfterTick(const TMatch& match, const TControlBoard& board);
  void AfterRound(const TMatch& match);

 private:
  std::array<float, 4> last_score_{};
  std::array<bool, 4> was_crashed_{};
};

// Debug builds stop at a broken invariant and say which; release builds compile the check away.
#ifdef NDEBUG
inline void AssertTickInvariants(const TMatch&, const TControlBoard&) {}
#else
void AssertTickInvariants(const TMatch& match, const TControlBoard& board);
#endif

}  // namespace vortelle
