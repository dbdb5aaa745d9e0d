/*
 * Follows SDL's controller events and turns them into key calls for the riders. The constructor
 * starts SDL and opens the pads already plugged in; after that Poll drains the event queue,
 * adding, removing and updating entries of pads_ and sending presses through Press. Each entry
 * owns one open SDL controller and carries a copy of the rider that assigner_ holds, so whatever
 * changes an assignment must refresh that copy.
 */
#include "devices/pads.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <span>

namespace vortelle {

// Poll casts SDL's button number straight to TPadButton and uses it as a bit index in Held, so the
// two numberings must agree.
static_assert(kPadButtonCount == SDL_CONTROLLER_BUTTON_MAX);
static_assert(int(TPadButton::South) == SDL_CONTROLLER_BUTTON_A);
static_assert(int(TPadButton::Back) == SDL_CONTROLLER_BUTTON_BACK);
static_assert(int(TPadButton::Start) == SDL_CONTROLLER_BUTTON_START);
static_assert(int(TPadButton::RightShoulder) == SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
static_assert(int(TPadButton::DpadUp) == SDL_CONTROLLER_BUTTON_DPAD_UP);
static_assert(int(TPadButton::DpadRight) == SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
static_assert(int(TPadButton::Touchpad) == SDL_CONTROLLER_BUTTON_TOUCHPAD);

bool TPads::StartSdl(std::string* why) {
  // There is no SDL window: SDL must not drop pad events for want of a focused one, nor take
  // Ctrl+C in the terminal away from the program.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) return true;
  *why = SDL_GetError();
  if (why->empty()) *why = "SDL could not start its game-controller support.";
  return false;
}

TPads::TPads(TPadAssigner::TRemembered remembered, TStart start)
    : assigner_(std::move(remembered)) {
  running_ = start(&why_);
  // After a failed start why_ keeps the reason and running_ stays false, which makes Poll and the
  // destructor do nothing.
  if (!running_) return;
  why_.clear();
  // The pads there already, in SDL's order; what SDL queued about them before is history.
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_CONTROLLERAXISMOTION, SDL_CONTROLLERSENSORUPDATE);
  SDL_FlushEvents(SDL_JOYAXISMOTION, SDL_JOYBATTERYUPDATED);
  // The flush above also drops SDL's queued notices of these pads, so they are opened here by
  // device index. Joysticks that SDL has no controller mapping for are skipped.
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_IsGameController(i)) Added(i);
}

TPads::~TPads() {
  if (!running_) return;
  // Controllers must be closed while the subsystem is still up.
  for (Pad& p : pads_) SDL_GameControllerClose(p.controller);
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

TPads::Pad* TPads::Find(int id) {
  // The pointer returned lasts only until pads_ gains or loses an entry.
  for (Pad& p : pads_)
    if (p.view.Id == id) return &p;
  return nullptr;
}

void TPads::Added(int device_index) {
  SDL_GameController* c = SDL_GameControllerOpen(device_index);
  if (c == nullptr) return;  // gone again already
  SDL_Joystick* j = SDL_GameControllerGetJoystick(c);
  const int id = SDL_JoystickInstanceID(j);
  if (Find(id) != nullptr) {  // seen already: give back the reference the open took
    SDL_GameControllerClose(c);
    return;
  }
  Pad pad;
  pad.controller = c;
  const char* name = SDL_GameControllerName(c);
  pad.view.Id = id;
  pad.view.Name = name != nullptr && *name != '\0' ? name : "Game controller";
  std::array<char, 33> guid{};
  SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(j), guid.data(), int(guid.size()));
  pad.view.Guid = guid.data();
  pad.view.Rider = assigner_.Connect(id, pad.view.Guid);
  pads_.push_back(std::move(pad));
}

void TPads::Removed(int id) {
  Pad* pad = Find(id);
  if (pad == nullptr) return;
  SDL_GameControllerClose(pad->controller);
  assigner_.Disconnect(id);
  std::erase_if(pads_, [id](const Pad& p) { return p.view.Id == id; });
}

void TPads::Press(const Pad& pad, TPadAction action, const std::function<void(int)>& key) {
  if (!key) return;
  const int k = PadKey(pad.view.Rider, action);
  // AnyKey gives 0, which is not kNoKey and so is passed on.
  if (k != kNoKey) key(k);
}

void TPads::Poll(const std::function<void(int key)>& key) {
  if (!running_) return;
  SDL_PumpEvents();
  std::array<SDL_Event, 16> events;
  int n = 0;
  // Takes up to 16 events at a time until none is left; an error gives a negative count and also
  // ends the loop.
  while ((n = SDL_PeepEvents(events.data(), int(events.size()), SDL_GETEVENT,
                             SDL_CONTROLLERAXISMOTION, SDL_CONTROLLERSENSORUPDATE)) > 0) {
    for (const SDL_Event& e : std::span(events.data(), std::size_t(n))) {
      switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED:
          // SDL puts a device index in this event but an instance id in the removal event, hence
          // Added and Removed take different numbers.
          Added(e.cdevice.which);
          break;
        case SDL_CONTROLLERDEVICEREMOVED:
          Removed(e.cdevice.which);
          break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
          Pad* pad = Find(e.cbutton.which);
          // The bound also keeps the shift below within the 32 bits of Held.
          if (pad == nullptr || e.cbutton.button >= kPadButtonCount) break;
          const std::uint32_t bit = 1u << e.cbutton.button;
          if (e.type == SDL_CONTROLLERBUTTONUP) {
            pad->view.Held &= ~bit;
            break;
          }
          pad->view.Held |= bit;
          Press(*pad, ButtonAction(TPadButton(e.cbutton.button)), key);
          break;
        }
        case SDL_CONTROLLERAXISMOTION: {
          Pad* pad = Find(e.caxis.which);
          if (pad == nullptr) break;
          TPadView& v = pad->view;
          switch (e.caxis.axis) {
            case SDL_CONTROLLER_AXIS_LEFTX: v.LeftX = e.caxis.value; break;
            case SDL_CONTROLLER_AXIS_LEFTY: v.LeftY = e.caxis.value; break;
            case SDL_CONTROLLER_AXIS_RIGHTX: v.RightX = e.caxis.value; break;
            case SDL_CONTROLLER_AXIS_RIGHTY: v.RightY = e.caxis.value; break;
            case SDL_CONTROLLER_AXIS_TRIGGERLEFT: v.LeftTrigger = e.caxis.value; break;
            case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: v.RightTrigger = e.caxis.value; break;
            default: break;
          }
          // Each axis comes as its own event, so the stick is judged with the other axis as last
          // stored: X 20000 with Y 0 gives Right, then Y 25000 turns it to Down.
          if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX || e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
            const TPadAction turned = pad->stick.Move(v.LeftX, v.LeftY);
            v.Stick = pad->stick.Direction();
            if (turned != TPadAction::None) Press(*pad, turned, key);
          }
          break;
        }
        default:
          break;
      }
    }
  }
  // The joystick events beneath them are not used; they must not fill SDL's queue.
  SDL_FlushEvents(SDL_JOYAXISMOTION, SDL_JOYBATTERYUPDATED);
}

std::vector<TPadView> TPads::Pads() const {
  std::vector<TPadView> views;
  views.reserve(pads_.size());
  for (const Pad& p : pads_) views.push_back(p.view);
  return views;
}

void TPads::Assign(int id, int rider) {
  Pad* pad = Find(id);
  if (pad == nullptr) return;
  assigner_.Assign(id, rider);
  // Read back instead of taken from the argument, because the assigner ignores a rider outside -1
  // to 3.
  pad->view.Rider = assigner_.Rider(id);
}

void TPads::ForgetAssignments() {
  assigner_.ForgetAssignments();
  for (Pad& p : pads_) p.view.Rider = assigner_.Rider(p.view.Id);
}

}  // namespace vortelle
