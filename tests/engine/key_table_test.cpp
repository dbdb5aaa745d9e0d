#include <gtest/gtest.h>

#include "input/key_table.h"

namespace vortelle {
namespace {

TEST(KeyTable, EachKeyWritesItsRidersField) {
  struct Row {
    int key;
    bool fire;
    int rider;
    char letter;
  };
  const Row rows[] = {
      {'J', false, 0, 'j'},         {'K', false, 0, 'k'},         {'L', false, 0, 'l'},
      {'I', false, 0, 'i'},         {'N', true, 0, 'n'},          {vk::Numpad4, false, 1, '4'},
      {vk::Numpad5, false, 1, '5'}, {vk::Numpad6, false, 1, '6'}, {vk::Numpad8, false, 1, '8'},
      {vk::Numpad1, true, 1, '1'},  {vk::Left, false, 2, 'f'},    {vk::Down, false, 2, 'g'},
      {vk::Right, false, 2, 'h'},   {vk::Up, false, 2, 't'},      {vk::Ctrl, true, 2, 'c'},
      {'A', false, 3, 'a'},         {'S', false, 3, 's'},         {'D', false, 3, 'd'},
      {'W', false, 3, 'w'},         {'Z', true, 3, 'c'},
  };
  for (const Row& row : rows) {
    for (bool bullets_on : {false, true}) {
      SCOPED_TRACE(testing::Message() << "key " << row.key << " bullets " << bullets_on);
      TControlBoard before, board;
      EXPECT_EQ(FormKeyDown(board, row.key, bullets_on), TKeyEffect::None);
      TControlBoard expected = before;
      if (!row.fire)
        expected.DirectPLbl[std::size_t(row.rider)] = row.letter;
      else if (bullets_on)
        expected.BulletLbl[std::size_t(row.rider)] = row.letter;
      EXPECT_EQ(board.DirectPLbl, expected.DirectPLbl);
      EXPECT_EQ(board.BulletLbl, expected.BulletLbl);
      EXPECT_EQ(board.PauseLbl, 'z');
      EXPECT_EQ(board.QuitLbl, 'e');
    }
  }
}

TEST(KeyTable, AnyRidersKeyCanBeTakenForAnotherRiders) {
  struct Row {
    int key, rider, want;
  };
  const Row rows[] = {
      {'J', 1, vk::Numpad4},  // left for left
      {vk::Up, 0, 'I'},       // up for up
      {'Z', 2, vk::Ctrl},     // fire for fire
      {'N', 3, 'Z'},
      {'S', 3, 'S'},          // a rider's own key stays
      {'P', 1, 'P'},          // not a rider's key
      {'Q', 0, 'Q'},
      {'J', 4, 'J'},          // no such rider
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "key " << row.key << " rider " << row.rider);
    EXPECT_EQ(SameKeyForRider(row.key, row.rider), row.want);
  }
  // What the key then does: rider 4's heading "up" from rider 3's Up arrow.
  TControlBoard board;
  FormKeyDown(board, SameKeyForRider(vk::Up, 3), false);
  EXPECT_EQ(board.DirectPLbl[3], 'w');
}

TEST(KeyTable, KeysOutsideTheTableChangeNothing) {
  // Top-row digits, Q, Space, Enter, Shift, keypad 2.
  for (int key : std::initializer_list<int>{'4', '5', '8', '1', 'Q', ' ', 13, 16, 98}) {
    TControlBoard board;
    FormKeyDown(board, key, true);
    EXPECT_EQ(board.DirectPLbl, TControlBoard{}.DirectPLbl) << key;
    EXPECT_EQ(board.BulletLbl, TControlBoard{}.BulletLbl) << key;
  }
}

TEST(KeyTable, PauseQuitAndResume) {
  TControlBoard board;
  FormKeyDown(board, 'P', false);
  EXPECT_EQ(board.PauseLbl, 'p');
  FormKeyDown(board, 'P', false);  // P while paused resumes, and does not pause again
  EXPECT_EQ(board.PauseLbl, 'o');
  FormKeyDown(board, 'P', false);
  FormKeyDown(board, 'J', false);  // any key resumes and still does its own work
  EXPECT_EQ(board.PauseLbl, 'o');
  EXPECT_EQ(board.DirectPLbl[0], 'j');
  FormKeyDown(board, 'P', false);
  EXPECT_EQ(FormKeyDown(board, vk::Esc, false), TKeyEffect::ShowSettings);
  EXPECT_EQ(board.PauseLbl, 'o');
  EXPECT_EQ(board.QuitLbl, 'q');
}

// A network machine steering one rider takes every rider's keys for that rider's: whichever of
// the four key sets is pressed, the rider taken does the same thing, and no other rider moves.
TEST(KeyTable, EveryRidersKeysSteerTheRiderTaken) {
  // Each rider's keys: left, down, right, up, fire; and the letters they write for their rider.
  const int keys[4][5] = {{'J', 'K', 'L', 'I', 'N'},
                          {vk::Numpad4, vk::Numpad5, vk::Numpad6, vk::Numpad8, vk::Numpad1},
                          {vk::Left, vk::Down, vk::Right, vk::Up, vk::Ctrl},
                          {'A', 'S', 'D', 'W', 'Z'}};
  const char letters[4][5] = {{'j', 'k', 'l', 'i', 'n'},
                              {'4', '5', '6', '8', '1'},
                              {'f', 'g', 'h', 't', 'c'},
                              {'a', 's', 'd', 'w', 'c'}};
  for (int taken = 0; taken < 4; ++taken) {
    for (int owner = 0; owner < 4; ++owner) {
      for (int action = 0; action < 5; ++action) {
        SCOPED_TRACE(testing::Message() << "rider " << taken + 1 << " taken, rider " << owner + 1
                                        << "'s key " << action);
        const int key = SameKeyForRider(keys[owner][action], taken);
        EXPECT_EQ(key, keys[taken][action]);
        TControlBoard board;
        FormKeyDown(board, key, true);
        TControlBoard expected;
        if (action < 4)
          expected.DirectPLbl[std::size_t(taken)] = letters[taken][action];
        else
          expected.BulletLbl[std::size_t(taken)] = letters[taken][action];
        EXPECT_EQ(board.DirectPLbl, expected.DirectPLbl);
        EXPECT_EQ(board.BulletLbl, expected.BulletLbl);
      }
    }
  }
}

}  // namespace
}  // namespace vortelle
