/*
 * Decides where replays are kept, names them by start time and limits how many stay. Saving makes
 * the folder, picks a free name, writes the file, then lists the folder to delete the oldest.
 * Naming and listing must agree: a file that does not match the pattern in OwnName is neither
 * listed nor deleted, so changing the name format means changing both.
 */
#include "platform/replay_folder.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>

#include "record/codec.h"

namespace vortelle {

namespace {

QString g_folder;

// The game's own names: a start time, and a number from the second replay of that second on.
const QRegularExpression& OwnName() {
  // Group 1 is the start time and group 2 the optional number, whose limit of six digits keeps it
  // within an int.
  static const QRegularExpression re(
      QStringLiteral("^(\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d)(?:-(\\d{1,6}))?\\.vreplay$"));
  return re;
}

}  // namespace

QString ReplayFolder() {
  if (!g_folder.isEmpty()) return g_folder;
  // Named by the program, lower case, whatever the application object is called.
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         QStringLiteral("/vortelle/replays");
}

void SetReplayFolder(const QString& folder) {
  g_folder = folder;
}

QString FreeReplayName(const QDir& dir, const QDateTime& start) {
  const QString stamp = start.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
  QString name = stamp + QStringLiteral(".vreplay");
  // Starts at 2 because the plain name counts as number 1 when the replays are sorted.
  for (int n = 2; dir.exists(name); ++n)
    name = stamp + QLatin1Char('-') + QString::number(n) + QStringLiteral(".vreplay");
  return name;
}

QStringList SavedReplays(const QString& folder) {
  struct Entry {
    QString name, stamp;
    int n;
  };
  std::vector<Entry> entries;
  const QStringList names =
      QDir(folder).entryList({QStringLiteral("*.vreplay")}, QDir::Files | QDir::Readable);
  for (const QString& name : names) {
    const QRegularExpressionMatch m = OwnName().match(name);
    if (!m.hasMatch()) continue;
    entries.push_back({name, m.captured(1), m.captured(2).isEmpty() ? 1 : m.captured(2).toInt()});
  }
  // The stamps have fixed width with the largest unit first, so text order is time order. The
  // numbers are compared as integers, which puts -10 ahead of -9 where text would not.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.stamp != b.stamp ? a.stamp > b.stamp : a.n > b.n;
  });
  QStringList out;
  for (const Entry& e : entries) out << e.name;
  return out;
}

QString SaveReplay(const record::TReplay& replay, const QDateTime& start, QString* why) {
  const QString folder = ReplayFolder();
  QDir dir(folder);
  if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) {
    *why = QStringLiteral("the folder %1 cannot be made").arg(folder);
    return {};
  }
  const QString path = dir.filePath(FreeReplayName(dir, start));
  const std::string error = record::WriteReplayFile(path.toStdString(), replay);
  if (!error.empty()) {
    *why = QStringLiteral("%1 cannot be written (%2)").arg(path, QString::fromStdString(error));
    return {};
  }
  // Reached only after a successful write, so a failed save deletes nothing.
  const QStringList kept = SavedReplays(folder);
  // The list is newest first: with 52 replays, indexes 50 and 51 are removed.
  for (qsizetype i = kKeptReplays; i < kept.size(); ++i) dir.remove(kept[i]);
  return path;
}

}  // namespace vortelle
