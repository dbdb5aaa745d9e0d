#pragma once
#include <chrono>
#include <functional>

namespace vortelle {

using PaceClock = std::chrono::steady_clock;

// Returns at deadline, handling no messages: sleeps until shortly before it and spins the rest,
// since a plain sleep can wake up a millisecond late.
void WaitUntil(PaceClock::time_point deadline);

// One wait of ms milliseconds from now; ms <= 0 (or not a number) waits not at all.
void PaceWait(double ms);

// What the pacer reads and waits on: the steady clock in the game, a hand-driven one in tests.
class IPaceClock {
 public:
  virtual ~IPaceClock() = default;
  virtual PaceClock::time_point Now() = 0;
  virtual void WaitUntil(PaceClock::time_point deadline) = 0;
  // Waits until about then: a slice of a long wait, where a little late does no harm.
  virtual void Nap(PaceClock::time_point until) { WaitUntil(until); }
};

// The steady clock and WaitUntil above.
IPaceClock& SteadyPaceClock();

// The match's pace: one tick every ms milliseconds. Each deadline is one period after the last,
// so the tick's own work and repainting do not stretch the pace. After anything that left it
// more than a period behind (the banner, a pause, a busy machine) the cadence starts again from
// now instead of rushing to catch up.
class TPacer {
 public:
  TPacer() : clock_(&SteadyPaceClock()) {}
  explicit TPacer(IPaceClock& clock) : clock_(&clock) {}

  void Wait(double ms);
  // The same wait in slices of at most kPaceSlice, with between() called after each slice that
  // ends before the deadline: it handles what came meanwhile (keys, the window closed, the
  // network), and when it returns false the wait ends there and the next wait counts from its
  // own start. A tick may be asked to last weeks. False when cut short.
  bool Wait(double ms, const std::function<bool()>& between);

  static constexpr auto kPaceSlice = std::chrono::milliseconds(20);

 private:
  IPaceClock* clock_;
  PaceClock::time_point deadline_{};
  bool running_ = false;
};

}  // namespace vortelle
