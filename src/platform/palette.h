#pragma once
#include <QRgb>
#include <array>

#include "engine/colors.h"
#include "engine/players.h"

namespace vortelle {

// How the riders' colours are shown. The arena always holds the classic colours (the rules
// read them, and traces, replays and network matches carry them); a palette only changes what
// the windows show, so two machines may show one match in different colours.
enum class TPalette {
  Classic,    // yellow, green, magenta, cyan
  ColourSafe  // from Okabe and Ito's palette: told apart with the common colour blindnesses
};

TPalette ActivePalette();
// Changes what every arena window shows from its next paint on.
void SetActivePalette(TPalette palette);
// Counts the palette changes, so a window knows to convert its whole picture again.
unsigned PaletteGeneration();

// Each rider's colour as shown with the palette.
std::array<QRgb, kMaxPlayers> RiderColors(TPalette palette);

// The colour a pixel of the arena shows with the active palette, as 0xFFRRGGBB.
class TPaletteMap {
 public:
  explicit TPaletteMap(TPalette palette);
  QRgb operator()(TColor c) const {
    if (!classic_)
      for (std::size_t i = 0; i < kMaxPlayers; ++i)
        if (c == kPlayers[i].Color) return to_[i];
    // 0x00BBGGRR -> 0xFFRRGGBB. The top byte must be set: some paint paths treat a zero there
    // as transparent and show black.
    return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
  }

 private:
  bool classic_;
  std::array<QRgb, kMaxPlayers> to_;
};

}  // namespace vortelle
