/*
 * Turns key codes into control board letters. The constructor inverts the bindings into an array
 * indexed by key code, KeyDown reads it for each press, and one shared table serves the free
 * functions. Only the keys can change: the letters are fixed and must match those in kPlayers.
 */
#include "input/key_table.h"

namespace vortelle {

namespace {

// The board letter of each rider's up, left, right, down and fire; riders 3 and 4 share 'c'.
constexpr std::array<std::array<char, kKeyActions>, kMaxPlayers> kLetters{{
    {'i', 'j', 'l', 'k', 'n'},
    {'8', '4', '6', '5', '1'},
    {'t', 'f', 'h', 'g', 'c'},
    {'w', 'a', 'd', 's', 'c'},
}};

TKeyTable& Active() {
  // Built with the classic keys on first use, so it works before SetActiveKeys is called.
  static TKeyTable table;
  return table;
}

}  // namespace

TKeyTable::TKeyTable(const TKeyBindings& keys) : keys_(keys) {
  slot_.fill(kNone);
  for (int r = 0; r < kMaxPlayers; ++r)
    for (int a = 0; a < kKeyActions; ++a) {
      const int key = keys.Rider[std::size_t(r)][std::size_t(a)];
      // If two slots have the same key, the first keeps it. Slots run from 0 to 19, well clear of
      // kNone.
      if (key >= 0 && key < vk::Count && slot_[std::size_t(key)] == kNone)
        slot_[std::size_t(key)] = std::uint8_t(r * kKeyActions + a);
    }
}

TKeyEffect TKeyTable::KeyDown(TControlBoard& board, int key, bool bullets_on) const {
  // Any key ends a pause and then acts as usual; the pause key only starts one.
  if (board.PauseLbl == 'p')
    board.PauseLbl = 'o';
  else if (key == keys_.Pause)
    board.PauseLbl = 'p';

  // Comes after the pause test, so Esc also ends a pause. The range check waits until below for
  // the same reason: a key without a code must still end one.
  if (key == vk::Esc) {
    board.QuitLbl = 'q';
    return TKeyEffect::ShowSettings;
  }
  if (key < 0 || key >= vk::Count) return TKeyEffect::None;
  const std::uint8_t slot = slot_[std::size_t(key)];
  if (slot == kNone) return TKeyEffect::None;
  // With the laptop keys 'H' has slot 7: 7 / 5 is rider 1, 7 % 5 is action 2 (Right), letter '6'.
  const std::size_t rider = slot / kKeyActions, action = slot % kKeyActions;
  const char letter = kLetters[rider][action];
  if (action != std::size_t(TKeyAction::Fire))
    board.DirectPLbl[rider] = letter;
  else if (bullets_on)
    board.BulletLbl[rider] = letter;
  return TKeyEffect::None;
}

int TKeyTable::SameKeyForRider(int key, int rider) const {
  if (rider < 0 || rider >= kMaxPlayers || key < 0 || key >= vk::Count) return key;
  const std::uint8_t slot = slot_[std::size_t(key)];
  if (slot == kNone) return key;
  // With the classic keys, 'J' asked for rider 2 has action 1 (Left) and gives vk::Left.
  return keys_.Rider[std::size_t(rider)][slot % kKeyActions];
}

const TKeyTable& ActiveKeyTable() {
  return Active();
}

void SetActiveKeys(const TKeyBindings& keys) {
  // Assigned in place: references from ActiveKeyTable stay valid and show the new keys.
  Active() = TKeyTable(keys);
}

TKeyEffect FormKeyDown(TControlBoard& board, int key, bool bullets_on) {
  return Active().KeyDown(board, key, bullets_on);
}

int SameKeyForRider(int key, int rider) {
  return Active().SameKeyForRider(key, rider);
}

}  // namespace vortelle
