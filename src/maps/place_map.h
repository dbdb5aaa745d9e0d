#pragma once

#include "engine/arena.h"
#include "engine/settings.h"

namespace vortelle {

// Puts the round's map into the arena's map layer: the custom file (read again every round)
// when settings.MapChoice is -2, otherwise the premade picture named by the lower-cased text of
// settings.PremadeMap; any other text leaves the blank map. A custom file that cannot be used
// throws std::runtime_error with the message to show the player.
void PlaceMap(TArena& arena, const TMatchSettings& settings);

}  // namespace vortelle
