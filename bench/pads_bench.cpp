// What reading the game controllers costs at one message point: TPads::Poll through SDL's
// game-controller subsystem, with virtual pads (no hardware, no window).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "devices/pads.h"

namespace {

using vortelle::TPads;

std::vector<SDL_Joystick*> AttachPads(int n) {
  std::vector<SDL_Joystick*> pads;
  for (int i = 0; i < n; ++i) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Bench Pad";
    pads.push_back(SDL_JoystickOpen(SDL_JoystickAttachVirtualEx(&desc)));
  }
  return pads;
}

// pads: how many are plugged in; moving: every pad's left stick moves a little before each read
// (one axis event per pad, as a worn stick sends).
void BM_PadPoll(benchmark::State& state) {
  const int n = int(state.range(0));
  const bool moving = state.range(1) != 0;
  TPads pads({});
  if (!pads.Running()) {
    state.SkipWithError(pads.Why().c_str());
    return;
  }
  std::vector<SDL_Joystick*> sticks = AttachPads(n);
  pads.Poll();
  int keys = 0;
  const std::function<void(int)> key = [&keys](int) { ++keys; };
  Sint16 x = 0;
  for (auto _ : state) {
    if (moving) {
      x = Sint16(x == 0 ? 900 : 0);  // inside the dead zone: no key
      for (SDL_Joystick* j : sticks) SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTX, x);
    }
    pads.Poll(key);
  }
  benchmark::DoNotOptimize(keys);
  for (SDL_Joystick* j : sticks) {
    const SDL_JoystickID id = SDL_JoystickInstanceID(j);
    SDL_JoystickClose(j);
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
  }
  pads.Poll();
}
BENCHMARK(BM_PadPoll)->Args({0, 0})->Args({2, 0})->Args({4, 1})->ArgNames({"pads", "moving"});

}  // namespace

BENCHMARK_MAIN();
