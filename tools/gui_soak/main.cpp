// gui_soak: random key and mouse input across the six windows on Qt's offscreen platform for a
// given time; fails on a crash, a hang, a broken rule between the windows, a wrong or missing
// message, or memory that keeps growing. See README.md.
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "gui_soak/monitor.h"
#include "gui_soak/soak_driver.h"
#include "platform/application.h"
#include "platform/fonts.h"
#include "screens/forms.h"

namespace {

using namespace vortelle::soak;

constexpr const char* kUsage =
    "usage: gui_soak [--seconds N] [--seed S] [--hang-ms N] [--rss-limit-mb N] [--warm-up N] "
    "[--trace]";

struct TArgs {
  TSoakOptions Soak;
  int RssLimitMb = 40;
  bool RssLimitGiven = false;
  int WarmUpSeconds = -1;  // default: a quarter of the run, at least 10 s, at most 30 s
};

bool ParseInt(const char* text, long long lo, long long hi, long long& out) {
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v < lo || v > hi) return false;
  out = v;
  return true;
}

bool ParseArgs(int argc, char** argv, TArgs& args, std::string& error) {
  bool seed_given = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      error.clear();
      return false;
    }
    if (a == "--trace") {
      args.Soak.Trace = true;
      continue;
    }
    if (i + 1 >= argc) {
      error = "unknown option or missing value: " + a;
      return false;
    }
    long long v = 0;
    const char* value = argv[++i];
    if (a == "--seconds" && ParseInt(value, 1, 86400, v)) {
      args.Soak.Seconds = int(v);
    } else if (a == "--seed" && ParseInt(value, 0, 0xFFFFFFFFLL, v)) {
      args.Soak.Seed = std::uint64_t(v);
      seed_given = true;
    } else if (a == "--hang-ms" && ParseInt(value, 100, 600000, v)) {
      args.Soak.HangMs = int(v);
    } else if (a == "--rss-limit-mb" && ParseInt(value, 1, 100000, v)) {
      args.RssLimitMb = int(v);
      args.RssLimitGiven = true;
    } else if (a == "--warm-up" && ParseInt(value, 0, 86400, v)) {
      args.WarmUpSeconds = int(v);
    } else {
      error = "bad option: " + a + " " + value;
      return false;
    }
  }
  if (!seed_given) args.Soak.Seed = std::uint64_t(std::time(nullptr)) & 0xFFFFFFFF;
  return true;
}

#ifndef VORTELLE_SOAK_ASAN
// For the report of a fatal signal (the sanitizers make their own): what was being done, and the
// seed to replay it.
const TActionLog* g_log = nullptr;
std::uint64_t g_seed = 0;

void OnFatalSignal(int sig) {
  char head[160];
  const int n = std::snprintf(
      head, sizeof head, "gui_soak: fatal signal %d (replay with --seed %llu). Last actions:\n",
      sig, static_cast<unsigned long long>(g_seed));
  if (n > 0 && write(STDERR_FILENO, head, std::size_t(n)) < 0) _exit(128 + sig);
  if (g_log != nullptr) g_log->DumpForSignal(STDERR_FILENO);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}
#endif

// The offscreen platform says so every time a window is raised or sized; nothing else is hidden.
QtMessageHandler g_qt_handler = nullptr;
void FilterQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.startsWith(QLatin1String("This plugin does not support"))) return;
  g_qt_handler(type, context, message);
}

double Mb(std::int64_t bytes) {
  return double(bytes) / (1024.0 * 1024.0);
}

// The warm-up goes through every window at every size, so its highest resident memory is what
// the program needs; a session that leaks keeps setting new highs after it. A second or two
// above that is not growth (the play window's buffers follow its size, and the allocator hands
// memory back late), so the check is on all but the highest 5% of the later samples.
bool ReportMemory(const std::vector<TRssSample>& samples, int warm_up, int limit_mb, bool checked) {
  const auto after = std::find_if(samples.begin(), samples.end(),
                                  [&](const TRssSample& s) { return s.Seconds > warm_up; });
  if (after == samples.begin() || after == samples.end()) {
    std::printf("gui_soak: memory: no samples after the %d s warm-up\n", warm_up);
    return !checked;
  }
  std::int64_t warm_high = 0;
  for (auto it = samples.begin(); it != after; ++it) warm_high = std::max(warm_high, it->Bytes);
  std::vector<std::int64_t> later;
  for (auto it = after; it != samples.end(); ++it) later.push_back(it->Bytes);
  std::sort(later.begin(), later.end());
  const std::int64_t peak = later.back();
  const std::int64_t p95 = later[later.size() * 95 / 100];
  const std::int64_t growth = p95 - warm_high;
  const auto mean = [](auto from, auto to, std::int64_t TRssSample::*field) {
    double sum = 0;
    for (auto it = from; it != to; ++it) sum += double((*it).*field);
    return sum / double(to - from) / 1048576.0;
  };
  std::printf(
      "gui_soak: memory (resident): start %.1f MB, highest in the %d s warm-up %.1f MB; after it: "
      "95th percentile %.1f MB, highest %.1f MB, end %.1f MB; growth %+.1f MB (limit %d MB%s)\n",
      Mb(samples.front().Bytes), warm_up, Mb(warm_high), Mb(p95), Mb(peak),
      Mb(samples.back().Bytes), Mb(growth), limit_mb,
      checked ? "" : ", not checked in a sanitizer build");
  // Means over ten equal spans after the warm-up: flat, or rising.
  const auto count = samples.end() - after;
  for (auto field : {&TRssSample::Bytes, &TRssSample::Heap}) {
    if (count < 10 || samples.back().*field < 0) continue;
    std::printf("gui_soak: mean %s after the warm-up, by tenths of the rest (MB):",
                field == &TRssSample::Bytes ? "resident memory" : "heap in use");
    for (int i = 0; i < 10; ++i)
      std::printf(" %.1f", mean(after + count * i / 10, after + count * (i + 1) / 10, field));
    std::printf("\n");
  }
  return !checked || growth <= std::int64_t(limit_mb) * 1024 * 1024;
}

}  // namespace

int main(int argc, char** argv) {
  TArgs args;
  std::string error;
  if (!ParseArgs(argc, argv, args, error)) {
    std::fprintf(error.empty() ? stdout : stderr, "%s%s%s\n", error.c_str(),
                 error.empty() ? "" : "\n", kUsage);
    return error.empty() ? 0 : 2;
  }
  // Long enough to have been everywhere once: every window, the largest play window.
  const int seconds = args.Soak.Seconds;
  const int warm_up = args.WarmUpSeconds >= 0
                          ? args.WarmUpSeconds
                          : std::min(30, std::max(seconds / 4, std::min(10, seconds / 2)));
#ifdef VORTELLE_SOAK_ASAN
  // The sanitizer's allocator holds freed memory back on purpose; its leak check at exit is the
  // measure there.
  const bool rss_checked = args.RssLimitGiven;
#else
  const bool rss_checked = true;
#endif

  // Everything the program writes (exported pictures, the file dialog's history) stays in a
  // folder of its own; the windows are offscreen unless the caller chose a platform.
  QTemporaryDir work(QDir::tempPath() + QStringLiteral("/vortelle-gui-soak-XXXXXX"));
  if (!work.isValid() || !QDir::setCurrent(work.path())) {
    std::fprintf(stderr, "gui_soak: cannot make a working folder in %s\n",
                 qPrintable(QDir::tempPath()));
    return 1;
  }
  qputenv("XDG_CONFIG_HOME", work.path().toLocal8Bit());
  qputenv("XDG_RUNTIME_DIR", work.path().toLocal8Bit());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" VORTELLE_OFFSCREEN_CONFIG);

  std::printf("gui_soak: --seed %llu --seconds %d (replay with the same seed)\n",
              static_cast<unsigned long long>(args.Soak.Seed), args.Soak.Seconds);
  std::fflush(stdout);

  TActionLog log;
#ifndef VORTELLE_SOAK_ASAN
  g_log = &log;
  g_seed = args.Soak.Seed;
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(sig, OnFatalSignal);
#endif

  g_qt_handler = qInstallMessageHandler(FilterQtMessages);
  vortelle::TApplication app(argc, argv);
  for (const QString& p : vortelle::LoadFonts()) std::fprintf(stderr, "%s\n", qPrintable(p));
  vortelle::CreateForms();

  const std::uint64_t seed = args.Soak.Seed;
  TMonitor monitor(args.Soak.HangMs, 1000, [&log, seed](std::int64_t silent_ms) {
    std::fprintf(stderr,
                 "gui_soak: HANG: the event loop has not come back for %lld ms (replay with "
                 "--seed %llu). Last actions:\n%s",
                 static_cast<long long>(silent_ms), static_cast<unsigned long long>(seed),
                 log.Last(40).c_str());
    std::fflush(stderr);
    std::_Exit(3);
  });
  TSoakDriver driver(args.Soak, log, monitor);
  driver.Start();
  QApplication::exec();
  monitor.Stop();

  std::printf("gui_soak: %s; longest time away from the event loop %lld ms\n",
              qPrintable(driver.Summary()), static_cast<long long>(monitor.LongestSilenceMs()));
  const bool memory_ok = ReportMemory(monitor.Samples(), warm_up, args.RssLimitMb, rss_checked);
  vortelle::DestroyForms();
  QDir::setCurrent(QDir::tempPath());

  if (driver.Failed()) {
    std::printf("gui_soak: FAILED: %s (replay with --seed %llu)\n", qPrintable(driver.Failure()),
                static_cast<unsigned long long>(args.Soak.Seed));
    return 1;
  }
  if (!memory_ok) {
    std::printf("gui_soak: FAILED: memory grew beyond the limit (replay with --seed %llu)\n",
                static_cast<unsigned long long>(args.Soak.Seed));
    return 1;
  }
  std::printf("gui_soak: passed\n");
  return 0;
}
