#pragma once
#include <QObject>
#include <QTimer>
#include <memory>

#include "prefs/prefs.h"

class QSettings;

namespace vortelle {

// Keeps the windows' values in the settings file: puts the remembered ones into the windows at
// start-up and writes them again whenever one changes. The windows must exist; the title window
// must not be shown yet. A file that cannot be read or written costs only the remembering.
class TRemembered : public QObject {
 public:
  explicit TRemembered(std::unique_ptr<QSettings> file);
  ~TRemembered() override;  // writes a change still waiting

  // Game > Restore Defaults: every value as at the first start, the game controllers' riders
  // too.
  void RestoreDefaults();

  // The first-start values, read from the windows as they were made.
  const TPrefs& Defaults() const { return defaults_; }
  // What the windows hold now.
  TPrefs Current() const;
  // Writes what changed now instead of a moment later.
  void SaveNow();

  // The file's own idea of the ranges: the windows' spin edits and list lengths.
  static TPrefLimits WindowLimits();
  // The default settings file: vortelle/vortelle.ini in the user's configuration folder.
  static std::unique_ptr<QSettings> UserFile();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Apply(const TPrefs& p);
  void Watch();
  void Changed();
  void Save();

  std::unique_ptr<QSettings> file_;
  TPrefs defaults_;
  TPrefs saved_;
  QSize title_default_size_;
  // The title window's last normal size and place, and whether it is maximized now.
  std::optional<QSize> title_size_;
  std::optional<QPoint> title_place_;
  QTimer timer_;
};

}  // namespace vortelle
