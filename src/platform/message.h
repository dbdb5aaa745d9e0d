#pragma once
#include <QString>
#include <exception>
#include <functional>

namespace vortelle {

// Shows an error to the user in a message box over the active window. Never throws.
void ShowErrorMessage(const QString& message);

// Tests and tools record the messages instead of opening a box that would wait for a click.
// An empty function restores the message box.
using TErrorSink = std::function<void(const QString& message)>;
void SetErrorSink(TErrorSink sink);

// The boundary of every handler: runs f and shows whatever it throws, so no exception ever
// reaches Qt's event loop and the program goes on.
template <class F>
void Guarded(F&& f) noexcept {
  try {
    f();
  } catch (const std::exception& e) {
    ShowErrorMessage(QString::fromUtf8(e.what()));
  } catch (...) {
    ShowErrorMessage(QStringLiteral("An unexpected error occurred."));
  }
}

// The program's start-up and message loop: what start throws is shown like any other error,
// and the program then ends with status 1 so that whoever started it sees that it failed.
inline int RunProgram(const std::function<void()>& start) {
  bool failed = true;
  Guarded([&] {
    start();
    failed = false;
  });
  return failed ? 1 : 0;
}

}  // namespace vortelle
