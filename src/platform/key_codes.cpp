/*
 * Turns key presses into numeric key codes and codes into labels for the player. KeyFromEvent
 * prefers the key's physical position where the platform reports it, and falls back to Qt's key
 * value when the position gives no code; 0 means no code throughout. A printing key pressed alone
 * also stores its text in a table shared by the whole program. KeyLabel reads that table first and
 * the US name second, so a label can change once its key has been pressed.
 */
#include "platform/key_codes.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <array>
#include <utility>

namespace vortelle {

namespace {

// Keys whose code does not depend on the keypad.
constexpr std::array<std::pair<int, int>, 49> kFixed{{
    {Qt::Key_Backspace, 8},
    {Qt::Key_Tab, 9},
    {Qt::Key_Backtab, 9},
    {Qt::Key_Clear, 12},
    {Qt::Key_Return, 13},
    {Qt::Key_Enter, 13},
    {Qt::Key_Shift, 16},
    {Qt::Key_Control, 17},
    {Qt::Key_Alt, 18},
    {Qt::Key_Pause, 19},
    {Qt::Key_CapsLock, 20},
    {Qt::Key_Escape, 27},
    {Qt::Key_Space, 32},
    {Qt::Key_PageUp, 33},
    {Qt::Key_PageDown, 34},
    {Qt::Key_End, 35},
    {Qt::Key_Home, 36},
    {Qt::Key_Left, 37},
    {Qt::Key_Up, 38},
    {Qt::Key_Right, 39},
    {Qt::Key_Down, 40},
    {Qt::Key_Insert, 45},
    {Qt::Key_Delete, 46},
    {Qt::Key_Meta, 91},
    {Qt::Key_NumLock, 144},
    {Qt::Key_ScrollLock, 145},
    {Qt::Key_Menu, 93},
    // The punctuation keys, shifted or not, by where a US keyboard has them.
    {Qt::Key_Semicolon, 186},
    {Qt::Key_Colon, 186},
    {Qt::Key_Equal, 187},
    {Qt::Key_Comma, 188},
    {Qt::Key_Less, 188},
    {Qt::Key_Underscore, 189},
    {Qt::Key_Greater, 190},
    {Qt::Key_Question, 191},
    {Qt::Key_QuoteLeft, 192},
    {Qt::Key_AsciiTilde, 192},
    {Qt::Key_BracketLeft, 219},
    {Qt::Key_BraceLeft, 219},
    {Qt::Key_Backslash, 220},
    {Qt::Key_Bar, 220},
    {Qt::Key_BracketRight, 221},
    {Qt::Key_BraceRight, 221},
    {Qt::Key_Apostrophe, 222},
    {Qt::Key_QuoteDbl, 222},
    {Qt::Key_AltGr, 18},
    {Qt::Key_Super_L, 91},
    {Qt::Key_Super_R, 92},
    {Qt::Key_Print, 44},
}};

// Keys the keypad shares with the main keyboard: their code on the keypad, and elsewhere.
struct TShared {
  // A main of 0 means the character has no code away from the keypad.
  int qt, keypad, main;
};
constexpr std::array<TShared, 5> kShared{{
    {Qt::Key_Asterisk, 106, 0},
    {Qt::Key_Plus, 107, 187},
    {Qt::Key_Minus, 109, 189},
    {Qt::Key_Period, 110, 190},
    {Qt::Key_Slash, 111, 191},
}};

// The US keyboard's code at each evdev key number (the X key code less 8); 0: none.
constexpr std::array<unsigned char, 128> kByPosition = [] {
  // Starts as all zeros, so a position that is not filled in below yields no code.
  std::array<unsigned char, 128> t{};
  // Fills consecutive positions from a string, since the codes of digits and capital letters equal
  // their ASCII values: row(16, "QWERTYUIOP") puts 81 (Q) at 16 and 80 (P) at 25.
  auto row = [&t](int first, const char* keys) {
    for (int i = 0; keys[i] != 0; ++i)
      t[std::size_t(first + i)] = static_cast<unsigned char>(keys[i]);
  };
  t[1] = 27;
  row(2, "1234567890");
  t[12] = 189, t[13] = 187, t[14] = 8, t[15] = 9;
  row(16, "QWERTYUIOP");
  t[26] = 219, t[27] = 221, t[28] = 13, t[29] = 17;
  row(30, "ASDFGHJKL");
  t[39] = 186, t[40] = 222, t[41] = 192, t[42] = 16, t[43] = 220;
  row(44, "ZXCVBNM");
  t[51] = 188, t[52] = 190, t[53] = 191, t[54] = 16, t[55] = 106, t[56] = 18, t[57] = 32;
  t[58] = 20;
  for (int f = 0; f < 10; ++f)
    t[std::size_t(59 + f)] = static_cast<unsigned char>(112 + f);  // F1-F10
  t[69] = 144, t[70] = 145;
  // The keypad, whether Num Lock is on or not.
  t[71] = 103, t[72] = 104, t[73] = 105, t[74] = 109, t[75] = 100, t[76] = 101, t[77] = 102;
  t[78] = 107, t[79] = 97, t[80] = 98, t[81] = 99, t[82] = 96, t[83] = 110;
  t[86] = 226, t[87] = 122, t[88] = 123;  // the key beside left Shift, F11, F12
  // Keypad Enter, right Ctrl and right Alt share the codes of the main Enter, left Ctrl and left
  // Alt, so the two cannot be told apart afterwards.
  t[96] = 13, t[97] = 17, t[98] = 111, t[99] = 44, t[100] = 18;
  t[102] = 36, t[103] = 38, t[104] = 33, t[105] = 37, t[106] = 39, t[107] = 35, t[108] = 40;
  t[109] = 34, t[110] = 45, t[111] = 46, t[119] = 19, t[125] = 91, t[126] = 92, t[127] = 93;
  return t;
}();

constexpr unsigned kXkbOffset = 8;

// What the player's layout prints on each key, as key presses have shown it.
std::array<QString, 256>& LearntLabels() {
  // Indexed by key code; an empty string means that key's label has not been learnt yet.
  static std::array<QString, 256> labels;
  return labels;
}

// On these platforms Qt's native scan code is an X key code, which the position table can be
// indexed with once the offset is taken off. The prefix test also accepts names such as
// wayland-egl.
bool ReportsPositions() {
  const QString platform = QGuiApplication::platformName();
  return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
}

QString UsName(int code) {
  if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9')) return QString(QChar(code));
  // The keypad digits run from 96 (Keypad 0) to 105 (Keypad 9), and the function keys below from
  // 112 (F1) to 135 (F24).
  if (code >= 96 && code <= 105) return QStringLiteral("Keypad %1").arg(code - 96);
  if (code >= 112 && code <= 135) return QStringLiteral("F%1").arg(code - 111);
  switch (code) {
    case 8:
      return QStringLiteral("Backspace");
    case 9:
      return QStringLiteral("Tab");
    case 12:
      return QStringLiteral("Clear");
    case 13:
      return QStringLiteral("Enter");
    case 16:
      return QStringLiteral("Shift");
    case 17:
      return QStringLiteral("Ctrl");
    case 18:
      return QStringLiteral("Alt");
    case 19:
      return QStringLiteral("Pause");
    case 20:
      return QStringLiteral("Caps Lock");
    case 27:
      return QStringLiteral("Esc");
    case 32:
      return QStringLiteral("Space");
    case 33:
      return QStringLiteral("Page Up");
    case 34:
      return QStringLiteral("Page Down");
    case 35:
      return QStringLiteral("End");
    case 36:
      return QStringLiteral("Home");
    case 37:
      return QStringLiteral("Left");
    case 38:
      return QStringLiteral("Up");
    case 39:
      return QStringLiteral("Right");
    case 40:
      return QStringLiteral("Down");
    case 44:
      return QStringLiteral("Print");
    case 45:
      return QStringLiteral("Insert");
    case 46:
      return QStringLiteral("Delete");
    case 91:
      return QStringLiteral("Meta");
    case 92:
      return QStringLiteral("Right Meta");
    case 93:
      return QStringLiteral("Menu");
    case 106:
      return QStringLiteral("Keypad *");
    case 107:
      return QStringLiteral("Keypad +");
    case 109:
      return QStringLiteral("Keypad -");
    case 110:
      return QStringLiteral("Keypad .");
    case 111:
      return QStringLiteral("Keypad /");
    case 144:
      return QStringLiteral("Num Lock");
    case 145:
      return QStringLiteral("Scroll Lock");
    case 186:
      return QStringLiteral(";");
    case 187:
      return QStringLiteral("=");
    case 188:
      return QStringLiteral(",");
    case 189:
      return QStringLiteral("-");
    case 190:
      return QStringLiteral(".");
    case 191:
      return QStringLiteral("/");
    case 192:
      return QStringLiteral("`");
    case 219:
      return QStringLiteral("[");
    case 220:
      return QStringLiteral("\\");
    case 221:
      return QStringLiteral("]");
    case 222:
      return QStringLiteral("'");
    case 226:
      return QStringLiteral("<>");
    default:
      // A code without a name still gets a distinct label, so the result is never empty.
      return QStringLiteral("Key %1").arg(code);
  }
}

// The keys whose name depends on the layout; the keypad, function and control keys' do not.
bool LayoutPrints(int code) {
  return (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') ||
         (code >= 186 && code <= 192) || (code >= 219 && code <= 222) || code == 226;
}

}  // namespace

// Works from the character or function Qt reports, so the result follows the player's layout,
// unlike the lookup by position.
int VirtualKeyFromQt(int qt_key, Qt::KeyboardModifiers modifiers) {
  const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
  if (qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z) return 'A' + (qt_key - Qt::Key_A);
  // The keypad flag separates the two sets of digits: 5 gives 101 on the keypad and 53 on the main
  // row.
  if (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9) return (keypad ? 96 : 48) + (qt_key - Qt::Key_0);
  if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F24) return 112 + (qt_key - Qt::Key_F1);
  // This table ignores the keypad flag. With Num Lock off, keypad 7 arrives as Home and gives 36
  // here, while its position would give 103.
  for (const auto& [qt, code] : kFixed)
    if (qt == qt_key) return code;
  for (const TShared& s : kShared)
    if (s.qt == qt_key) return keypad ? s.keypad : s.main;
  return 0;
}

int VirtualKeyFromPosition(unsigned xkb_keycode) {
  // Key codes 8 to 135 fall inside the table; key code 24, for example, is position 16 and gives
  // 81, the code of Q.
  if (xkb_keycode < kXkbOffset || xkb_keycode - kXkbOffset >= kByPosition.size()) return 0;
  return kByPosition[xkb_keycode - kXkbOffset];
}

int KeyFromEvent(const QKeyEvent& event) {
  int code = 0;
  // Position comes first so that a code stays with the same physical key on every layout: the key
  // that prints A on a French keyboard sits where a US one has Q, and gives 81.
  if (ReportsPositions()) code = VirtualKeyFromPosition(event.nativeScanCode());
  // Reached on other platforms, and for keys whose position has no entry in the table.
  if (code == 0) code = VirtualKeyFromQt(event.key(), event.modifiers());
  // A printing key's own text, pressed alone, names its position.
  const QString text = event.text();
  // With Shift, Ctrl or the keypad flag the text would not be the key's plain label, so such
  // presses teach nothing; neither do dead keys, which carry no text. On the French keyboard
  // above, the text "a" stores "A" under 81, and KeyLabel(81) then returns "A" instead of "Q".
  if (code > 0 && code < 256 && LayoutPrints(code) && event.modifiers() == Qt::NoModifier &&
      text.size() == 1 && text.at(0).isPrint() && !text.at(0).isSpace())
    LearntLabels()[std::size_t(code)] = text.toUpper();
  return code;
}

QString KeyLabel(int code) {
  // The range check keeps the index inside the 256 entries; a code outside it goes straight to
  // UsName, which accepts any number.
  if (code > 0 && code < 256 && !LearntLabels()[std::size_t(code)].isEmpty())
    return LearntLabels()[std::size_t(code)];
  return UsName(code);
}

}  // namespace vortelle
