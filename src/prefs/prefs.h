#pragma once
#include <QPoint>
#include <QSize>
#include <QString>
#include <array>
#include <optional>

#include "input/key_bindings.h"
#include "platform/palette.h"

class QSettings;

namespace vortelle {

// What a combo box holds: its text and the entry chosen from its list (-1: none, the text was
// typed or set).
struct TComboValue {
  QString Text;
  int Index = -1;
  bool operator==(const TComboValue&) const = default;
};

// Everything the game remembers from one run to the next: the values of the Settings and
// Options windows, the sound and full-screen switches, the keys, the colours and the title
// window's size and place.
struct TPrefs {
  int Players = 2, Rounds = 10, Speed = 60;
  bool OtherMap = false;  // "Use other map" rather than "Premade maps"
  TComboValue Map{QStringLiteral("Blank")};
  QString MapFile;
  TComboValue Bullets{QStringLiteral("Off")};
  TComboValue Strength{QStringLiteral("Weak")};
  // Whether the strength box is enabled. Its bullets box decides it when it reads "on" or "off";
  // any other text there left it as it was, so it is kept for that case.
  bool StrengthEnabled = false;
  int SpeedRatio = 500;
  std::array<TComboValue, 4> Kind{};
  std::array<TComboValue, 4> Difficulty{};
  bool Sound = true;
  bool FullScreen = false;
  TKeyBindings Keys = ClassicKeys();
  TPalette Colours = TPalette::Classic;
  std::optional<QSize> TitleSize;    // none: the size the window is made with
  std::optional<QPoint> TitlePlace;  // none: centred on the screen when first shown
  bool TitleMaximized = false;

  bool operator==(const TPrefs&) const = default;
};

// A spin edit's range: with Min == Max any whole number goes.
struct TIntRange {
  int Min = 0, Max = 0;
  bool Holds(long long v) const;
};

// What the windows can take: the spin edits' ranges and the number of entries of each combo box.
struct TPrefLimits {
  TIntRange Players, Rounds, Speed, SpeedRatio;
  int MapEntries = 0, BulletsEntries = 0, StrengthEntries = 0;
  std::array<int, 4> KindEntries{}, DifficultyEntries{};
};

// The file format's version. A later version may add keys; it must not change what these mean.
inline constexpr int kPrefsVersion = 1;

// Reads the remembered values. A value that is missing, of the wrong type or out of the
// windows' reach gives the value of defaults; the others are kept. The keys are one value: a
// table with a key missing, unreadable, reserved or used twice gives the default keys.
TPrefs LoadPrefs(QSettings& file, const TPrefs& defaults, const TPrefLimits& limits);

// Writes every value, and the version unless the file already carries a later one.
void SavePrefs(QSettings& file, const TPrefs& prefs);

}  // namespace vortelle
