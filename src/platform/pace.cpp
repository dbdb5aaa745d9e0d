/*
 * Turns waits into deadlines on a steady clock and keeps a pacer's ticks one period apart. Both
 * Wait forms share deadline_ and running_: the first call starts a cadence from now, and later
 * calls push the stored deadline on. A wait that is not positive, or a between() that returns
 * false, drops the cadence.
 */
#include "platform/pace.h"

#include <thread>

namespace vortelle {

namespace {

PaceClock::duration Millis(double ms) {
  return std::chrono::duration_cast<PaceClock::duration>(
      std::chrono::duration<double, std::milli>(ms));
}

}  // namespace

void WaitUntil(PaceClock::time_point deadline) {
  constexpr auto kSpinMargin = std::chrono::microseconds(1500);
  for (;;) {
    const auto left = deadline - PaceClock::now();
    if (left <= PaceClock::duration::zero()) return;
    if (left > kSpinMargin) std::this_thread::sleep_for(left - kSpinMargin);
  }
}

void PaceWait(double ms) {
  if (!(ms > 0.0)) return;
  WaitUntil(PaceClock::now() + Millis(ms));
}

IPaceClock& SteadyPaceClock() {
  struct Steady final : IPaceClock {
    PaceClock::time_point Now() override { return PaceClock::now(); }
    void WaitUntil(PaceClock::time_point deadline) override { vortelle::WaitUntil(deadline); }
    void Nap(PaceClock::time_point until) override { std::this_thread::sleep_until(until); }
  };
  static Steady clock;
  return clock;
}

void TPacer::Wait(double ms) { Wait(ms, {}); }

bool TPacer::Wait(double ms, const std::function<bool()>& between) {
  // Written as a negation so that NaN lands here too, since comparing it gives false.
  if (!(ms > 0.0)) {
    running_ = false;
    return true;
  }
  const auto period = Millis(ms);
  const auto now = clock_->Now();
  // With a 50 ms period and a deadline of 100, a call at 130 waits until 150, while a call at 151
  // is 51 late and waits until 201.
  if (!running_ || now - deadline_ > period)
    deadline_ = now + period;
  else
    deadline_ += period;
  running_ = true;
  // The next slice is measured after between() returns, so the time it took counts towards the
  // deadline.
  if (between)
    for (auto slice_end = now + kPaceSlice; slice_end < deadline_; slice_end = clock_->Now() + kPaceSlice) {
      clock_->Nap(slice_end);
      if (!between()) {
        running_ = false;
        return false;
      }
    }
  clock_->WaitUntil(deadline_);
  return true;
}

}  // namespace vortelle
