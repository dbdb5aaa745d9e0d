#pragma once
// For the window tests that play against a vortelle-sim process or read its replays: free
// ports, the files it wrote and the round lines it printed.
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace vortelle::testing {

// A free UDP port on loopback, as the system hands them out.
quint16 FreePort();
// A text file's contents; empty when it cannot be read.
QString ReadText(const QString& path);
// The "round ..." lines of a trace.
QStringList RoundLines(const QStringList& lines);
QStringList RoundLines(const QString& text);
// The round lines of vortelle-sim --replay FILE --trace. On failure one line that says why, and
// err (when given) gets what vortelle-sim said; it is left alone when the replay plays.
QStringList ReplayRounds(const QString& file, QString* err = nullptr);
// The one replay in the replay folder; empty when there is none or more than one.
QString OnlyReplayFile();

}  // namespace vortelle::testing
