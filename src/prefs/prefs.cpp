/*
 * Moves the remembered values between a QSettings file and a TPrefs. Loading starts from a copy of
 * the defaults and lets the reader overwrite a field when the stored value has the right type and
 * range, so a bad value costs just itself; the key bindings are taken as a whole table or not at
 * all. Saving uses the same groups and names, so a name changed in one function must change in the
 * other. Names are relative to the open group, so a group is closed before the next is opened.
 */
#include "prefs/prefs.h"

#include <QSettings>
#include <QVariant>
#include <algorithm>
#include <climits>

namespace vortelle {

namespace {

// A line edit holds no more than this.
constexpr int kMaxText = 32767;
// A window's size or place beyond this is no screen's.
constexpr int kMaxCoordinate = 100000;

// Hand-edited files give text; values written by this program come back as text too.
std::optional<long long> ReadInt(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
      return v.toLongLong();
    case QMetaType::QString: {
      bool ok = false;
      // Base 10 is fixed, so "0x10" is refused rather than read as 16. Empty text and "12abc"
      // clear ok and count as missing.
      const long long n = v.toString().toLongLong(&ok, 10);
      if (ok) return n;
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

std::optional<bool> ReadBool(const QVariant& v) {
  // Just the exact lower-case words pass below: "True" or "1" gives none and the field keeps its
  // default.
  if (v.typeId() == QMetaType::Bool) return v.toBool();
  if (v.typeId() != QMetaType::QString) return std::nullopt;
  const QString s = v.toString();
  if (s == QLatin1String("true")) return true;
  if (s == QLatin1String("false")) return false;
  return std::nullopt;
}

// Any text a field can hold: one line, not longer than a line edit takes.
std::optional<QString> ReadText(const QVariant& v) {
  // A missing key arrives as an invalid QVariant and ends here too, as does a list, which
  // QSettings makes of unquoted text with commas.
  if (v.typeId() != QMetaType::QString) return std::nullopt;
  const QString s = v.toString();
  if (s.size() > kMaxText) return std::nullopt;
  for (QChar c : s)
    if (c.category() == QChar::Other_Control) return std::nullopt;
  return s;
}

// Reads from whichever group is open. out is written on success alone, so the caller puts the
// fallback there beforehand.
class TReader {
 public:
  explicit TReader(QSettings& file) : file_(file) {}

  void Int(const char* key, const TIntRange& range, int& out) {
    const std::optional<long long> v = ReadInt(file_.value(QLatin1String(key)));
    // The int bounds are tested besides the range because a range with equal ends holds any
    // number: 3000000000 would pass Holds and then be narrowed.
    if (v && *v >= INT_MIN && *v <= INT_MAX && range.Holds(*v)) out = int(*v);
  }
  void Bool(const char* key, bool& out) {
    if (const std::optional<bool> v = ReadBool(file_.value(QLatin1String(key)))) out = *v;
  }
  void Text(const QString& key, QString& out) {
    if (const std::optional<QString> v = ReadText(file_.value(key))) out = *v;
  }
  // The text and the index are separate values: either can be bad alone.
  void Combo(const QString& key, int entries, TComboValue& out) {
    Text(key, out.Text);
    const std::optional<long long> i = ReadInt(file_.value(key + QLatin1String("Index")));
    // With 3 entries, -1 to 2 are taken; 3 leaves the index as it was, even if the text was taken.
    if (i && *i >= -1 && *i < entries) out.Index = int(*i);
  }

 private:
  QSettings& file_;
};

// The file counts riders from 1, the code from 0: stem "Player" and rider 0 give "Player1".
QString Numbered(const char* stem, std::size_t rider) {
  return QLatin1String(stem) + QString::number(rider + 1);
}

// "Player2Left": a key's name in the [Keys] group; "Pause" for the pause key.
QString KeyName(TKeySlot slot) {
  // Indexed by the action's value, so the order here has to follow TKeyAction.
  static constexpr std::array<const char*, kKeyActions> kActions{"Up", "Left", "Right", "Down",
                                                                 "Fire"};
  if (slot.Rider == kPauseSlot) return QStringLiteral("Pause");
  return Numbered("Player", std::size_t(slot.Rider)) +
         QLatin1String(kActions[std::size_t(slot.Action)]);
}

// Loading and saving both walk the keys through here, so they cover the same slots. The
// default-made slot comes last.
template <typename Each>
void ForEachKeySlot(Each each) {
  for (int r = 0; r < kMaxPlayers; ++r)
    for (int a = 0; a < kKeyActions; ++a) each(TKeySlot{r, TKeyAction(a)});
  each(TKeySlot{});
}

// Indexed by TPalette's value in both directions, so a new palette needs its name at the matching
// place; renaming one makes older files fall back to the default.
constexpr const char* kColourNames[] = {"Classic", "ColourBlindSafe"};

}  // namespace

bool TIntRange::Holds(long long v) const {
  // The ends may come in either order: {10, 1} holds 1 to 10.
  if (Min == Max) return true;
  return v >= std::min(Min, Max) && v <= std::max(Min, Max);
}

TPrefs LoadPrefs(QSettings& file, const TPrefs& defaults, const TPrefLimits& limits) {
  TPrefs p = defaults;
  TReader r(file);
  // A later version's file is read the same way: its keys mean what they meant here.
  file.beginGroup(QStringLiteral("Settings"));
  r.Int("Players", limits.Players, p.Players);
  r.Int("Rounds", limits.Rounds, p.Rounds);
  r.Int("Speed", limits.Speed, p.Speed);
  file.endGroup();

  file.beginGroup(QStringLiteral("Options"));
  r.Bool("OtherMap", p.OtherMap);
  r.Combo(QStringLiteral("Map"), limits.MapEntries, p.Map);
  r.Text(QStringLiteral("MapFile"), p.MapFile);
  r.Combo(QStringLiteral("Bullets"), limits.BulletsEntries, p.Bullets);
  r.Combo(QStringLiteral("Strength"), limits.StrengthEntries, p.Strength);
  r.Bool("StrengthEnabled", p.StrengthEnabled);
  r.Int("SpeedRatio", limits.SpeedRatio, p.SpeedRatio);
  for (std::size_t i = 0; i < 4; ++i) {
    r.Combo(Numbered("Player", i), limits.KindEntries[i], p.Kind[i]);
    r.Combo(Numbered("Difficulty", i), limits.DifficultyEntries[i], p.Difficulty[i]);
  }
  file.endGroup();

  file.beginGroup(QStringLiteral("Game"));
  r.Bool("Sound", p.Sound);
  r.Bool("FullScreen", p.FullScreen);
  QString colours;
  r.Text(QStringLiteral("Colours"), colours);
  // A missing or unknown name matches no entry and leaves p.Colours at its default.
  for (std::size_t i = 0; i < std::size(kColourNames); ++i)
    if (colours == QLatin1String(kColourNames[i])) p.Colours = TPalette(i);
  file.endGroup();

  file.beginGroup(QStringLiteral("Keys"));
  // Gathered apart from p.Keys, so that a half-read table never mixes with the default keys.
  TKeyBindings keys;
  bool all_there = true;
  ForEachKeySlot([&](TKeySlot slot) {
    int key = 0;
    r.Int(KeyName(slot).toLatin1().constData(), TIntRange{1, 255}, key);
    // 0 lies outside 1 to 255, so a key still 0 was missing or refused.
    if (key == 0) all_there = false;
    KeyOf(keys, slot) = key;
  });
  if (all_there && UsableBindings(keys)) p.Keys = keys;
  file.endGroup();

  file.beginGroup(QStringLiteral("TitleWindow"));
  const TIntRange size{1, kMaxCoordinate}, place{-kMaxCoordinate, kMaxCoordinate};
  // The starting values lie outside the ranges read below and so mark what was not found. A place
  // needs INT_MIN for this, since 0 and negative coordinates are valid.
  int w = 0, h = 0, x = INT_MIN, y = INT_MIN;
  r.Int("Width", size, w);
  r.Int("Height", size, h);
  r.Int("Left", place, x);
  r.Int("Top", place, y);
  // Half a size or half a place is none.
  if (w > 0 && h > 0) p.TitleSize = QSize(w, h);
  if (x != INT_MIN && y != INT_MIN) p.TitlePlace = QPoint(x, y);
  r.Bool("Maximized", p.TitleMaximized);
  file.endGroup();
  return p;
}

void SavePrefs(QSettings& file, const TPrefs& p) {
  // A missing or unreadable version counts as older and is written; a later one stays.
  const std::optional<long long> version = ReadInt(file.value(QStringLiteral("Version")));
  if (!version || *version < kPrefsVersion) file.setValue(QStringLiteral("Version"), kPrefsVersion);

  file.beginGroup(QStringLiteral("Settings"));
  file.setValue(QStringLiteral("Players"), p.Players);
  file.setValue(QStringLiteral("Rounds"), p.Rounds);
  file.setValue(QStringLiteral("Speed"), p.Speed);
  file.endGroup();

  // The counterpart of TReader::Combo: "Map" holds the text and "MapIndex" the entry.
  auto combo = [&](const QString& key, const TComboValue& v) {
    file.setValue(key, v.Text);
    file.setValue(key + QLatin1String("Index"), v.Index);
  };
  file.beginGroup(QStringLiteral("Options"));
  file.setValue(QStringLiteral("OtherMap"), p.OtherMap);
  combo(QStringLiteral("Map"), p.Map);
  file.setValue(QStringLiteral("MapFile"), p.MapFile);
  combo(QStringLiteral("Bullets"), p.Bullets);
  combo(QStringLiteral("Strength"), p.Strength);
  file.setValue(QStringLiteral("StrengthEnabled"), p.StrengthEnabled);
  file.setValue(QStringLiteral("SpeedRatio"), p.SpeedRatio);
  for (std::size_t i = 0; i < 4; ++i) {
    combo(Numbered("Player", i), p.Kind[i]);
    combo(Numbered("Difficulty", i), p.Difficulty[i]);
  }
  file.endGroup();

  file.beginGroup(QStringLiteral("Game"));
  file.setValue(QStringLiteral("Sound"), p.Sound);
  file.setValue(QStringLiteral("FullScreen"), p.FullScreen);
  file.setValue(QStringLiteral("Colours"), QLatin1String(kColourNames[std::size_t(p.Colours)]));
  file.endGroup();

  file.beginGroup(QStringLiteral("Keys"));
  ForEachKeySlot([&](TKeySlot slot) { file.setValue(KeyName(slot), KeyOf(p.Keys, slot)); });
  file.endGroup();

  file.beginGroup(QStringLiteral("TitleWindow"));
  if (p.TitleSize) {
    file.setValue(QStringLiteral("Width"), p.TitleSize->width());
    file.setValue(QStringLiteral("Height"), p.TitleSize->height());
  } else {
    // Keys from an earlier save must go, or the next load would bring the old size back.
    file.remove(QStringLiteral("Width"));
    file.remove(QStringLiteral("Height"));
  }
  if (p.TitlePlace) {
    file.setValue(QStringLiteral("Left"), p.TitlePlace->x());
    file.setValue(QStringLiteral("Top"), p.TitlePlace->y());
  } else {
    file.remove(QStringLiteral("Left"));
    file.remove(QStringLiteral("Top"));
  }
  file.setValue(QStringLiteral("Maximized"), p.TitleMaximized);
  file.endGroup();
}

}  // namespace vortelle
