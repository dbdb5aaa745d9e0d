/*
 * Lays out a Windows bitmap in memory from a layout's fields, and reads a few header fields back
 * from finished bytes. The layout's values go in unchecked, so a header can claim a size, depth or
 * plane count that its rows do not bear out. The info block is built first because the file header
 * in front of it stores sizes that depend on its length.
 */
#include "bmp_builder.h"

#include <QFile>

namespace vortelle::testing {

namespace {

void Put16(QByteArray& b, std::uint32_t v) {
  b.append(char(v & 0xFF));
  b.append(char((v >> 8) & 0xFF));
}
void Put32(QByteArray& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
// The casts to unsigned bytes stop sign extension: 640 is stored as 80 02 00 00, and a signed 0x80
// would turn the upper bits to ones.
std::uint32_t Get32(const QByteArray& b, int at) {
  return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
         std::uint32_t(std::uint8_t(b[at + 2])) << 16 |
         std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

}  // namespace

QByteArray MakeBmp(const TBmpLayout& s) {
  QByteArray info;
  Put32(info, std::uint32_t(s.InfoSize));
  if (s.InfoSize == 12) {
    Put16(info, std::uint32_t(s.Width));
    Put16(info, std::uint32_t(s.Height));
    Put16(info, std::uint32_t(s.Planes));
    Put16(info, std::uint32_t(s.BitCount));
  } else {
    Put32(info, std::uint32_t(s.Width));
    Put32(info, std::uint32_t(s.Height));
    Put16(info, std::uint32_t(s.Planes));
    Put16(info, std::uint32_t(s.BitCount));
    Put32(info, s.Compression);
    Put32(info, 0);  // image size: may be 0 for uncompressed rows
    Put32(info, 2835);
    Put32(info, 2835);
    Put32(info, std::uint32_t(s.Table.size()));
    Put32(info, 0);
    while (info.size() < s.InfoSize) info.append('\0');
  }
  for (std::uint32_t m : s.Masks) Put32(info, m);
  for (std::uint32_t c : s.Table) {
    info.append(char(c & 0xFF));
    info.append(char((c >> 8) & 0xFF));
    info.append(char((c >> 16) & 0xFF));
    if (s.InfoSize != 12) info.append('\0');
  }
  // Filler that no row holds, so a reader that starts the rows too early shows it.
  const QByteArray gap(s.Gap, char(0xA5));
  QByteArray data = s.Data;
  for (const QByteArray& row : s.Rows) data.append(row);

  QByteArray file("BM");
  Put32(file, std::uint32_t(14 + info.size() + gap.size() + data.size()));
  Put32(file, 0);
  // Where the rows start: with a 40-byte header, a table of 256 colours and no gap, 14 + 40 + 1024
  // = 1078.
  Put32(file, std::uint32_t(14 + info.size() + gap.size()));
  return file + info + gap + data;
}

QString WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
  return path;
}

TBmpInfo ReadBmpInfo(const QByteArray& file) {
  TBmpInfo i;
  // 54 is 14 + 40, so the fixed offsets below fit the 40-byte header, not the 12-byte one.
  if (file.size() < 54 || !file.startsWith("BM")) return i;
  i.Width = int(Get32(file, 18));
  i.Height = int(Get32(file, 22));
  i.BitCount = int(std::uint8_t(file[28])) | int(std::uint8_t(file[29])) << 8;
  i.ColorsUsed = Get32(file, 46);
  return i;
}

}  // namespace vortelle::testing
