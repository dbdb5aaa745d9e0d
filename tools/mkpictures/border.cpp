// The "Border" map: eight white walls, each outlined in the frame's blue, so that bullets stop
// in front of them as they stop in front of the frame.
#include <QVector>

#include "common.h"
#include "pictures.h"

namespace mkpictures {

namespace {

// The 256-entry table: the 16 classic colours, a 6 x 6 x 6 cube and a grey ramp. Kept at 256
// entries so the file stays an 8-bit bitmap (a writer may shrink a short table to 4 bits).
QVector<QRgb> Palette() {
  QVector<QRgb> t = {
      qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
      qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
      qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
      qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) t.push_back(qRgb(r * 51, g * 51, b * 51));
  for (int i = 0; i < 24; ++i) t.push_back(qRgb(8 + i * 10, 8 + i * 10, 8 + i * 10));
  return t;
}

constexpr uchar kBlackIndex = 0, kBlueIndex = 12, kWhiteIndex = 15;

struct Wall {
  int x0, x1, y0, y1;  // inclusive
};

constexpr Wall kWalls[] = {
    {11, 30, 11, 100},   {11, 30, 149, 238},    // left
    {288, 307, 11, 100}, {288, 307, 149, 238},  // right
    {40, 141, 11, 19},   {178, 279, 11, 19},    // top
    {40, 141, 230, 238}, {178, 279, 230, 238},  // bottom
};

}  // namespace

QImage DrawBorder() {
  QImage image(320, 250, QImage::Format_Indexed8);
  image.setColorTable(Palette());
  image.fill(kBlackIndex);
  for (const Wall& w : kWalls)
    for (int y = w.y0; y <= w.y1; ++y)
      for (int x = w.x0; x <= w.x1; ++x) {
        const bool ring = x == w.x0 || x == w.x1 || y == w.y0 || y == w.y1;
        image.setPixel(x, y, ring ? kBlueIndex : kWhiteIndex);
      }
  return image;
}

}  // namespace mkpictures
