#pragma once
#include <cstdint>

namespace vortelle {

// Packed 24-bit colour, red in the low byte, green in bits 8..15, blue in bits 16..23.
// Colours are only ever compared for identity.
using TColor = std::uint32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clBlue = 0xFF0000;  // the frame
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clRed = 0x0000FF;
// What a read outside the arena gives: solid, and neither black nor the frame colour.
inline constexpr TColor kOutside = 0xFFFFFFFFu;

inline constexpr TColor RGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16);
}

}  // namespace vortelle
