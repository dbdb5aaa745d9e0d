#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vortelle {

// A game controller's buttons, numbered as SDL numbers its game-controller buttons.
enum class TPadButton : std::uint8_t {
  South,  // A / cross
  East,
  West,
  North,
  Back,
  Guide,
  Start,
  LeftStick,
  RightStick,
  LeftShoulder,
  RightShoulder,
  DpadUp,
  DpadDown,
  DpadLeft,
  DpadRight,
  Misc1,
  Paddle1,
  Paddle2,
  Paddle3,
  Paddle4,
  Touchpad,
  Count
};
inline constexpr int kPadButtonCount = int(TPadButton::Count);

// What a pressed control asks of the rider's keys.
enum class TPadAction : std::uint8_t {
  None,    // nothing at all
  AnyKey,  // a key without a meaning: it only ends a pause, as any key does
  Left,
  Right,
  Up,
  Down,
  Fire,
  Pause,
  Quit
};

TPadAction ButtonAction(TPadButton button);

// The virtual-key code the play window's key handler would receive for a rider's action, so a
// pad obeys the same pause, quit and fire rules as the keys. rider: 0 to 3, or kNoRider.
// Returns kNoKey when nothing is to be pressed.
inline constexpr int kNoRider = -1;
inline constexpr int kNoKey = -1;
int PadKey(int rider, TPadAction action);

// The left stick as four headings: a push past the dead zone points where its larger axis
// points. Axis values run from -32768 to 32767, y downwards.
inline constexpr int kStickDeadZone = 12000;
class TStick {
 public:
  // The heading the stick has just come to point to, or None when that did not change (or the
  // stick went back to the middle: the rider keeps its heading).
  TPadAction Move(int x, int y);
  TPadAction Direction() const { return direction_; }

 private:
  TPadAction direction_ = TPadAction::None;
};

// Which rider each connected pad steers. Pads of one model share a GUID; they are told apart by
// their place among the connected pads of that model (the first, the second, ...).
//
// A pad gets, in this order: the rider the player gave it (remembered by GUID and place), the
// rider it steered before it was pulled in this session if no other pad has taken that rider,
// or else the lowest rider that no connected pad steers and no pulled pad steered (a pad that
// drops out for a moment finds its rider again), or else the lowest rider no connected pad
// steers; none when all four are steered.
class TPadAssigner {
 public:
  // GUID -> the rider of the first, second, ... pad of that model; kNoRider, or kNoChoice where
  // the player has not chosen.
  using TRemembered = std::map<std::string, std::vector<int>>;
  static constexpr int kNoChoice = -2;

  explicit TPadAssigner(TRemembered remembered = {}) : remembered_(std::move(remembered)) {}

  // A pad came; returns its rider. id: unique among the connected pads.
  int Connect(int id, const std::string& guid);
  void Disconnect(int id);
  // The player's choice for a connected pad; it is remembered.
  void Assign(int id, int rider);
  int Rider(int id) const;  // kNoRider for a pad not connected
  // Forgets every choice and every rider a pad had, and gives the pads connected now the
  // riders they get at a first start, in the order they came.
  void ForgetAssignments();

  const TRemembered& Remembered() const { return remembered_; }

 private:
  struct Pad {
    int id;
    std::string guid;
    int place;
    int rider;
  };
  struct Seen {
    std::string guid;
    int place;
    int rider;
  };

  const Pad* Find(int id) const;
  bool Steered(int rider) const;
  bool Held(const std::string& guid, int place) const;  // a connected pad has that place

  TRemembered remembered_;
  std::vector<Pad> connected_;
  std::vector<Seen> seen_;  // the last rider of every pad seen this session
};

}  // namespace vortelle
