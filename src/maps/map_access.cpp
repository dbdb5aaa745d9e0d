/*
 * Bundles the map loader's functions as callbacks, with reading kept apart from decoding so that
 * SentMapAccess can replace the reading alone.
 */
#include "maps/map_access.h"

#include "maps/place_map.h"

namespace vortelle {

record::TMapAccess MapAccess() {
  record::TMapAccess a;
  a.ReadFile = [](const std::string& file) { return ReadMapFileBytes(file); };
  a.PlaceBytes = [](TArena& arena, const std::string& file, const std::string& bytes) {
    arena.SetMapPicture(DecodeMapBytes(file, bytes));
  };
  a.PlacePremade = [](TArena& arena, const TMatchSettings& settings) {
    PlaceMap(arena, settings);
  };
  return a;
}

record::TMapAccess SentMapAccess(std::string bytes) {
  record::TMapAccess a = MapAccess();
  // The callback owns the bytes and returns a copy, so it can be called repeatedly.
  a.ReadFile = [bytes = std::move(bytes)](const std::string&) { return bytes; };
  return a;
}

}  // namespace vortelle
