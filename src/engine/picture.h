#pragma once
#include <cstdint>
#include <vector>

#include "engine/colors.h"

namespace vortelle {

// A map picture in packed colours, row by row. Pictures of any source depth end up here.
struct TPicture {
  int Width = 0;
  int Height = 0;
  std::vector<TColor> Pixels;  // Width * Height

  TPicture() = default;
  TPicture(int w, int h, TColor fill = clBlack)
      : Width(w > 0 ? w : 0), Height(h > 0 ? h : 0), Pixels(std::size_t(Width) * Height, fill) {}

  TColor At(int x, int y) const { return Pixels[std::size_t(y) * Width + x]; }
  void Set(int x, int y, TColor c) {
    if (x >= 0 && y >= 0 && x < Width && y < Height) Pixels[std::size_t(y) * Width + x] = c;
  }
};

}  // namespace vortelle
