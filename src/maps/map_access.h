#pragma once
#include "record/hosts.h"

namespace vortelle {

// How recordings and playbacks reach the maps: the loader's own reading and decoding, so a
// recorded custom map gives the same picture and the same messages as the file did.
record::TMapAccess MapAccess();

}  // namespace vortelle
