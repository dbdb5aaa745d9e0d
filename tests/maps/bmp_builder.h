#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace vortelle::testing {

// Windows bitmap files built byte by byte, so that tests can make every depth and every kind of
// broken header that a user's file might have.
struct TBmpLayout {
  int Width = 4;
  int Height = 3;  // negative: rows stored top first
  int BitCount = 24;
  std::uint32_t Compression = 0;
  int InfoSize = 40;  // 12 for the old OS/2 header
  int Planes = 1;
  std::vector<std::uint32_t> Table;  // colour table as 0x00RRGGBB
  std::vector<std::uint32_t> Masks;  // red, green, blue masks for bit fields
  // Row bytes are made by RowBytes(row) when set, else zeros.
  std::vector<QByteArray> Rows;  // bottom-up order as stored, already padded
  QByteArray Data;               // raw data instead of Rows (run-length encoded files)
  int Gap = 0;  // bytes of filler between the colour table and the rows; the offset skips them
};

QByteArray MakeBmp(const TBmpLayout& layout);

// Writes bytes to a file and returns its path.
QString WriteFile(const QString& path, const QByteArray& bytes);

// The header fields of a bitmap file.
struct TBmpInfo {
  int Width = 0, Height = 0, BitCount = 0;
  std::uint32_t ColorsUsed = 0;
};
TBmpInfo ReadBmpInfo(const QByteArray& file);

}  // namespace vortelle::testing
