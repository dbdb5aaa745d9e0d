/*
 * Keeps the pad choices in an INI group, one list per GUID, with each rider stored one higher: -1
 * becomes 0 and 3 becomes 4. Loading undoes the shift and turns items it cannot use into
 * kNoChoice.
 */
#include "devices/pad_settings.h"

#include <QSettings>
#include <QStringList>

namespace vortelle {

namespace {

QSettings UserSettings() {
  return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("vortelle"),
                   QStringLiteral("vortelle"));
}

const QString kGroup = QStringLiteral("Controllers");

bool IsGuid(const QString& s) {
  if (s.size() != 32) return false;
  for (QChar c : s)
    if (!c.isDigit() && !(c >= QLatin1Char('a') && c <= QLatin1Char('f'))) return false;
  return true;
}

}  // namespace

TPadAssigner::TRemembered LoadPadAssignments() {
  QSettings settings = UserSettings();
  settings.beginGroup(kGroup);
  TPadAssigner::TRemembered remembered;
  for (const QString& guid : settings.childKeys()) {
    if (!IsGuid(guid)) continue;
    const QStringList items = settings.value(guid).toStringList();
    if (items.size() > 16) continue;  // no one has that many pads of one model
    std::vector<int> riders;
    bool chosen = false;
    for (const QString& item : items) {
      bool ok = false;
      const int n = item.trimmed().toInt(&ok);
      const bool valid = ok && n >= 0 && n <= 4;
      // A bad item still takes up its position, so later pads keep theirs: "2, x, 1" loads as {1,
      // -2, 0}.
      riders.push_back(valid ? n - 1 : TPadAssigner::kNoChoice);
      chosen = chosen || valid;
    }
    // A list without a single valid item is left out whole.
    if (chosen) remembered[guid.toStdString()] = std::move(riders);
  }
  return remembered;
}

void SavePadAssignments(const TPadAssigner::TRemembered& remembered) {
  QSettings settings = UserSettings();
  settings.beginGroup(kGroup);
  // Empties the group first, or GUIDs no longer in the map would come back at the next load.
  settings.remove(QString());
  for (const auto& [guid, riders] : remembered) {
    QStringList items;
    for (int r : riders)
      items << (r == TPadAssigner::kNoChoice ? QString() : QString::number(r + 1));
    settings.setValue(QString::fromStdString(guid), items);
  }
}

}  // namespace vortelle
