#include "platform/pace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace vortelle {
namespace {

using Ms = std::chrono::duration<double, std::milli>;

// A clock that moves only when told to: by the test between waits, and to the deadline when the
// pacer waits for one.
class HandClock : public IPaceClock {
 public:
  PaceClock::time_point Now() override { return now_; }
  void WaitUntil(PaceClock::time_point deadline) override {
    waits.push_back(Ms(deadline - start_).count());
    if (deadline > now_) now_ = deadline;
  }
  void Advance(double ms) { now_ += std::chrono::duration_cast<PaceClock::duration>(Ms(ms)); }

  std::vector<double> waits;  // each deadline, in ms from the start

 private:
  const PaceClock::time_point start_ = PaceClock::time_point(std::chrono::seconds(1000));
  PaceClock::time_point now_ = start_;
};

struct Step {
  double work_ms;                  // the clock moves on by this much before the wait
  double period_ms;                // what the match asks for
  std::optional<double> waits_to;  // the deadline, in ms from the start; none: no wait at all
};

TEST(Pacer, WaitsToFixedDeadlinesAndStartsAgainAfterAStall) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"the first wait counts from now", {{7, 10, 17}}},
      {"deadlines one period apart, whatever the tick's work",
       {{0, 10, 10}, {3, 10, 20}, {9, 10, 30}, {0, 10, 40}}},
      {"a tick's work of one whole period is made up, not added",
       {{0, 10, 10}, {10, 10, 20}, {4, 10, 30}}},
      {"more than a period behind: the cadence starts again from now",
       {{0, 10, 10}, {10.5, 10, 30.5}, {2, 10, 40.5}}},
      {"a stall (the banner, a pause) does not leave ticks without a wait",
       {{0, 10, 10}, {2000, 10, 2020}, {1, 10, 2030}, {1, 10, 2040}}},
      {"a period of 0 or less waits not at all and ends the cadence",
       {{0, 10, 10},
        {2, 0, std::nullopt},
        {1, -5, std::nullopt},
        {1, nan, std::nullopt},
        {1, 10, 25}}},
      {"a new period counts from the last deadline", {{0, 10, 10}, {0, 25, 35}, {5, 5, 40}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandClock clock;
    TPacer pacer(clock);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i + 1));
      const Step& s = c.steps[i];
      clock.Advance(s.work_ms);
      const std::size_t before = clock.waits.size();
      pacer.Wait(s.period_ms);
      if (!s.waits_to) {
        EXPECT_EQ(clock.waits.size(), before);
        continue;
      }
      ASSERT_EQ(clock.waits.size(), before + 1);
      EXPECT_NEAR(clock.waits.back(), *s.waits_to, 1e-6);
    }
  }
}

// The game's pacer on the real clock: it does wait, and it leaves at its deadline.
TEST(Pacer, OnTheSteadyClockReturnsNoEarlierThanTheDeadline) {
  TPacer pacer;
  const auto start = PaceClock::now();
  pacer.Wait(5.0);
  pacer.Wait(5.0);
  EXPECT_GE(PaceClock::now() - start, std::chrono::milliseconds(10));
}

}  // namespace
}  // namespace vortelle
