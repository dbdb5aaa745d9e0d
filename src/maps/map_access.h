#pragma once
#include <string>

#include "record/hosts.h"

namespace vortelle {

// How recordings and playbacks reach the maps: the loader's own reading and decoding, so a
// recorded custom map gives the same picture and the same messages as the file did.
record::TMapAccess MapAccess();

// The same for a machine that joined a network game: a custom map is the bytes the host sent,
// whatever its name. No file is opened; the host's path means nothing on this machine.
record::TMapAccess SentMapAccess(std::string bytes);

}  // namespace vortelle
