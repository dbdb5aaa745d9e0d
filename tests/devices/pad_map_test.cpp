// A pad's controls through the play window's key handler, the stick's headings and which rider
// each pad steers; no SDL here.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "devices/pad_map.h"
#include "input/key_table.h"

namespace vortelle {
namespace {

using B = TPadButton;
using A = TPadAction;

// Each rider's heading letters (left, right, up, down) and fire letter on the board.
struct RiderLetters {
  char left, right, up, down, fire;
};
// Riders count from 0 here. The last two rows share the fire letter c without a clash, because a
// shot is written to the rider's own entry of BulletLbl.
constexpr RiderLetters kLetters[4] = {
    {'j', 'l', 'i', 'k', 'n'},
    {'4', '6', '8', '5', '1'},
    {'f', 'h', 't', 'g', 'c'},
    {'a', 'd', 'w', 's', 'c'},
};

// Presses a button of a pad steering rider on the board, as the play window would.
TKeyEffect PressOn(TControlBoard& board, int rider, TPadButton b, bool bullets_on) {
  // Goes through a key code, so a pad takes the same path as the keyboard: button to action,
  // action to one of the rider's keys, key to a letter on the board. When there is no key the
  // board is left alone, so not even a pause ends.
  const int key = PadKey(rider, ButtonAction(b));
  if (key == kNoKey) return TKeyEffect::None;
  return FormKeyDown(board, key, bullets_on);
}

TEST(PadMap, ButtonsWriteTheRidersLetters) {
  enum What { Left, Right, Up, Down, Fire, Pause, Quit, Nothing };
  struct Row {
    TPadButton button;
    What what;
  };
  const Row rows[] = {
      {B::DpadLeft, Left},       {B::DpadRight, Right},      {B::DpadUp, Up},
      {B::DpadDown, Down},       {B::South, Fire},           {B::RightShoulder, Fire},
      {B::Start, Pause},         {B::Back, Quit},            {B::East, Nothing},
      {B::West, Nothing},        {B::North, Nothing},        {B::LeftShoulder, Nothing},
      {B::Guide, Nothing},       {B::LeftStick, Nothing},    {B::Touchpad, Nothing},
  };
  for (int rider = 0; rider < 4; ++rider) {
    const RiderLetters& l = kLetters[rider];
    for (const Row& row : rows) {
      for (bool bullets_on : {false, true}) {
        SCOPED_TRACE(testing::Message() << "rider " << rider + 1 << " button " << int(row.button)
                                        << " bullets " << bullets_on);
        TControlBoard board;
        const TKeyEffect effect = PressOn(board, rider, row.button, bullets_on);
        // Starts as an untouched board and gets only the one change the button should make.
        // Comparing headings, shots, pause and quit afterwards also catches a press that writes to
        // another rider's entry or to a second label.
        TControlBoard expected;
        auto& heading = expected.DirectPLbl[std::size_t(rider)];
        switch (row.what) {
          case Left: heading = l.left; break;
          case Right: heading = l.right; break;
          case Up: heading = l.up; break;
          case Down: heading = l.down; break;
          case Fire:
            if (bullets_on) expected.BulletLbl[std::size_t(rider)] = l.fire;
            break;
          case Pause: expected.PauseLbl = 'p'; break;
          case Quit: expected.QuitLbl = 'q'; break;
          case Nothing: break;
        }
        EXPECT_EQ(board.DirectPLbl, expected.DirectPLbl);
        EXPECT_EQ(board.BulletLbl, expected.BulletLbl);
        EXPECT_EQ(board.PauseLbl, expected.PauseLbl);
        EXPECT_EQ(board.QuitLbl, expected.QuitLbl);
        EXPECT_EQ(effect, row.what == Quit ? TKeyEffect::ShowSettings : TKeyEffect::None);
      }
    }
  }
}

TEST(PadMap, AButtonEndsAPauseAndDoesItsOwnWork) {
  struct Row {
    TPadButton button;
    char pause_after;
    char rider1_heading;
  };
  // k is the heading a new board gives the first rider, so a k afterwards means the press did not
  // turn. DpadLeft shows both effects of one press: the p becomes o and the k becomes j.
  const Row rows[] = {
      {B::Start, 'o', 'k'},     // Start while paused resumes, as P does
      {B::East, 'o', 'k'},      // a button with no meaning still counts as a key
      {B::DpadLeft, 'o', 'j'},  // resumes and turns
      {B::Guide, 'p', 'k'},     // left to the desktop: not a key at all
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(int(row.button));
    TControlBoard board;
    board.PauseLbl = 'p';
    PressOn(board, 0, row.button, true);
    EXPECT_EQ(board.PauseLbl, row.pause_after);
    EXPECT_EQ(board.DirectPLbl[0], row.rider1_heading);
  }
}

TEST(PadMap, APadWithoutARiderPressesNoKey) {
  // 4 is one past the last rider index and -7 lies below the first; both must be answered like
  // kNoRider.
  for (int rider : {kNoRider, 4, -7}) {
    for (int b = 0; b < kPadButtonCount; ++b)
      EXPECT_EQ(PadKey(rider, ButtonAction(TPadButton(b))), kNoKey) << rider << " " << b;
    EXPECT_EQ(PadKey(rider, A::Left), kNoKey);
  }
}

TEST(PadMap, StickTurnsWhereItsLargerAxisPoints) {
  struct Move {
    int x, y;
    TPadAction turned;
  };
  struct Case {
    const char* name;
    std::vector<Move> moves;
  };
  // The two values on either side of the limit: a reading equal to kStickDeadZone already counts.
  // The move to (-in, in) shows that each axis is measured by itself, since neither reaches the
  // limit although the stick is further out than either number.
  const int in = kStickDeadZone - 1, out = kStickDeadZone;
  // Up is negative y. On a tie the stick goes on with the heading it had: after Right, (30000,
  // -30000) gives None, (10000, -30000) gives Up, and the same diagonal then gives None again
  // because Up is held. With no heading held, as from the middle, a tie goes to x.
  const Case cases[] = {
      {"inside the dead zone", {{in, 0, A::None}, {0, -in, A::None}, {-in, in, A::None}}},
      {"at the dead zone's edge", {{out, 0, A::Right}, {0, 0, A::None}, {0, -out, A::Up}}},
      {"held, then pushed further", {{20000, 0, A::Right}, {32767, 0, A::None}}},
      {"back to the middle and out again",
       {{-20000, 0, A::Left}, {0, 0, A::None}, {-20000, 0, A::Left}}},
      {"the larger axis wins",
       {{20000, -25000, A::Up}, {-30000, 10000, A::Left}, {9000, 32767, A::Down}}},
      {"the far ends", {{-32768, 0, A::Left}, {0, 32767, A::Down}, {0, -32768, A::Up}}},
      {"straight across", {{30000, 0, A::Right}, {-30000, 0, A::Left}}},
      {"a diagonal keeps the heading it had",
       {{30000, 0, A::Right}, {30000, -30000, A::None}, {10000, -30000, A::Up},
        {30000, -30000, A::None}}},
      {"a diagonal from the middle goes across",
       {{20000, 20000, A::Right}, {0, 0, A::None}, {-20000, 20000, A::Left}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One stick serves the whole case, because each answer depends on the heading left by the move
    // before; a new one per case keeps the cases apart.
    TStick stick;
    for (std::size_t i = 0; i < c.moves.size(); ++i) {
      const Move& m = c.moves[i];
      EXPECT_EQ(stick.Move(m.x, m.y), m.turned) << "move " << i;
    }
  }
}

TEST(PadAssigner, RidersOfPadsAsTheyComeAndGo) {
  using R = TPadAssigner::TRemembered;
  // none is a choice to steer nobody, while unset marks a place for which nothing was chosen, so
  // that pad gets a default rider. Both can stand in a remembered list and must not be mixed up.
  constexpr int none = kNoRider, unset = TPadAssigner::kNoChoice;
  // c: connect (value: the rider it must get), d: disconnect, a: the player assigns value,
  // r: the rider of a pad must be value, f: forget every assignment.
  struct Step {
    char op;
    int id;
    // Pads of one model share this, so it cannot tell them apart. Only connecting uses it; the
    // other steps find the pad by id.
    const char* guid;
    int value;
  };
  struct Case {
    const char* name;
    R remembered;
    std::vector<Step> steps;
    // Holds choices only. A rider handed out by Connect must not show up here, so a case without
    // an assignment or a forgetting ends with what it began with.
    R remembered_after;
  };
  // Where two pads are given one rider, a and b start on 0 and 1. Assigning 0 to b lets both steer
  // rider 0; assigning none to a leaves b there, so c gets 1, the lowest rider nobody steers.
  // Where the second pad of m is given 3, its first place is filled with unset so that the list
  // keeps its positions. The stored 7 is out of range: it is passed over when the pad connects,
  // yet stays in the list.
  const Case cases[] = {
      {"first come, first rider; a fifth pad steers none",
       {},
       {{'c', 1, "a", 0}, {'c', 2, "b", 1}, {'c', 3, "c", 2}, {'c', 4, "d", 3}, {'c', 5, "e", none}},
       {}},
      {"a pulled pad gets its rider back",
       {},
       {{'c', 1, "a", 0}, {'c', 2, "b", 1}, {'d', 1, "", 0}, {'r', 2, "", 1}, {'c', 3, "a", 0}},
       {}},
      {"a pad that comes back takes the rider it had, not the lowest free one",
       {},
       {{'c', 1, "a", 0}, {'c', 2, "b", 1}, {'d', 1, "", 0}, {'d', 2, "", 0}, {'c', 3, "b", 1},
        {'c', 4, "a", 0}},
       {}},
      {"a newcomer does not take a pulled pad's rider while another is free",
       {},
       {{'c', 1, "a", 0}, {'c', 2, "b", 1}, {'d', 1, "", 0}, {'c', 3, "c", 2}, {'c', 4, "a", 0}},
       {}},
      {"with no other rider free a newcomer takes a pulled pad's rider",
       {},
       {{'c', 1, "a", 0}, {'c', 2, "b", 1}, {'c', 3, "c", 2}, {'c', 4, "d", 3}, {'d', 1, "", 0},
        {'c', 5, "e", 0}, {'c', 6, "a", none}},
       {}},
      {"pads of one model are told apart by their place",
       {},
       {{'c', 1, "m", 0}, {'c', 2, "m", 1}, {'d', 1, "", 0}, {'c', 3, "m", 0}, {'r', 2, "", 1}},
       {}},
      {"the remembered rider of each place of a model",
       {{"m", {2, none}}},
       {{'c', 1, "m", 2}, {'c', 2, "m", none}, {'c', 3, "x", 0}, {'c', 4, "m", 1}},
       {{"m", {2, none}}}},
      {"no choice, or a damaged one, leaves the pad its default",
       {{"m", {unset, 7}}},
       {{'c', 1, "m", 0}, {'c', 2, "m", 1}},
       {{"m", {unset, 7}}}},
      {"a remembered rider holds even when another pad steers it",
       {{"m", {0}}},
       {{'c', 1, "x", 0}, {'c', 2, "m", 0}},
       {{"m", {0}}}},
      {"two pads given one rider; a pad given none",
       {},
       {{'c', 1, "a", 0}, {'c', 2, "b", 1}, {'a', 2, "", 0}, {'r', 2, "", 0}, {'a', 1, "", none},
        {'r', 1, "", none}, {'c', 3, "c", 1}},
       {{"a", {none}}, {"b", {0}}}},
      {"a choice for the second pad of a model leaves the first unchosen",
       {},
       {{'c', 1, "m", 0}, {'c', 2, "m", 1}, {'a', 2, "", 3}, {'d', 2, "", 0}, {'c', 5, "m", 3}},
       {{"m", {unset, 3}}}},
      {"a pad not connected, and riders out of range, are not assigned",
       {},
       {{'a', 9, "", 2}, {'r', 9, "", none}, {'c', 1, "a", 0}, {'a', 1, "", 4}, {'r', 1, "", 0}},
       {}},
      {"forgetting gives the connected pads a first start's riders; pulled pads keep none",
       {{"m", {3}}},
       {{'c', 1, "m", 3}, {'c', 2, "x", 0}, {'c', 3, "y", 1}, {'d', 3, "", 0}, {'f', 0, "", 0},
        {'r', 1, "", 0}, {'r', 2, "", 1}, {'c', 4, "z", 2}, {'c', 5, "y", 3}},
       {}},
      {"forgetting keeps the pads of one model in their places",
       {{"m", {none, 0}}},
       {{'c', 1, "m", none}, {'c', 2, "m", 0}, {'f', 0, "", 0}, {'r', 1, "", 0}, {'r', 2, "", 1},
        {'a', 2, "", 2}},
       {{"m", {unset, 2}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPadAssigner assigner(c.remembered);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      SCOPED_TRACE(testing::Message() << "step " << i);
      switch (s.op) {
        case 'c': EXPECT_EQ(assigner.Connect(s.id, s.guid), s.value); break;
        case 'd': assigner.Disconnect(s.id); break;
        case 'a': assigner.Assign(s.id, s.value); break;
        case 'r': EXPECT_EQ(assigner.Rider(s.id), s.value); break;
        case 'f': assigner.ForgetAssignments(); break;
        // Catches a mistyped letter in the table; FAIL also leaves the test, so later cases do not
        // run.
        default: FAIL() << s.op;
      }
    }
    EXPECT_EQ(assigner.Remembered(), c.remembered_after);
  }
}

}  // namespace
}  // namespace vortelle
