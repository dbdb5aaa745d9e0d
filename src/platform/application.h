#pragma once
#include <QApplication>

namespace vortelle {

// The application object: Qt's, in the Fusion style, ended only by quit() (never by its last
// window closing), with the last line of defence against exceptions and the hint display time
// that every window's tooltips follow.
class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);
  ~TApplication() override;

  // An exception that escapes a handler is shown and the event loop goes on.
  bool notify(QObject* receiver, QEvent* event) override;
};

// How long a tooltip stays up, in milliseconds; 2500 until something sets it.
int HintHidePause();
void SetHintHidePause(int ms);

// Makes the tooltips of every widget stay up HintHidePause() ms. TApplication installs it;
// a test that uses a plain QApplication may install it itself.
void InstallHintFilter(QApplication& app);

}  // namespace vortelle
