/*
 * Keeps the latest actions of the soak in a ring and runs a thread that samples memory and watches
 * for silence. Add fills a slot and then publishes the count, from which Last and DumpForSignal
 * walk back. Beat stores the time of the last sign of life without taking the mutex, and Run
 * compares it with the limit after each timed wait. The monitor's mutex guards the stop flag and
 * the samples.
 */
#include "gui_soak/monitor.h"

#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vortelle::soak {

void TActionLog::Add(std::uint64_t step, const std::string& action) {
  std::lock_guard lock(mutex_);
  const std::uint64_t n = count_.load(std::memory_order_relaxed);
  auto& entry = entries_[n % kEntries];
  std::snprintf(entry.data(), entry.size(), "step %llu: %s", static_cast<unsigned long long>(step),
                action.c_str());
  // Released after the text is written, so that DumpForSignal, which acquires the count without a
  // lock, also sees the text.
  count_.store(n + 1, std::memory_order_release);
}

std::string TActionLog::Last(int n) const {
  std::lock_guard lock(mutex_);
  const std::uint64_t count = count_.load(std::memory_order_acquire);
  // After 70 adds, Last(40) shows actions 30 to 69, from slots 30 to 63 and then 0 to 5.
  const std::uint64_t shown = std::min<std::uint64_t>(std::uint64_t(std::min(n, kEntries)), count);
  std::string out;
  for (std::uint64_t i = count - shown; i < count; ++i) {
    out += "  ";
    out += entries_[i % kEntries].data();
    out += '\n';
  }
  return out;
}

void TActionLog::DumpForSignal(int fd) const {
  const std::uint64_t count = count_.load(std::memory_order_acquire);
  const std::uint64_t shown = std::min<std::uint64_t>(kEntries, count);
  for (std::uint64_t i = count - shown; i < count; ++i) {
    const char* line = entries_[i % kEntries].data();
    const std::size_t length = strnlen(line, kLength);
    if (write(fd, "  ", 2) < 0 || write(fd, line, length) < 0 || write(fd, "\n", 1) < 0) return;
  }
}

std::int64_t ResidentBytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return -1;
  long long size = 0, resident = 0;
  const int read = std::fscanf(f, "%lld %lld", &size, &resident);
  std::fclose(f);
  if (read != 2) return -1;
  // statm counts pages: 25600 resident pages of 4096 bytes are 104857600 bytes.
  return std::int64_t(resident) * sysconf(_SC_PAGESIZE);
}

std::int64_t HeapInUseBytes() {
#if defined(__GLIBC__) && !defined(VORTELLE_SOAK_ASAN)
  const struct mallinfo2 m = mallinfo2();
  return std::int64_t(m.uordblks + m.hblkhd);
#else
  return -1;
#endif
}

TMonitor::TMonitor(int hang_ms, int sample_ms, std::function<void(std::int64_t)> on_hang)
    : hang_ms_(hang_ms), sample_ms_(sample_ms), on_hang_(std::move(on_hang)) {
  samples_.push_back({0.0, ResidentBytes(), HeapInUseBytes()});
  thread_ = std::thread([this] { Run(); });
}

TMonitor::~TMonitor() {
  Stop();
}

std::int64_t TMonitor::NowMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count();
}

void TMonitor::Beat() {
  const std::int64_t now = NowMs();
  // Beats at 1000 and 1450 ms give 450. The maximum is loaded and stored in two steps, so Beat is
  // for one thread.
  const std::int64_t silence = now - last_beat_ms_.exchange(now);
  if (silence > longest_silence_ms_.load()) longest_silence_ms_.store(silence);
}

void TMonitor::Stop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

std::vector<TRssSample> TMonitor::Samples() const {
  std::lock_guard lock(mutex_);
  return samples_;
}

void TMonitor::Run() {
  // Checked often enough that a hang is reported close to hang_ms after the last beat.
  const auto check = std::chrono::milliseconds(std::clamp(hang_ms_ / 10, 10, 250));
  std::int64_t next_sample = sample_ms_;
  std::unique_lock lock(mutex_);
  // A timeout gives false and runs the body; stop_ gives true. The wait releases the mutex, so
  // Samples can get in.
  while (!wake_.wait_for(lock, check, [this] { return stop_; })) {
    const std::int64_t now = NowMs();
    const std::int64_t silent = now - last_beat_ms_.load();
    if (silent > hang_ms_) {
      // Unlocked so that the callback can call Samples. The thread ends after it, so at most one
      // hang is reported.
      lock.unlock();
      on_hang_(silent);
      return;
    }
    if (now >= next_sample) {
      samples_.push_back({double(now) / 1000.0, ResidentBytes(), HeapInUseBytes()});
      next_sample = now + sample_ms_;
    }
  }
  samples_.push_back({double(NowMs()) / 1000.0, ResidentBytes(), HeapInUseBytes()});
}

}  // namespace vortelle::soak
