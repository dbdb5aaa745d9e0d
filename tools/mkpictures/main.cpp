// Draws the five pictures the game carries and writes them as Windows bitmaps.
//   mkpictures <folder>        (normally src/maps/pictures)
// It prints what each picture holds of the colours the game gives a meaning to.
#include <QDir>
#include <QGuiApplication>
#include <cstdio>

#include "common.h"
#include "pictures.h"

using namespace mkpictures;

namespace {

void Report(const char* name, const QImage& image) {
  std::printf(
      "%-10s %dx%d, %d bits: %lld non-black, %lld colours; yellow %lld, lime %lld, "
      "fuchsia %lld, aqua %lld, blue %lld\n",
      name, image.width(), image.height(), image.depth() == 8 ? 8 : 24,
      static_cast<long long>(CountNonBlack(image)), static_cast<long long>(CountColours(image)),
      static_cast<long long>(CountColour(image, kYellow)),
      static_cast<long long>(CountColour(image, kLime)),
      static_cast<long long>(CountColour(image, kFuchsia)),
      static_cast<long long>(CountColour(image, kAqua)),
      static_cast<long long>(CountColour(image, kFrame)));
}

}  // namespace

int main(int argc, char** argv) {
  // Text needs a GUI application, but no screen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkpictures <output folder>\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  if (!out.exists()) {
    std::fprintf(stderr, "mkpictures: no folder %s\n", argv[1]);
    return 1;
  }
  const struct {
    const char* name;
    const char* file;
    QImage (*draw)();
  } pictures[] = {
      {"Title", "cycles.bmp", DrawTitle},      {"Logo", "logo.bmp", DrawLogo},
      {"Border", "border.bmp", DrawBorder},    {"EasterEgg", "easteregg.bmp", DrawEasterEgg},
      {"Talvori", "talvori.bmp", DrawTalvori},
  };
  for (const auto& p : pictures) {
    const QImage image = p.draw();
    Report(p.name, image);
    Save(image, out.filePath(QString::fromLatin1(p.file)));
  }
  return 0;
}
