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
#include "maps/picture_check.h"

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

// What a custom map's extension promises.
enum class TMapFileKind { Unknown, Bitmap, Picture, IconOrMetafile };

TMapFileKind KindOf(const std::string& ext) {
  const std::string e = LowerAscii(ext);
  if (e == "bmp") return TMapFileKind::Bitmap;
  if (e == "png" || e == "jpg" || e == "jpeg" || e == "gif") return TMapFileKind::Picture;
  if (e == "ico" || e == "cur" || e == "emf" || e == "wmf") return TMapFileKind::IconOrMetafile;
  return TMapFileKind::Unknown;
}

[[noreturn]] void TooLarge(std::int64_t w, std::int64_t h) {
  throw std::runtime_error("Bitmap image is too large (" + std::to_string(w) + " x " +
                           std::to_string(h) + " pixels)");
}

// Opens a user's map file for reading, with the loader's messages for its name; returns what
// its extension promises.
TMapFileKind OpenMapFile(const std::string& file_name, QFile& file) {
  const std::string ext = Extension(file_name);
  const TMapFileKind kind = KindOf(ext);
  if (kind == TMapFileKind::Unknown)
    throw std::runtime_error("Unknown picture file extension (." + ext + ")");
  const QString name = QString::fromStdString(file_name);
  file.setFileName(name);
  // Only regular files: a folder or a pipe named *.bmp must not block or be half-read.
  if (!QFileInfo(name).isFile() || !file.open(QIODevice::ReadOnly))
    throw std::runtime_error("Cannot open file " + file_name);
  // An icon or a metafile is a picture the round could not draw its frame into.
  if (kind == TMapFileKind::IconOrMetafile)
    throw std::runtime_error("Can only modify an image if it contains a bitmap");
  return kind;
}

// A bitmap of size bytes read from device.
TPicture ReadBitmap(QIODevice& device, qint64 size) {
  constexpr qint64 kHeadBytes = 14 + 124 + 256 * 4;  // headers, masks and the largest table
  if (!device.seek(0)) NotValid();
  const QByteArray head = device.read(kHeadBytes);
  TBitmapHeader header;
  switch (CheckBitmap(std::string_view(head.constData(), std::size_t(head.size())), size,
                      &header)) {
    case TBitmapCheck::Ok:
      break;
    case TBitmapCheck::Invalid:
      NotValid();
    case TBitmapCheck::TooLarge:
      TooLarge(header.Width, header.Height);
  }

  if (!device.seek(0)) NotValid();
  QImageReader reader(&device, "bmp");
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

// A PNG, JPEG or GIF file (or a bitmap under such a name), told by its content: data is the
// whole of what device holds. Its structure must run whole to its end and its size must be
// within the budget before a pixel is decoded.
TPicture ReadPicture(QIODevice& device, std::string_view data) {
  const TPictureFormat format = PictureFormatOf(data);
  if (format == TPictureFormat::Bmp) return ReadBitmap(device, qint64(data.size()));
  if (format == TPictureFormat::None || !PictureComplete(format, data)) NotValid();

  const QByteArray bytes = QByteArray::fromRawData(data.data(), qsizetype(data.size()));
  QBuffer buffer;
  buffer.setData(bytes);
  if (!buffer.open(QIODevice::ReadOnly)) NotValid();
  const char* name = format == TPictureFormat::Png ? "png"
                     : format == TPictureFormat::Jpeg ? "jpeg"
                                                      : "gif";
  QImageReader reader(&buffer, name);
  reader.setAutoDetectImageFormat(false);
  const QSize dimensions = reader.size();  // from the header alone
  if (!dimensions.isValid() || dimensions.isEmpty()) NotValid();
  if (std::int64_t(dimensions.width()) * dimensions.height() > kMaxMapPixels)
    TooLarge(dimensions.width(), dimensions.height());
  QImage image;
  if (!reader.read(&image) || image.isNull()) NotValid();
  return ToPicture(image);
}

}  // namespace

void LimitMapDecoding() {
  // The headers are checked against kMaxMapPixels first; this bounds Qt's own allocations too.
  QImageReader::setAllocationLimit(int(kMaxMapPixels * 4 / (1024 * 1024)) + 16);
}

TPicture LoadMapFile(const std::string& file_name) {
  QFile file;
  if (OpenMapFile(file_name, file) == TMapFileKind::Bitmap) return ReadBitmap(file, file.size());
  const qint64 size = file.size();
  const uchar* mapped = size > 0 ? file.map(0, size) : nullptr;
  if (mapped == nullptr) NotValid();
  return ReadPicture(file, std::string_view(reinterpret_cast<const char*>(mapped), std::size_t(size)));
}

std::string ReadMapFileBytes(const std::string& file_name) {
  QFile file;
  OpenMapFile(file_name, file);
  const QByteArray bytes = file.readAll();
  return std::string(bytes.constData(), std::size_t(bytes.size()));
}

TPicture DecodeMapBytes(const std::string& file_name, const std::string& bytes) {
  QByteArray data = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
  QBuffer buffer(&data);
  if (!buffer.open(QIODevice::ReadOnly)) NotValid();
  switch (KindOf(Extension(file_name))) {
    case TMapFileKind::Bitmap:
      return ReadBitmap(buffer, buffer.size());
    case TMapFileKind::Picture:
      return ReadPicture(buffer, bytes);
    case TMapFileKind::IconOrMetafile:
    case TMapFileKind::Unknown:
      break;
  }
  // Reading the file refused these names before any byte was kept.
  NotValid();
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
