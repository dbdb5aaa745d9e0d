#pragma once

#include <array>
#include <cstdint>

#include "input/control_board.h"
#include "input/key_bindings.h"

namespace vortelle {

// What the play window must do besides writing the board.
enum class TKeyEffect { None, ShowSettings };

// The key handler's lookup: for every key code, the rider's field and letter it writes. Built
// from a TKeyBindings whenever the keys change, so a key press costs one array read.
class TKeyTable {
 public:
  explicit TKeyTable(const TKeyBindings& keys = ClassicKeys());

  const TKeyBindings& Keys() const { return keys_; }
  // The play window's key-down handler: translates a key into a letter on the board. Never
  // calls into the engine. bullets_on: the Options window's bullets box has item 1.
  TKeyEffect KeyDown(TControlBoard& board, int key, bool bullets_on) const;
  // The key that does for `rider` what `key` does for the rider whose key it is; key itself
  // when it steers no rider.
  int SameKeyForRider(int key, int rider) const;

 private:
  static constexpr std::uint8_t kNone = 0xFF;
  TKeyBindings keys_;
  std::array<std::uint8_t, vk::Count> slot_{};  // rider * kKeyActions + action, or kNone
};

// The keys the play windows, the game controllers and the Keys window use: the classic ones
// until SetActiveKeys changes them. Not for threads: the windows' thread only.
const TKeyTable& ActiveKeyTable();
void SetActiveKeys(const TKeyBindings& keys);

// The active table's KeyDown and SameKeyForRider. A machine that steers one rider of a network
// game takes every rider's keys for its own.
TKeyEffect FormKeyDown(TControlBoard& board, int key, bool bullets_on);
int SameKeyForRider(int key, int rider);

}  // namespace vortelle
