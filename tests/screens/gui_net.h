#pragma once
// The network window tests' start, on top of gui_main.h.
#include "gui_main.h"
#include "screens/network.h"

namespace vortelle::testing {

// The windows after New Game, and Game > Network Game...'s window. False if a window did not
// come up.
[[nodiscard]] inline bool OpenNetworkWindows() {
  if (!OpenNewGameWindows()) return false;
  MainForm->NetworkGame1->trigger();
  return NetworkForm != nullptr && QTest::qWaitForWindowExposed(NetworkForm);
}

}  // namespace vortelle::testing
