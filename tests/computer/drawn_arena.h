#pragma once
#include <string>
#include <vector>

#include "engine/arena.h"
#include "engine/players.h"

namespace vortelle::testing {

// An arena drawn in text, sized to the picture: '#' solid (the frame's blue), 'x' a trail
// (lime), anything else free; 'A' rider 1's head, 'B' another head (left in rival when given).
// Returns rider 1's head.
inline TPoint DrawArena(TArena& a, const std::vector<std::string>& rows, TPoint* rival = nullptr) {
  TPoint head{-1, -1};
  a.Resize(int(rows[0].size()), int(rows.size()));
  for (int y = 0; y < int(rows.size()); ++y)
    for (int x = 0; x < int(rows[std::size_t(y)].size()); ++x) {
      const char c = rows[std::size_t(y)][std::size_t(x)];
      a.Write(x, y, c == '#' ? clBlue : c == 'x' ? clLime : clBlack);
      if (c == 'A') head = {x, y};
      if (c == 'B' && rival != nullptr) *rival = {x, y};
    }
  return head;
}

}  // namespace vortelle::testing
