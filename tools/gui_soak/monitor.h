#pragma once
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vortelle::soak {

// The last actions of the driver, kept so that a hang or a crash can say what led to it. The GUI
// thread adds; the watchdog thread and a signal handler read.
class TActionLog {
 public:
  void Add(std::uint64_t step, const std::string& action);
  // The last n actions, oldest first, one per line.
  std::string Last(int n) const;
  // The same for a fatal signal: no locks, no allocation, straight to the file descriptor.
  void DumpForSignal(int fd) const;

 private:
  static constexpr int kEntries = 64;
  static constexpr int kLength = 200;
  mutable std::mutex mutex_;
  std::array<std::array<char, kLength>, kEntries> entries_{};
  std::atomic<std::uint64_t> count_{0};
};

#if defined(__SANITIZE_ADDRESS__)
#define VORTELLE_SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORTELLE_SOAK_ASAN 1
#endif
#endif

// Resident memory of this process, from /proc/self/statm; -1 when it cannot be read.
std::int64_t ResidentBytes();
// What malloc has handed out and not had back, in every arena; -1 where that is not known (not
// glibc, or the sanitizer's allocator). Set against the resident memory, it tells a leak from
// freed memory that the allocator keeps.
std::int64_t HeapInUseBytes();

struct TRssSample {
  double Seconds = 0;  // since the monitor started
  std::int64_t Bytes = 0;
  std::int64_t Heap = -1;
};

// A thread that watches the GUI thread: the driver calls Beat() every time the event loop
// comes back to it; when no beat comes for hang_ms, OnHang runs on this thread (it reports and
// ends the process). It also samples the resident memory every sample_ms.
class TMonitor {
 public:
  TMonitor(int hang_ms, int sample_ms, std::function<void(std::int64_t silent_ms)> on_hang);
  ~TMonitor();
  TMonitor(const TMonitor&) = delete;
  TMonitor& operator=(const TMonitor&) = delete;

  void Beat();
  void Stop();
  std::vector<TRssSample> Samples() const;
  // The longest time the event loop stayed away, in milliseconds.
  std::int64_t LongestSilenceMs() const { return longest_silence_ms_.load(); }

 private:
  using Clock = std::chrono::steady_clock;
  void Run();
  std::int64_t NowMs() const;

  const int hang_ms_;
  const int sample_ms_;
  std::function<void(std::int64_t)> on_hang_;
  const Clock::time_point start_ = Clock::now();
  std::atomic<std::int64_t> last_beat_ms_{0};
  std::atomic<std::int64_t> longest_silence_ms_{0};
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::vector<TRssSample> samples_;
  std::thread thread_;
};

}  // namespace vortelle::soak
