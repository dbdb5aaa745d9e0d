// The least a Qt Widgets program does before its first window is shown: the floor against
// which the game's start-up is read (see README.md).
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.resize(640, 480);
  window.show();
  return QApplication::exec();
}
