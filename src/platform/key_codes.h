#pragma once
#include <Qt>

namespace vortelle {

// The virtual-key code the play window's key table expects for a Qt key: letters A to Z as
// 65 to 90 (Shift and Caps Lock change nothing), the keypad digits as 96 to 105 and the top-row
// digits as 48 to 57 (told apart by Qt::KeypadModifier), the arrows 37 to 40, Ctrl 17, Esc 27,
// and the usual codes of the other common keys. A key without a code gives 0; it still counts
// as a key (it ends a pause).
int VirtualKeyFromQt(int qt_key, Qt::KeyboardModifiers modifiers);

}  // namespace vortelle
