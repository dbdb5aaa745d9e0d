#include "input/key_table.h"

#include <array>

#include "engine/players.h"

namespace vortelle {

namespace {

enum class Field { Direct, Bullet };

struct KeyRow {
  int key;
  Field field;
  int rider;  // 0-based
  char letter;
};

constexpr std::array<KeyRow, 20> kKeyTable{{
    {'J', Field::Direct, 0, 'j'},         {'K', Field::Direct, 0, 'k'},
    {'L', Field::Direct, 0, 'l'},         {'I', Field::Direct, 0, 'i'},
    {'N', Field::Bullet, 0, 'n'},         {vk::Numpad4, Field::Direct, 1, '4'},
    {vk::Numpad5, Field::Direct, 1, '5'}, {vk::Numpad6, Field::Direct, 1, '6'},
    {vk::Numpad8, Field::Direct, 1, '8'}, {vk::Numpad1, Field::Bullet, 1, '1'},
    {vk::Left, Field::Direct, 2, 'f'},    {vk::Down, Field::Direct, 2, 'g'},
    {vk::Right, Field::Direct, 2, 'h'},   {vk::Up, Field::Direct, 2, 't'},
    {vk::Ctrl, Field::Bullet, 2, 'c'},    {'A', Field::Direct, 3, 'a'},
    {'S', Field::Direct, 3, 's'},         {'D', Field::Direct, 3, 'd'},
    {'W', Field::Direct, 3, 'w'},         {'Z', Field::Bullet, 3, 'c'},
}};

constexpr int kKeyP = 'P';

}  // namespace

int SameKeyForRider(int key, int rider) {
  if (rider < 0 || rider >= kMaxPlayers) return key;
  // Each rider's five keys stand together, in the same order for every rider.
  constexpr std::size_t kPerRider = kKeyTable.size() / kMaxPlayers;
  for (std::size_t i = 0; i < kKeyTable.size(); ++i)
    if (kKeyTable[i].key == key) return kKeyTable[std::size_t(rider) * kPerRider + i % kPerRider].key;
  return key;
}

TKeyEffect FormKeyDown(TControlBoard& board, int key, bool bullets_on) {
  // Any key ends a pause and then acts as usual; P only starts one.
  if (board.PauseLbl == 'p')
    board.PauseLbl = 'o';
  else if (key == kKeyP)
    board.PauseLbl = 'p';

  if (key == vk::Esc) {
    board.QuitLbl = 'q';
    return TKeyEffect::ShowSettings;
  }
  for (const KeyRow& row : kKeyTable) {
    if (row.key != key) continue;
    if (row.field == Field::Direct)
      board.DirectPLbl[std::size_t(row.rider)] = row.letter;
    else if (bullets_on)
      board.BulletLbl[std::size_t(row.rider)] = row.letter;
    break;
  }
  return TKeyEffect::None;
}

}  // namespace vortelle
