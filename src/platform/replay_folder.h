#pragma once
#include <QDateTime>
#include <QDir>
#include <QString>
#include <QStringList>

#include "record/stream.h"

namespace vortelle {

// Where the game keeps the replays of its matches: $XDG_DATA_HOME/vortelle/replays, by default
// ~/.local/share/vortelle/replays.
QString ReplayFolder();
// Tests and tools: another folder; an empty string restores the default.
void SetReplayFolder(const QString& folder);

inline constexpr int kKeptReplays = 50;

// The name for a match that started at start (local time): YYYY-MM-DD_HH-MM-SS.vreplay, or
// with -2, -3, ... before the suffix when that name is taken in dir.
QString FreeReplayName(const QDir& dir, const QDateTime& start);

// The folder's own replays (the names the game gives), newest first.
QStringList SavedReplays(const QString& folder);

// Writes the replay into the folder, made if missing, and deletes the folder's own replays
// beyond the newest kKeptReplays. Returns the file written, or an empty string and why not.
QString SaveReplay(const record::TReplay& replay, const QDateTime& start, QString* why);

}  // namespace vortelle
