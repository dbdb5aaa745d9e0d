#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>

#include "engine/arena.h"

// A first window: the blank arena with its frame, drawn from the engine's framebuffer.
int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  vortelle::TArena arena(640, 480);
  arena.Clear();
  const int w = arena.MapPictureWidth(), h = arena.MapPictureHeight();
  for (int x = 0; x < w; ++x) {
    arena.WriteMapPixel(x, 0, vortelle::clBlue);
    arena.WriteMapPixel(x, h - 1, vortelle::clBlue);
  }
  for (int y = 0; y < h; ++y) {
    arena.WriteMapPixel(0, y, vortelle::clBlue);
    arena.WriteMapPixel(w - 1, y, vortelle::clBlue);
  }
  arena.ComposeMap();
  QImage image(reinterpret_cast<const uchar*>(arena.Shown()), 640, 480, 640 * 4,
               QImage::Format_RGBX8888);
  QLabel label;
  label.setWindowTitle("Vortelle");
  label.setPixmap(QPixmap::fromImage(image.convertToFormat(QImage::Format_RGB32)));
  label.show();
  return QApplication::exec();
}
