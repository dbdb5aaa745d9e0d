/*
 * Turns pad input into the key codes of a rider and settles which rider each pad steers. A button
 * goes through ButtonAction, or a stick position through TStick::Move, to an action, which PadKey
 * joins with the pad's rider to find the key. The assigner keeps the connected pads, the last
 * rider of each GUID and place seen this session, and the player's choices; Connect reads all
 * three, and Assign changes them together.
 */
#include "devices/pad_map.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "input/key_table.h"

namespace vortelle {

namespace {

using A = TPadAction;

// The Guide button is left alone: desktops and launchers take it for themselves.
constexpr std::array<TPadAction, kPadButtonCount> kButtonActions{{
    A::Fire,    // South
    A::AnyKey,  // East
    A::AnyKey,  // West
    A::AnyKey,  // North
    A::Quit,    // Back
    A::None,    // Guide
    A::Pause,   // Start
    A::AnyKey,  // LeftStick
    A::AnyKey,  // RightStick
    A::AnyKey,  // LeftShoulder
    A::Fire,    // RightShoulder
    A::Up,      // DpadUp
    A::Down,    // DpadDown
    A::Left,    // DpadLeft
    A::Right,   // DpadRight
    A::AnyKey,  // Misc1
    A::AnyKey,  // Paddle1
    A::AnyKey,  // Paddle2
    A::AnyKey,  // Paddle3
    A::AnyKey,  // Paddle4
    A::AnyKey,  // Touchpad
}};

}  // namespace

TPadAction ButtonAction(TPadButton button) {
  const auto i = std::size_t(button);
  return i < kButtonActions.size() ? kButtonActions[i] : A::None;
}

int PadKey(int rider, TPadAction action) {
  // A pad without a rider presses nothing, not even pause or quit.
  if (rider < 0 || rider >= kMaxPlayers) return kNoKey;
  // The keys the rider's player chose, as the play window's key table knows them.
  const TKeyBindings& all = ActiveKeyTable().Keys();
  const auto& keys = all.Rider[std::size_t(rider)];
  auto key = [&](TKeyAction a) { return keys[std::size_t(a)]; };
  switch (action) {
    case A::None: return kNoKey;
    case A::AnyKey: return 0;
    case A::Left: return key(TKeyAction::Left);
    case A::Right: return key(TKeyAction::Right);
    case A::Up: return key(TKeyAction::Up);
    case A::Down: return key(TKeyAction::Down);
    case A::Fire: return key(TKeyAction::Fire);
    case A::Pause: return all.Pause;
    case A::Quit: return vk::Esc;
  }
  return kNoKey;
}

TPadAction TStick::Move(int x, int y) {
  const int ax = std::abs(x), ay = std::abs(y);
  const TPadAction across = x < 0 ? A::Left : A::Right;
  const TPadAction along = y < 0 ? A::Up : A::Down;
  TPadAction now = A::None;
  // The dead zone is a square: (11999, 11999) is still the middle, while (12000, 0) points right.
  if (std::max(ax, ay) < kStickDeadZone)
    now = A::None;
  else if (ax != ay)
    now = ax > ay ? across : along;
  else  // exactly diagonal: the heading it had stays if it is one of the two
    now = direction_ == along ? along : across;
  const bool turned = now != direction_ && now != A::None;
  // None is stored too, so a stick that goes back to the middle and then right again reports Right
  // a second time.
  direction_ = now;
  return turned ? now : A::None;
}

const TPadAssigner::Pad* TPadAssigner::Find(int id) const {
  for (const Pad& p : connected_)
    if (p.id == id) return &p;
  return nullptr;
}

bool TPadAssigner::Steered(int rider) const {
  return std::any_of(connected_.begin(), connected_.end(),
                     [rider](const Pad& p) { return p.rider == rider; });
}

bool TPadAssigner::Held(const std::string& guid, int place) const {
  return std::any_of(connected_.begin(), connected_.end(),
                     [&](const Pad& p) { return p.guid == guid && p.place == place; });
}

int TPadAssigner::Connect(int id, const std::string& guid) {
  // A stale entry under this id would hold its place and push the pad on to the next one.
  Disconnect(id);
  // The lowest free place: with places 0 and 2 held, the pad gets 1.
  int place = 0;
  while (Held(guid, place)) ++place;

  auto seen = std::find_if(seen_.begin(), seen_.end(),
                           [&](const Seen& s) { return s.guid == guid && s.place == place; });
  int rider = kNoChoice;
  if (auto r = remembered_.find(guid); r != remembered_.end() && place < int(r->second.size()))
    rider = r->second[std::size_t(place)];
  // Numbers outside -1 to 3 count as no choice. kNoRider passes: a pad the player set to none
  // stays without a rider.
  if (rider < kNoRider || rider > 3) rider = kNoChoice;
  if (rider == kNoChoice && seen != seen_.end() && seen->rider >= 0 && !Steered(seen->rider))
    rider = seen->rider;
  if (rider == kNoChoice) {
    // A rider whose pad was pulled is kept for that pad while others are free.
    const auto kept = [&](int r) {
      return std::any_of(seen_.begin(), seen_.end(), [&](const Seen& s) {
        return s.rider == r && !Held(s.guid, s.place);
      });
    };
    // With rider 0 steered and rider 1 kept for a pulled pad, the first pass gives 2; the second
    // pass takes a kept rider once no other is free.
    rider = kNoRider;
    for (int r = 0; r < 4 && rider == kNoRider; ++r)
      if (!Steered(r) && !kept(r)) rider = r;
    for (int r = 0; r < 4 && rider == kNoRider; ++r)
      if (!Steered(r)) rider = r;
  }

  connected_.push_back({id, guid, place, rider});
  if (seen != seen_.end())
    seen->rider = rider;
  else
    seen_.push_back({guid, place, rider});
  return rider;
}

void TPadAssigner::Disconnect(int id) {
  std::erase_if(connected_, [id](const Pad& p) { return p.id == id; });
}

void TPadAssigner::Assign(int id, int rider) {
  if (rider < kNoRider || rider > 3) return;
  auto pad = std::find_if(connected_.begin(), connected_.end(),
                          [id](const Pad& p) { return p.id == id; });
  if (pad == connected_.end()) return;
  pad->rider = rider;
  for (Seen& s : seen_)
    if (s.guid == pad->guid && s.place == pad->place) s.rider = rider;
  std::vector<int>& chosen = remembered_[pad->guid];
  // A choice for place 2 in an empty list gives {-2, -2, rider}, leaving the earlier places
  // unchosen.
  if (int(chosen.size()) <= pad->place) chosen.resize(std::size_t(pad->place) + 1, kNoChoice);
  chosen[std::size_t(pad->place)] = rider;
}

void TPadAssigner::ForgetAssignments() {
  remembered_.clear();
  seen_.clear();
  // Connect must find no place held and no rider steered, so the list is emptied first; places are
  // then numbered afresh in the old order.
  std::vector<Pad> pads;
  pads.swap(connected_);
  for (const Pad& p : pads) Connect(p.id, p.guid);
}

int TPadAssigner::Rider(int id) const {
  const Pad* p = Find(id);
  return p != nullptr ? p->rider : kNoRider;
}

}  // namespace vortelle
