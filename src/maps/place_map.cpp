#include "maps/place_map.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <array>
#include <mutex>
#include <stdexcept>

#include "maps/bmp_check.h"

namespace vortelle {

namespace {

// The packed copy of a stored picture, made on its first use (a match on one map decodes no
// other); every round copies it into the arena.
const TPicture& StoredMap(TStoredPicture which) {
  static std::array<std::once_flag, 5> made;
  static std::array<TPicture, 5> maps;
  const std::size_t i = std::size_t(which);
  std::call_once(made[i], [&] { maps[i] = ToPicture(StoredPicture(which)); });
  return maps[i];
}

// What follows the last dot of the file's own name; empty when it has none.
std::string Extension(const std::string& file_name) {
  const std::size_t slash = file_name.find_last_of('/');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = file_name.find_last_of('.');
  if (dot == std::string::npos || dot < base) return {};
  return file_name.substr(dot + 1);
}

[[noreturn]] void NotValid() {
  throw std::runtime_error("Bitmap image is not valid");
}

}  // namespace

std::optional<TStoredPicture> PremadeMapFor(std::string_view text) {
  const std::string word = LowerAscii(text);
  if (word == "border") return TStoredPicture::Border;
  if (word == "logo") return TStoredPicture::Logo;
  if (word == "talvori") return TStoredPicture::Talvori;
  if (word == "easteregg") return TStoredPicture::EasterEgg;
  return std::nullopt;
}

namespace {

// Opens a user's map file for reading, with the loader's messages for a wrong name.
void OpenMapFile(const std::string& file_name, QFile& file) {
  const std::string ext = Extension(file_name);
  if (LowerAscii(ext) != "bmp")
    throw std::runtime_error("Unknown picture file extension (." + ext + ")");
  const QString name = QString::fromStdString(file_name);
  file.setFileName(name);
  // Only regular files: a folder or a pipe named *.bmp must not block or be half-read.
  if (!QFileInfo(name).isFile() || !file.open(QIODevice::ReadOnly))
    throw std::runtime_error("Cannot open file " + file_name);
}

TPicture DecodeMap(QIODevice& file, qint64 size) {
  constexpr qint64 kHeadBytes = 14 + 124 + 256 * 4;  // headers, masks and the largest table
  const QByteArray head = file.read(kHeadBytes);
  TBitmapHeader header;
  switch (CheckBitmap(std::string_view(head.constData(), std::size_t(head.size())), size,
                      &header)) {
    case TBitmapCheck::Ok:
      break;
    case TBitmapCheck::Invalid:
      NotValid();
    case TBitmapCheck::TooLarge:
      throw std::runtime_error("Bitmap image is too large (" + std::to_string(header.Width) +
                               " x " + std::to_string(header.Height) + " pixels)");
  }

  // The header is checked against kMaxMapPixels; this keeps Qt's own allocation bounded too.
  QImageReader::setAllocationLimit(int(kMaxMapPixels * 4 / (1024 * 1024)) + 16);
  if (!file.seek(0)) NotValid();
  QImageReader reader(&file, "bmp");
  QImage image;
  if (header.Compression == kBmpRle8 || header.Compression == kBmpRle4) {
    // Run-length encoded rows may skip pixels or end early; Qt leaves those pixels as the
    // memory held them. Handing it a cleared picture of the same size and format makes them
    // colour 0 of the table, the same every time.
    image = QImage(int(header.Width), int(header.Height), QImage::Format_Indexed8);
    if (image.isNull()) NotValid();
    image.fill(0);
  }
  if (!reader.read(&image) || image.isNull()) NotValid();
  return ToPicture(image);
}

}  // namespace

TPicture LoadMapFile(const std::string& file_name) {
  QFile file;
  OpenMapFile(file_name, file);
  return DecodeMap(file, file.size());
}

std::string ReadMapFileBytes(const std::string& file_name) {
  QFile file;
  OpenMapFile(file_name, file);
  const QByteArray bytes = file.readAll();
  return std::string(bytes.constData(), std::size_t(bytes.size()));
}

TPicture DecodeMapBytes(const std::string& bytes) {
  QByteArray data = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  return DecodeMap(buffer, buffer.size());
}

void PlaceMap(TArena& arena, const TMatchSettings& settings) {
  if (settings.MapChoice == kCustomMapChoice) {
    arena.SetMapPicture(LoadMapFile(settings.CustomMapFile));
    return;
  }
  if (const std::optional<TStoredPicture> which = PremadeMapFor(settings.PremadeMap))
    arena.SetMapPicture(StoredMap(*which));
}

}  // namespace vortelle
