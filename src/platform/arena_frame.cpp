/*
 * Converts one rectangle of the arena's colours, clipped to the arena, into the image's 32-bit
 * pixels through the active palette.
 */
#include "platform/arena_frame.h"

#include <algorithm>

#include "platform/palette.h"

namespace vortelle {

void TArenaFrame::Convert(const TArena& arena, int x, int y, int w, int h) {
  const int cw = arena.ClientWidth(), ch = arena.ClientHeight();
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + w, cw), y1 = std::min(y + h, ch);
  if (x0 >= x1 || y0 >= y1) return;
  const TPaletteMap shown(ActivePalette());
  const TColor* src = arena.Shown();
  for (int row = y0; row < y1; ++row) {
    // Source rows lie exactly cw colours apart; the image's row starts come from scanLine.
    const TColor* s = src + std::size_t(row) * std::size_t(cw);
    auto* d = reinterpret_cast<QRgb*>(image_.scanLine(row));
    for (int col = x0; col < x1; ++col) d[col] = shown(s[col]);
  }
}

}  // namespace vortelle
