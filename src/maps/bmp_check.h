#pragma once
#include <cstdint>
#include <string_view>

namespace vortelle {

// The largest map file we decode: 4096 x 4096 pixels. Far more than any screen shows, and
// small enough that the decoded picture and its copies stay within a few hundred megabytes.
inline constexpr std::int64_t kMaxMapPixels = std::int64_t(1) << 24;

enum class TBitmapCheck { Ok, Invalid, TooLarge };

inline constexpr std::uint32_t kBmpRle8 = 1, kBmpRle4 = 2;

struct TBitmapHeader {
  std::int64_t Width = 0;
  std::int64_t Height = 0;  // rows, whichever way they are stored
  int BitCount = 0;
  std::uint32_t Compression = 0;
  std::int64_t DataStart = 0;  // where the pixel rows begin
  std::int64_t DataSize = 0;   // bytes the rows need; 0 when run-length encoded
};

// Checks a Windows bitmap's headers against the file's length before any decoder sees it:
// Qt's reader accepts files whose pixel rows are cut short and fills the rest with whatever
// memory held, and would allocate whatever size a header claims. head holds the file's first
// bytes (at least the two headers and the colour table where there is one).
TBitmapCheck CheckBitmap(std::string_view head, std::int64_t file_size,
                         TBitmapHeader* out = nullptr);

}  // namespace vortelle
