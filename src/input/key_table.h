#pragma once

#include "input/control_board.h"

namespace vortelle {

// Virtual-key codes the play window understands.
namespace vk {
inline constexpr int Ctrl = 17;
inline constexpr int Esc = 27;
inline constexpr int Left = 37;
inline constexpr int Up = 38;
inline constexpr int Right = 39;
inline constexpr int Down = 40;
inline constexpr int Numpad1 = 97;
inline constexpr int Numpad4 = 100;
inline constexpr int Numpad5 = 101;
inline constexpr int Numpad6 = 102;
inline constexpr int Numpad8 = 104;
}  // namespace vk

// What the play window must do besides writing the board.
enum class TKeyEffect { None, ShowSettings };

// The play window's key-down handler: translates a key into a letter on the board. Never
// calls into the engine. bullets_on: the Options window's bullets box has item 1.
TKeyEffect FormKeyDown(TControlBoard& board, int key, bool bullets_on);

// The key that does for `rider` what `key` does for the rider whose key it is (J, rider 1's
// left, is rider 2's Numpad 4); key itself when it steers no rider. A machine that steers one
// rider of a network game takes every rider's keys for its own.
int SameKeyForRider(int key, int rider);

}  // namespace vortelle
