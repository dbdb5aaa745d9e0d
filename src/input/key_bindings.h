#pragma once
#include <array>
#include <string>

#include "engine/players.h"

namespace vortelle {

// Virtual-key codes the play window understands. Every key the game reads has a code from 1
// to 255; 0 is a key with no code (it only ends a pause).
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
inline constexpr int F11 = 122;
inline constexpr int Count = 256;
}  // namespace vk

// A rider's five keys, in the order the Keys window lists them.
enum class TKeyAction : unsigned char { Up, Left, Right, Down, Fire };
inline constexpr int kKeyActions = 5;

// Which key does what: each rider's five keys and the pause key. Esc (end the match) and F11
// (full screen) belong to the play window and are never in here.
struct TKeyBindings {
  std::array<std::array<int, kKeyActions>, kMaxPlayers> Rider{};
  int Pause = 'P';
  bool operator==(const TKeyBindings&) const = default;
};

// The keys the game always had: I J L K N, the keypad, the arrows and Ctrl, W A D S Z, and P.
TKeyBindings ClassicKeys();
// The classic keys with rider 2 moved off the keypad to T F H G B, which every keyboard has.
TKeyBindings LaptopKeys();

// One line of the table: a rider's action, or the pause key (Rider == kPauseSlot).
inline constexpr int kPauseSlot = -1;
struct TKeySlot {
  int Rider = kPauseSlot;
  TKeyAction Action = TKeyAction::Up;
  // Every pause slot is the one pause key, whatever its Action says.
  bool operator==(const TKeySlot& o) const {
    return Rider == o.Rider && (Rider == kPauseSlot || Action == o.Action);
  }
};
// "Player 2 Left", "Pause".
std::string SlotName(TKeySlot slot);

int& KeyOf(TKeyBindings& keys, TKeySlot slot);
int KeyOf(const TKeyBindings& keys, TKeySlot slot);

enum class TBindOutcome {
  Accepted,    // the slot has the key now (or had it already)
  Reserved,    // Esc or F11
  Unreadable,  // a key without a code
  Taken        // another slot has it: see Holder
};
struct TBindResult {
  TBindOutcome Outcome = TBindOutcome::Accepted;
  TKeySlot Holder;  // for Taken
};

// Gives slot the key unless that would leave two slots on one key or take a reserved key;
// keys is changed only when the result is Accepted.
TBindResult Bind(TKeyBindings& keys, TKeySlot slot, int key);

bool ReservedKey(int key);
// Every key readable, none reserved, no key twice: what a table read from a file must be.
bool UsableBindings(const TKeyBindings& keys);

}  // namespace vortelle
