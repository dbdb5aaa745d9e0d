#pragma once

namespace vortelle {

// One tick's pace: waits ms milliseconds on a monotonic clock without handling any message.
// It sleeps until shortly before the deadline and spins the rest, so ticks keep an even pace
// whatever the machine's speed. ms <= 0 (or not a number) waits not at all.
void PaceWait(double ms);

}  // namespace vortelle
