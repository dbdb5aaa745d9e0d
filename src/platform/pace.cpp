#include "platform/pace.h"

#include <chrono>
#include <thread>

namespace vortelle {

void PaceWait(double ms) {
  if (!(ms > 0.0)) return;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double, std::milli>(ms));
  // The scheduler may wake us up to a millisecond late: sleep only while that is harmless.
  constexpr auto kSpinMargin = std::chrono::microseconds(1500);
  for (;;) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return;
    if (left > kSpinMargin) std::this_thread::sleep_for(left - kSpinMargin);
  }
}

}  // namespace vortelle
