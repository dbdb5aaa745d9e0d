#pragma once
#include "devices/pad_map.h"

namespace vortelle {

// The riders the player gave the pads, kept in the user's settings file (group "Controllers":
// one key per GUID, the riders 1 to 4 of the first, second, ... pad of that model, 0 for none,
// empty where nothing was chosen). Damaged entries are dropped.
TPadAssigner::TRemembered LoadPadAssignments();
void SavePadAssignments(const TPadAssigner::TRemembered& remembered);

}  // namespace vortelle
