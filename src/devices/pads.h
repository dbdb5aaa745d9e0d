#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "devices/pad_map.h"

struct _SDL_GameController;

namespace vortelle {

// What one connected pad is and does now, for the Controllers window.
struct TPadView {
  int Id = 0;  // SDL's instance id
  std::string Name;
  std::string Guid;
  int Rider = kNoRider;
  std::uint32_t Held = 0;  // bit i: TPadButton i is down
  int LeftX = 0, LeftY = 0, RightX = 0, RightY = 0, LeftTrigger = 0, RightTrigger = 0;
  TPadAction Stick = TPadAction::None;  // where the left stick points

  bool IsHeld(TPadButton b) const { return (Held >> unsigned(b)) & 1u; }
};

// The game controllers through SDL's game-controller subsystem alone (no SDL window or video):
// plugged in and pulled out at any time, each steering the rider TPadAssigner gives it. SDL
// sends nothing on its own: Poll reads what happened since the last call.
class TPads {
 public:
  // Starts SDL's game-controller subsystem; false with the reason in *why.
  using TStart = bool (*)(std::string* why);
  static bool StartSdl(std::string* why);

  explicit TPads(TPadAssigner::TRemembered remembered, TStart start = &StartSdl);
  ~TPads();
  TPads(const TPads&) = delete;
  TPads& operator=(const TPads&) = delete;

  bool Running() const { return running_; }
  // Why the pads cannot be used, when they cannot.
  const std::string& Why() const { return why_; }

  // Takes in plugs, pulls, presses and stick moves in the order they came. Each press that
  // means a key of its pad's rider calls key with that key's virtual-key code; with no key
  // function the presses are only seen (the window still lights them up).
  void Poll(const std::function<void(int key)>& key);
  void Poll() { Poll(nullptr); }

  std::vector<TPadView> Pads() const;
  // The player gives a pad a rider (or kNoRider); remembered by the pad's GUID.
  void Assign(int id, int rider);
  const TPadAssigner::TRemembered& Remembered() const { return assigner_.Remembered(); }
  // Every rider given to a pad is forgotten; the pads connected now steer as at a first start.
  void ForgetAssignments();

 private:
  struct Pad {
    TPadView view;
    _SDL_GameController* controller = nullptr;
    TStick stick;
  };

  void Added(int device_index);
  void Removed(int id);
  Pad* Find(int id);
  void Press(const Pad& pad, TPadAction action, const std::function<void(int)>& key);

  bool running_ = false;
  std::string why_;
  TPadAssigner assigner_;
  std::vector<Pad> pads_;
};

}  // namespace vortelle
