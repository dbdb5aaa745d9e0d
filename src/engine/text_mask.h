#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vortelle {

// A label's box as the platform renders it: 1 where a text pixel is, 0 for the black rest.
struct TTextMask {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Bits;  // Width * Height

  bool At(int x, int y) const { return Bits[std::size_t(y) * Width + x] != 0; }
};

// Turns a label caption into its box; the play window uses one font for all its labels.
class ITextRaster {
 public:
  virtual ~ITextRaster() = default;
  // Fills out (reusing its storage) with the box of text.
  virtual void Render(const std::string& text, TTextMask& out) = 0;
};

}  // namespace vortelle
