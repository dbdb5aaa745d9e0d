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

// Changes to a table of keys, one at a time from the classic keys: what is taken, what is
// refused and whose key stood in the way.
TEST(KeyBindings, ChangesAreTakenOrRefused) {
  using A = TKeyAction;
  struct Row {
    const char* what;
    TKeySlot slot;
    int key;
    TBindOutcome outcome;
    TKeySlot holder;  // for Taken
  };
  const TKeySlot pause{};
  const Row rows[] = {
      {"a free letter", {0, A::Left}, 'Q', TBindOutcome::Accepted, {}},
      {"a free keypad key", {2, A::Fire}, 96, TBindOutcome::Accepted, {}},
      {"the slot's own key", {1, A::Up}, vk::Numpad8, TBindOutcome::Accepted, {}},
      {"the pause key moved", pause, 'Y', TBindOutcome::Accepted, {}},
      {"another rider's key", {0, A::Up}, 'W', TBindOutcome::Taken, {3, A::Up}},
      {"the same rider's other key", {0, A::Up}, 'K', TBindOutcome::Taken, {0, A::Down}},
      {"a fire key", {3, A::Down}, vk::Ctrl, TBindOutcome::Taken, {2, A::Fire}},
      {"the pause key", {1, A::Fire}, 'P', TBindOutcome::Taken, pause},
      {"a rider's key for pause", pause, 'Z', TBindOutcome::Taken, {3, A::Fire}},
      {"Esc", {0, A::Left}, vk::Esc, TBindOutcome::Reserved, {}},
      {"F11", {2, A::Up}, vk::F11, TBindOutcome::Reserved, {}},
      {"F11 for pause", pause, vk::F11, TBindOutcome::Reserved, {}},
      {"a key without a code", {0, A::Left}, 0, TBindOutcome::Unreadable, {}},
      {"past the codes", {0, A::Left}, vk::Count, TBindOutcome::Unreadable, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TKeyBindings keys = ClassicKeys();
    const TBindResult got = Bind(keys, row.slot, row.key);
    EXPECT_EQ(got.Outcome, row.outcome);
    if (row.outcome == TBindOutcome::Accepted) {
      EXPECT_EQ(KeyOf(keys, row.slot), row.key);
      EXPECT_TRUE(UsableBindings(keys));
    } else {
      EXPECT_EQ(keys, ClassicKeys());  // a refused key changes nothing
    }
    if (row.outcome == TBindOutcome::Taken) {
      EXPECT_EQ(got.Holder, row.holder);
    }
  }
  EXPECT_EQ(SlotName({3, A::Fire}), "Player 4 Shoot");
  EXPECT_EQ(SlotName(pause), "Pause");
}

TEST(KeyBindings, TheLaptopPresetNeedsNoKeypadAndCollidesWithNothing) {
  const TKeyBindings laptop = LaptopKeys();
  const TKeyBindings classic = ClassicKeys();
  EXPECT_TRUE(UsableBindings(classic));
  EXPECT_TRUE(UsableBindings(laptop));  // no key twice, none reserved
  for (int key : laptop.Rider[1]) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(key >= 96 && key <= 111) << "a keypad key";
    // Letters, digits and the arrows are on every keyboard.
    EXPECT_TRUE((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'));
    EXPECT_NE(key, laptop.Pause);
    for (int r : {0, 2, 3})
      for (int other : laptop.Rider[std::size_t(r)]) EXPECT_NE(key, other) << "rider " << r + 1;
  }
  // Only rider 2 moved.
  for (int r : {0, 2, 3}) EXPECT_EQ(laptop.Rider[std::size_t(r)], classic.Rider[std::size_t(r)]);
  EXPECT_EQ(laptop.Pause, classic.Pause);
}

TEST(KeyBindings, ATableOfKeysIsUsableOnlyWhole) {
  auto with = [](TKeySlot slot, int key) {
    TKeyBindings k = ClassicKeys();
    KeyOf(k, slot) = key;
    return k;
  };
  EXPECT_FALSE(UsableBindings(with({0, TKeyAction::Up}, 'J')));  // twice
  EXPECT_FALSE(UsableBindings(with({}, 'I')));                   // pause on a rider's key
  EXPECT_FALSE(UsableBindings(with({1, TKeyAction::Fire}, vk::Esc)));
  EXPECT_FALSE(UsableBindings(with({1, TKeyAction::Fire}, 0)));
  EXPECT_FALSE(UsableBindings(with({1, TKeyAction::Fire}, 300)));
  EXPECT_TRUE(UsableBindings(with({1, TKeyAction::Fire}, 'M')));
}

// A changed table writes the same letters from the new keys; the old keys do nothing.
TEST(KeyTable, ChangedKeysWriteTheRidersLetters) {
  TKeyBindings keys = LaptopKeys();
  ASSERT_EQ(Bind(keys, {0, TKeyAction::Left}, 'Q').Outcome, TBindOutcome::Accepted);
  ASSERT_EQ(Bind(keys, {}, 'Y').Outcome, TBindOutcome::Accepted);
  const TKeyTable table(keys);
  struct Row {
    int key;
    int rider;  // -1: nothing
    bool fire;
    char letter;
  };
  const Row rows[] = {
      {'T', 1, false, '8'},        {'F', 1, false, '4'},       {'H', 1, false, '6'},
      {'G', 1, false, '5'},        {'B', 1, true, '1'},        {'Q', 0, false, 'j'},
      {'I', 0, false, 'i'},        {vk::Up, 2, false, 't'},    {'J', -1, false, 0},
      {vk::Numpad4, -1, false, 0}, {vk::Numpad1, -1, true, 0}, {'P', -1, false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "key " << row.key);
    TControlBoard board;
    EXPECT_EQ(table.KeyDown(board, row.key, true), TKeyEffect::None);
    TControlBoard expected;
    if (row.rider >= 0 && !row.fire) expected.DirectPLbl[std::size_t(row.rider)] = row.letter;
    if (row.rider >= 0 && row.fire) expected.BulletLbl[std::size_t(row.rider)] = row.letter;
    EXPECT_EQ(board.DirectPLbl, expected.DirectPLbl);
    EXPECT_EQ(board.BulletLbl, expected.BulletLbl);
    EXPECT_EQ(board.PauseLbl, 'z');
  }
  // The pause key moved to Y; Esc still ends the match.
  TControlBoard board;
  table.KeyDown(board, 'Y', false);
  EXPECT_EQ(board.PauseLbl, 'p');
  EXPECT_EQ(table.KeyDown(board, vk::Esc, false), TKeyEffect::ShowSettings);
  // Rider 2's keys stand for every rider's on a machine steering one.
  EXPECT_EQ(table.SameKeyForRider('F', 0), 'Q');
  EXPECT_EQ(table.SameKeyForRider('Q', 1), 'F');
  EXPECT_EQ(table.SameKeyForRider('J', 1), 'J');
}

// The active table is the one the play window and the pads use.
TEST(KeyTable, TheActiveTableCanBeChangedAndPutBack) {
  SetActiveKeys(LaptopKeys());
  TControlBoard board;
  FormKeyDown(board, 'G', false);
  EXPECT_EQ(board.DirectPLbl[1], '5');
  EXPECT_EQ(SameKeyForRider('J', 1), 'F');
  SetActiveKeys(ClassicKeys());
  TControlBoard classic;
  FormKeyDown(classic, 'G', false);
  EXPECT_EQ(classic.DirectPLbl, TControlBoard{}.DirectPLbl);
  FormKeyDown(classic, vk::Numpad5, false);
  EXPECT_EQ(classic.DirectPLbl[1], '5');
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
