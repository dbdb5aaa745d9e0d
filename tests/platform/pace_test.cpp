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
  void Nap(PaceClock::time_point until) override {
    naps.push_back(Ms(until - now_).count());
    if (until > now_) now_ = until;
  }
  void Advance(double ms) { now_ += std::chrono::duration_cast<PaceClock::duration>(Ms(ms)); }
  double Elapsed() const { return Ms(now_ - start_).count(); }

  std::vector<double> waits;  // each deadline, in ms from the start
  std::vector<double> naps;   // each slice's length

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

// A wait with something to do between its slices: no slice is longer than kPaceSlice, the last
// one ends at the deadline, and a stop asked for between two slices ends the wait there.
TEST(Pacer, LongWaitsGoInSlicesThatCanBeCutShort) {
  const double slice = Ms(TPacer::kPaceSlice).count();
  struct Case {
    const char* name;
    double period_ms;
    int stop_at;          // the call of between() that asks to stop; 0: none does
    double handle_ms;     // what each call of between() takes
    int calls;            // calls of between()
    double ends_at;       // when the wait returns, in ms from the start
    bool whole;
  };
  const Case cases[] = {
      {"a wait within one slice is one wait to the deadline", 15, 0, 0, 0, 15, true},
      {"exactly one slice", slice, 0, 0, 0, slice, true},
      {"a second's wait", 1000, 0, 0, 49, 1000, true},
      {"the handling's time counts towards the wait", 100, 0, 3, 4, 100, true},
      {"stopped at the third call", 1000, 3, 0, 3, 3 * slice, false},
      {"weeks, stopped at once", 2.0e9, 1, 0, 1, slice, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandClock clock;
    TPacer pacer(clock);
    int calls = 0;
    const bool whole = pacer.Wait(c.period_ms, [&] {
      clock.Advance(c.handle_ms);
      return ++calls != c.stop_at;
    });
    EXPECT_EQ(whole, c.whole);
    EXPECT_EQ(calls, c.calls);
    EXPECT_NEAR(clock.Elapsed(), c.ends_at, 1e-6);
    for (double n : clock.naps) EXPECT_LE(n, slice + 1e-9);
    if (c.whole) {
      ASSERT_EQ(clock.waits.size(), 1u);
      EXPECT_NEAR(clock.waits.back(), c.period_ms, 1e-6);
    } else {
      EXPECT_TRUE(clock.waits.empty());
      // A wait cut short leaves no cadence behind: the next one counts from now.
      const double before = clock.Elapsed();
      EXPECT_TRUE(pacer.Wait(10, [] { return true; }));
      EXPECT_NEAR(clock.Elapsed(), before + 10, 1e-6);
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
