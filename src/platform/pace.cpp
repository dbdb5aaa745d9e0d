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
  };
  static Steady clock;
  return clock;
}

void TPacer::Wait(double ms) {
  if (!(ms > 0.0)) {
    running_ = false;
    return;
  }
  const auto period = Millis(ms);
  const auto now = clock_->Now();
  if (!running_ || now - deadline_ > period)
    deadline_ = now + period;
  else
    deadline_ += period;
  running_ = true;
  clock_->WaitUntil(deadline_);
}

}  // namespace vortelle
