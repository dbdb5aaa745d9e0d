#include "platform/palette.h"

namespace vortelle {

namespace {

TPalette active = TPalette::Classic;
unsigned generation = 0;

}  // namespace

TPalette ActivePalette() {
  return active;
}

void SetActivePalette(TPalette palette) {
  if (palette == active) return;
  active = palette;
  ++generation;
}

unsigned PaletteGeneration() {
  return generation;
}

std::array<QRgb, kMaxPlayers> RiderColors(TPalette palette) {
  if (palette == TPalette::ColourSafe)
    // Yellow, vermillion, reddish purple and sky blue: each at least 5:1 against black, and
    // apart from the others under simulated deuteranopia, protanopia and tritanopia.
    return {qRgb(240, 228, 66), qRgb(213, 94, 0), qRgb(204, 121, 167), qRgb(86, 180, 233)};
  std::array<QRgb, kMaxPlayers> classic{};
  for (std::size_t i = 0; i < kMaxPlayers; ++i)
    classic[i] = TPaletteMap(TPalette::Classic)(kPlayers[i].Color);
  return classic;
}

TPaletteMap::TPaletteMap(TPalette palette)
    : classic_(palette == TPalette::Classic),
      to_(classic_ ? std::array<QRgb, kMaxPlayers>{} : RiderColors(palette)) {}

}  // namespace vortelle
