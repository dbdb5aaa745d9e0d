#include "maps/stored_pictures.h"

#include <QString>
#include <stdexcept>

namespace vortelle {

namespace {

QImage Load(const char* path) {
  QImage image(QString::fromLatin1(path), "BMP");
  // The pictures are compiled in; a missing one is a broken build, not a user's mistake.
  if (image.isNull()) throw std::logic_error(std::string("Stored picture missing: ") + path);
  return image;
}

}  // namespace

const QImage& StoredPicture(TStoredPicture which) {
  switch (which) {
    case TStoredPicture::Title: {
      static const QImage title = Load(":/vortelle/pictures/cycles.bmp");
      return title;
    }
    case TStoredPicture::Logo: {
      static const QImage logo = Load(":/vortelle/pictures/logo.bmp");
      return logo;
    }
    case TStoredPicture::Border: {
      static const QImage border = Load(":/vortelle/pictures/border.bmp");
      return border;
    }
    case TStoredPicture::EasterEgg: {
      static const QImage easter = Load(":/vortelle/pictures/easteregg.bmp");
      return easter;
    }
    case TStoredPicture::Talvori: {
      static const QImage talvori = Load(":/vortelle/pictures/talvori.bmp");
      return talvori;
    }
  }
  throw std::logic_error("Unknown stored picture");
}

TPicture ToPicture(const QImage& image) {
  if (image.isNull()) return TPicture();
  // Qt expands every depth (1, 4 and 8 bits through the colour table, 16 bits by its masks)
  // to 32-bit pixels; the non-premultiplied form keeps the colour of translucent pixels.
  const QImage::Format want =
      image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
  const QImage rgb = image.format() == want ? image : image.convertToFormat(want);
  TPicture out(rgb.width(), rgb.height());
  for (int y = 0; y < rgb.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    TColor* dst = out.Pixels.data() + std::size_t(y) * std::size_t(out.Width);
    for (int x = 0; x < rgb.width(); ++x)
      dst[x] = RGB(std::uint8_t(qRed(line[x])), std::uint8_t(qGreen(line[x])),
                   std::uint8_t(qBlue(line[x])));
  }
  return out;
}

}  // namespace vortelle
