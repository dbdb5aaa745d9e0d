/*
 * Replays a file by running the simulator as a child process and cuts its output down to round
 * lines; smaller helpers find ports and files.
 */
#include "support/sim_beside.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QUdpSocket>

#include "platform/replay_folder.h"

namespace vortelle::testing {

quint16 FreePort() {
  QUdpSocket s;
  // Port 0 lets the system choose; the socket closes on return, so the caller can bind the number
  // itself.
  s.bind(QHostAddress::LocalHost, 0);
  return s.localPort();
}

QString ReadText(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QStringList RoundLines(const QStringList& lines) {
  QStringList out;
  for (const QString& l : lines)
    if (l.startsWith(QStringLiteral("round "))) out << l;
  return out;
}

QStringList RoundLines(const QString& text) { return RoundLines(text.split(QLatin1Char('\n'))); }

QStringList ReplayRounds(const QString& file, QString* err) {
  QProcess p;
  p.start(QStringLiteral(VORTELLE_SIM_BINARY), {QStringLiteral("--replay"), file, QStringLiteral("--trace")});
  // The exit code means something only after a normal exit, so that is tested first.
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    p.kill();
    p.waitForFinished(5000);
    const QString said = QString::fromUtf8(p.readAllStandardError());
    if (err != nullptr) *err = said;
    // This line does not start with "round ", so it cannot pass for a trace line.
    return {QStringLiteral("replay of %1 failed: %2").arg(file, said)};
  }
  return RoundLines(QString::fromUtf8(p.readAllStandardOutput()));
}

QString OnlyReplayFile() {
  const QStringList saved = SavedReplays(ReplayFolder());
  return saved.size() == 1 ? QDir(ReplayFolder()).filePath(saved.first()) : QString();
}

}  // namespace vortelle::testing
