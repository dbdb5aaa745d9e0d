/*
 * Handles the command line in two passes around the creation of the application object, and can
 * end a run once the title window appears. The first pass scans the raw argv for the information
 * options; the second goes through the list Qt has left and stops at the first argument it doesn't
 * know. The timed quit polls the window from a timer, so it needs a running event loop.
 */
#include "app/command_line.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstring>

#include "version/version.h"

namespace vortelle {

namespace {

constexpr const char* kHelp =
    "Usage: vortelle [options]\n"
    "A light-cycle arena game for one to four riders on one keyboard.\n"
    "\n"
    "  -h, --help            print this help and exit\n"
    "  --version             print the version and exit\n"
    "  --quit-after-start    quit as soon as the title window shows (checks an installation)\n"
    "\n"
    "Qt's options are accepted too, for example -platform NAME, -style NAME, -reverse.\n"
    "Game > New Game (Ctrl+N) opens a match; vortelle(6) lists the keys.\n";

constexpr int kShowDeadlineMs = 10000;
constexpr int kShowPollMs = 10;

}  // namespace

// The first match in argument order wins: "--version -h" prints only the version.
std::optional<int> AnswerInfoOptions(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (std::strcmp(arg, "--version") == 0) {
      std::printf("vortelle %s\n", VORTELLE_VERSION);
      return 0;
    }
  }
  return std::nullopt;
}

std::optional<TGameOptions> ParseGameOptions(const QStringList& arguments) {
  TGameOptions options;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& arg = arguments[i];
    if (arg == QLatin1String("--quit-after-start")) {
      options.QuitAfterStart = true;
      continue;
    }
    const QByteArray text = arg.toLocal8Bit();
    // The leading dash only picks the wording; both kinds of argument are refused.
    if (arg.startsWith(QLatin1Char('-')))
      std::fprintf(stderr, "vortelle: unknown option '%s'\n", text.constData());
    else
      std::fprintf(stderr, "vortelle: unexpected argument '%s'\n", text.constData());
    std::fputs("Try 'vortelle --help' for more information.\n", stderr);
    return std::nullopt;
  }
  return options;
}

void QuitWhenShown(QWidget& title_window) {
  QWidget& window = title_window;
  // The window owns the timer, so the two go together.
  auto* timer = new QTimer(&window);
  const QDeadlineTimer deadline(kShowDeadlineMs);
  // The timer pointer and the deadline are captured by copy because the lambda outlives this call.
  QObject::connect(timer, &QTimer::timeout, &window, [&window, timer, deadline] {
    // A widget has no window handle until its native window is created, hence the null test.
    const QWindow* handle = window.windowHandle();
    if (window.isVisible() && handle != nullptr && handle->isExposed()) {
      timer->stop();
      std::printf("vortelle: the title window is showing\n");
      std::fflush(stdout);
      QCoreApplication::exit(0);
    } else if (deadline.hasExpired()) {
      // Exposure is tested first, so a window that shows just at the deadline still counts as
      // success.
      timer->stop();
      std::fprintf(stderr, "vortelle: the title window did not show within %d seconds\n",
                   kShowDeadlineMs / 1000);
      QCoreApplication::exit(1);
    }
  });
  timer->start(kShowPollMs);
}

}  // namespace vortelle
