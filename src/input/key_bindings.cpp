/*
 * Holds the two built-in key layouts and the rules for changing one. Bind checks a single change
 * against the whole table before writing it, while UsableBindings checks a complete table at once;
 * both walk the same slot list and reach the keys through KeyOf, so riders' keys and the pause key
 * obey the same rules.
 */
#include "input/key_bindings.h"

#include <algorithm>
#include <vector>

namespace vortelle {

TKeyBindings ClassicKeys() {
  TKeyBindings k;
  k.Rider = {{
      {'I', 'J', 'L', 'K', 'N'},
      {vk::Numpad8, vk::Numpad4, vk::Numpad6, vk::Numpad5, vk::Numpad1},
      {vk::Up, vk::Left, vk::Right, vk::Down, vk::Ctrl},
      {'W', 'A', 'D', 'S', 'Z'},
  }};
  k.Pause = 'P';
  return k;
}

TKeyBindings LaptopKeys() {
  TKeyBindings k = ClassicKeys();
  // The same shape as I J L K and W A D S, between them; B is the key under G and H.
  k.Rider[1] = {'T', 'F', 'H', 'G', 'B'};
  return k;
}

std::string SlotName(TKeySlot slot) {
  if (slot.Rider == kPauseSlot) return "Pause";
  static constexpr std::array<const char*, kKeyActions> kNames{"Up", "Left", "Right", "Down",
                                                               "Shoot"};
  return "Player " + std::to_string(slot.Rider + 1) + " " + kNames[std::size_t(slot.Action)];
}

// The slot isn't range-checked: Rider must be kPauseSlot or 0 to 3. The reference points into keys
// and lives no longer than it.
int& KeyOf(TKeyBindings& keys, TKeySlot slot) {
  if (slot.Rider == kPauseSlot) return keys.Pause;
  return keys.Rider[std::size_t(slot.Rider)][std::size_t(slot.Action)];
}

int KeyOf(const TKeyBindings& keys, TKeySlot slot) {
  // The cast only lets both overloads share one lookup; nothing is written through it.
  return KeyOf(const_cast<TKeyBindings&>(keys), slot);
}

bool ReservedKey(int key) {
  return key == vk::Esc || key == vk::F11;
}

namespace {

std::vector<TKeySlot> AllSlots() {
  std::vector<TKeySlot> slots;
  for (int r = 0; r < kMaxPlayers; ++r)
    for (int a = 0; a < kKeyActions; ++a) slots.push_back({r, TKeyAction(a)});
  slots.push_back({kPauseSlot, TKeyAction::Up});
  return slots;
}

bool Readable(int key) {
  return key > 0 && key < vk::Count;
}

}  // namespace

// With the classic keys, giving 'W' to rider 1's Up returns Taken with rider 4's Up as holder.
// Swapping two keys therefore needs a spare key in between. The slot itself is skipped, so binding
// its present key again is accepted.
TBindResult Bind(TKeyBindings& keys, TKeySlot slot, int key) {
  if (ReservedKey(key)) return {TBindOutcome::Reserved, {}};
  if (!Readable(key)) return {TBindOutcome::Unreadable, {}};
  for (const TKeySlot& other : AllSlots())
    if (!(other == slot) && KeyOf(keys, other) == key) return {TBindOutcome::Taken, other};
  KeyOf(keys, slot) = key;
  return {TBindOutcome::Accepted, {}};
}

bool UsableBindings(const TKeyBindings& keys) {
  std::vector<int> seen;
  for (const TKeySlot& slot : AllSlots()) {
    const int key = KeyOf(keys, slot);
    if (!Readable(key) || ReservedKey(key)) return false;
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) return false;
    seen.push_back(key);
  }
  return true;
}

}  // namespace vortelle
