/*
 * Judges a bitmap from its headers and file length alone, without decoding. CheckBitmap first
 * makes sure the header bytes are there, then checks that the fields agree, works out where the
 * rows start and compares the space they need with the file. The pixel limit comes last, so
 * TooLarge means a picture that passed the other checks.
 */
#include "maps/bmp_check.h"

namespace vortelle {

namespace {

// Little-endian, with no bounds check: the caller must know the bytes are there. The cast to
// uint8_t keeps bytes above 127 from turning negative.
std::uint32_t U16(std::string_view s, std::size_t at) {
  return std::uint32_t(std::uint8_t(s[at])) | std::uint32_t(std::uint8_t(s[at + 1])) << 8;
}
std::uint32_t U32(std::string_view s, std::size_t at) {
  return U16(s, at) | U16(s, at + 2) << 16;
}

constexpr std::uint32_t kRgb = 0, kRle8 = kBmpRle8, kRle4 = kBmpRle4, kBitFields = 3,
                        kAlphaBitFields = 6;

}  // namespace

TBitmapCheck CheckBitmap(std::string_view head, std::int64_t file_size, TBitmapHeader* out) {
  constexpr std::size_t kFileHeader = 14;
  // 18 bytes reach just past the info header's size field, which decides how much more is needed.
  if (head.size() < kFileHeader + 4 || head[0] != 'B' || head[1] != 'M')
    return TBitmapCheck::Invalid;
  const std::int64_t off_bits = U32(head, 10);
  const std::uint32_t info_size = U32(head, 14);
  switch (info_size) {
    case 12:
    case 40:
    case 52:
    case 56:
    case 64:
    case 108:
    case 124:
      break;
    default:
      return TBitmapCheck::Invalid;
  }
  if (head.size() < kFileHeader + info_size) return TBitmapCheck::Invalid;

  TBitmapHeader h;
  std::uint32_t planes = 0, colors_used = 0;
  if (info_size == 12) {  // the old OS/2 header: 16-bit sizes, 3-byte colour table entries
    h.Width = U16(head, 18);
    h.Height = U16(head, 20);
    planes = U16(head, 22);
    h.BitCount = int(U16(head, 24));
  } else {
    h.Width = std::int32_t(U32(head, 18));
    h.Height = std::int32_t(U32(head, 22));
    // Height has 64 bits, so even the lowest 32-bit value can be negated.
    if (h.Height < 0) h.Height = -h.Height;  // stored top row first
    planes = U16(head, 26);
    h.BitCount = int(U16(head, 28));
    h.Compression = U32(head, 30);
    colors_used = U32(head, 46);
  }
  if (h.Width <= 0 || h.Height <= 0 || planes != 1) return TBitmapCheck::Invalid;
  switch (h.BitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      return TBitmapCheck::Invalid;
  }
  switch (h.Compression) {
    case kRgb:
      break;
    case kRle8:
      if (h.BitCount != 8) return TBitmapCheck::Invalid;
      break;
    case kRle4:
      if (h.BitCount != 4) return TBitmapCheck::Invalid;
      break;
    case kBitFields:
    case kAlphaBitFields:
      if (h.BitCount != 16 && h.BitCount != 32) return TBitmapCheck::Invalid;
      break;
    default:
      return TBitmapCheck::Invalid;  // embedded JPEG or PNG and the like
  }

  // The colour table and the masks lie between the headers and the rows; the rows start
  // there or at the file header's offset, whichever is later.
  std::int64_t table = 0;
  if (h.BitCount <= 8) {
    // A count of 0 means the full table: at 8 bits 256 entries of 4 bytes, so with a 40-byte
    // header the rows start at 14 + 40 + 1024 = 1078.
    const std::int64_t n = colors_used != 0 ? colors_used : (std::int64_t(1) << h.BitCount);
    if (n > 256) return TBitmapCheck::Invalid;
    table = n * (info_size == 12 ? 3 : 4);
  }
  // Only the 40-byte header has its masks behind it, three or four of 4 bytes each; the longer
  // ones hold them inside.
  if (info_size == 40 && (h.Compression == kBitFields || h.Compression == kAlphaBitFields))
    table = h.Compression == kBitFields ? 12 : 16;
  h.DataStart = std::int64_t(kFileHeader) + info_size + table;
  if (off_bits > h.DataStart) h.DataStart = off_bits;

  // The encoded length can't be told from the headers, so at least one byte of data is all that is
  // asked.
  if (h.Compression == kRle8 || h.Compression == kRle4) {
    if (h.DataStart >= file_size) return TBitmapCheck::Invalid;
  } else {
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 * 4 = 16
    // bytes.
    const std::int64_t stride = (h.Width * h.BitCount + 31) / 32 * 4;
    // Compared by division: stride times height may not fit in 64 bits.
    if (h.DataStart > file_size || h.Height > (file_size - h.DataStart) / stride)
      return TBitmapCheck::Invalid;
    h.DataSize = stride * h.Height;
  }
  // Filled for TooLarge as well, but left untouched when the result is Invalid.
  if (out) *out = h;
  if (h.Width * h.Height > kMaxMapPixels) return TBitmapCheck::TooLarge;
  return TBitmapCheck::Ok;
}

}  // namespace vortelle
