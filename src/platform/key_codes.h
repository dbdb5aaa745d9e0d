#pragma once
#include <QString>
#include <Qt>

class QKeyEvent;

namespace vortelle {

// The virtual-key code the play window's key table expects for a Qt key: letters A to Z as
// 65 to 90 (Shift and Caps Lock change nothing), the keypad digits as 96 to 105 and the top-row
// digits as 48 to 57 (told apart by Qt::KeypadModifier), the arrows 37 to 40, Ctrl 17, Esc 27,
// the punctuation keys of a US keyboard as 186 to 192 and 219 to 222, and the usual codes of
// the other common keys. A key without a code gives 0; it still counts as a key (it ends a
// pause).
int VirtualKeyFromQt(int qt_key, Qt::KeyboardModifiers modifiers);

// The code of the key at a keyboard position, given as an X keyboard key code (evdev + 8, as
// X11 and Wayland report it): the code a US keyboard's key there gives, whatever the layout
// prints on it, and Num Lock aside. 0 for a position the game does not know.
int VirtualKeyFromPosition(unsigned xkb_keycode);

// The code a key press gives: by the key's position where the window system reports positions
// (so a table of keys keeps its shape on any layout), else by what the layout makes of it. The
// label the layout gives that position is learnt for KeyLabel.
int KeyFromEvent(const QKeyEvent& event);

// How a key is named to the player: what the player's layout prints on it where a key press
// has told, else the US keyboard's name ("A", "Keypad 8", "Up", "Ctrl", ";").
QString KeyLabel(int code);

}  // namespace vortelle
