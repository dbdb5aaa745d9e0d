#include "maps/picture_check.h"

#include <cstdint>

namespace vortelle {

namespace {

std::uint8_t Byte(std::string_view s, std::size_t at) {
  return std::uint8_t(s[at]);
}

constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);

// Chunks of length, type, data and CRC, up to IEND. The CRCs are libpng's to check.
bool PngComplete(std::string_view d) {
  std::size_t at = kPngSignature.size();
  while (d.size() - at >= 12) {
    const std::uint64_t length = std::uint64_t(Byte(d, at)) << 24 | std::uint64_t(Byte(d, at + 1))
                                 << 16 | std::uint64_t(Byte(d, at + 2)) << 8 | Byte(d, at + 3);
    if (length > d.size() - at - 12) return false;
    if (d.substr(at + 4, 4) == "IEND") return true;
    at += 12 + std::size_t(length);
  }
  return false;
}

// A progressive picture is drawn anew at every scan: a few thousand scans of a few bytes each
// keep the decoder busy for minutes. Real encoders write one scan per component, or a dozen
// or so when progressive.
constexpr int kMaxJpegScans = 100;

// Marker segments up to the end-of-image marker; after each start of scan, the entropy-coded
// data run to the next marker that is neither a stuffed 0xFF nor a restart marker.
bool JpegComplete(std::string_view d) {
  std::size_t at = 2;  // after the start-of-image marker
  int scans = 0;
  while (at < d.size()) {
    if (Byte(d, at) != 0xFF) return false;
    while (at < d.size() && Byte(d, at) == 0xFF) ++at;  // fill bytes
    if (at >= d.size()) return false;
    const std::uint8_t marker = Byte(d, at++);
    if (marker == 0xD9) return true;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
    if (marker == 0x00 || marker == 0xD8) return false;
    if (d.size() - at < 2) return false;
    const std::size_t length = std::size_t(Byte(d, at)) << 8 | Byte(d, at + 1);
    if (length < 2 || length > d.size() - at) return false;
    at += length;
    if (marker != 0xDA) continue;
    if (++scans > kMaxJpegScans) return false;
    while (at < d.size()) {
      if (Byte(d, at) != 0xFF) {
        ++at;
        continue;
      }
      if (at + 1 >= d.size()) return false;
      const std::uint8_t next = Byte(d, at + 1);
      if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
        at += 2;
      } else if (next == 0xFF) {
        ++at;
      } else {
        break;  // the next marker
      }
    }
  }
  return false;
}

// Sub-blocks of up to 255 bytes, ended by an empty one.
bool SkipSubBlocks(std::string_view d, std::size_t& at) {
  while (at < d.size()) {
    const std::size_t n = Byte(d, at++);
    if (n == 0) return true;
    if (n > d.size() - at) return false;
    at += n;
  }
  return false;
}

std::size_t ColourTableBytes(std::uint8_t flags) {
  return (flags & 0x80) != 0 ? 3u << ((flags & 7) + 1) : 0;
}

// Header, screen descriptor and colour table, then extensions and images up to the trailer.
bool GifComplete(std::string_view d) {
  if (d.size() < 13) return false;
  std::size_t at = 13 + ColourTableBytes(Byte(d, 10));
  while (at < d.size()) {
    const std::uint8_t block = Byte(d, at++);
    if (block == 0x3B) return true;
    if (block == 0x21) {  // extension: its label, then sub-blocks
      if (at >= d.size()) return false;
      ++at;
      if (!SkipSubBlocks(d, at)) return false;
    } else if (block == 0x2C) {  // image: descriptor, colour table, code size, data
      if (d.size() - at < 9) return false;
      at += 9 + ColourTableBytes(Byte(d, at + 8));
      if (at >= d.size()) return false;
      ++at;
      if (!SkipSubBlocks(d, at)) return false;
    } else {
      return false;
    }
  }
  return false;
}

}  // namespace

TPictureFormat PictureFormatOf(std::string_view data) {
  if (data.starts_with(kPngSignature)) return TPictureFormat::Png;
  if (data.starts_with("\xFF\xD8\xFF")) return TPictureFormat::Jpeg;
  if (data.starts_with("GIF87a") || data.starts_with("GIF89a")) return TPictureFormat::Gif;
  if (data.starts_with("BM")) return TPictureFormat::Bmp;
  return TPictureFormat::None;
}

bool PictureComplete(TPictureFormat format, std::string_view data) {
  switch (format) {
    case TPictureFormat::Png:
      return PngComplete(data);
    case TPictureFormat::Jpeg:
      return JpegComplete(data);
    case TPictureFormat::Gif:
      return GifComplete(data);
    case TPictureFormat::None:
    case TPictureFormat::Bmp:
      break;
  }
  return false;
}

}  // namespace vortelle
