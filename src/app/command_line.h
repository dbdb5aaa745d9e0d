#pragma once
#include <QStringList>
#include <optional>

class QWidget;

namespace vortelle {

// What the game's own options ask for; Qt takes its options (-platform, -style, ...) first.
struct TGameOptions {
  bool QuitAfterStart = false;  // --quit-after-start
};

// --help and --version, answered before the application object exists, so that they need no
// display. Returns the exit status when one of them was given.
std::optional<int> AnswerInfoOptions(int argc, char** argv);

// The arguments Qt left (the program name first). A bad one is reported on stderr and gives
// an empty result: the program ends with status 2.
std::optional<TGameOptions> ParseGameOptions(const QStringList& arguments);

// Ends the event loop with status 0 as soon as the title window is exposed, or with status 1
// when it is not within a few seconds: an installation can be checked with no one watching.
void QuitWhenShown(QWidget& title_window);

}  // namespace vortelle
