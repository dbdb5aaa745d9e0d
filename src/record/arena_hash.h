#pragma once
#include <cstdint>

#include "engine/arena.h"

namespace vortelle::record {

// FNV-1a 64 over the arena as a rider sees it: rows top to bottom, each pixel's packed colour
// as 4 little-endian bytes. Replays store it per round; vortelle-sim --trace prints it.
std::uint64_t ArenaHash(const TArena& arena);

}  // namespace vortelle::record
