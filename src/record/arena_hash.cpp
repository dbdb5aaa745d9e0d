/*
 * Hashes the shown pixels with FNV-1a 64, taking colour bytes by shifting, so the result does not
 * depend on the machine's byte order.
 */
#include "record/arena_hash.h"

namespace vortelle::record {

std::uint64_t ArenaHash(const TArena& arena) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  const TColor* p = arena.Shown();
  const std::size_t n = std::size_t(arena.ClientWidth()) * std::size_t(arena.ClientHeight());
  for (std::size_t i = 0; i < n; ++i) {
    const TColor c = p[i];
    for (int byte = 0; byte < 4; ++byte) {
      h ^= (c >> (8 * byte)) & 0xFFu;
      h *= 0x100000001b3ull;
    }
  }
  return h;
}

}  // namespace vortelle::record
