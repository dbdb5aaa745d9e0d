#include "platform/message.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>

namespace vortelle {

namespace {

TErrorSink& Sink() {
  static TErrorSink sink;
  return sink;
}

}  // namespace

void SetErrorSink(TErrorSink sink) {
  Sink() = std::move(sink);
}

void ShowErrorMessage(const QString& message) {
  if (QApplication::instance() == nullptr) {  // no window can be shown yet
    std::fprintf(stderr, "vortelle: %s\n", message.toLocal8Bit().constData());
    return;
  }
  try {
    if (Sink()) {
      Sink()(message);
      return;
    }
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Vortelle"), message, QMessageBox::Ok,
                    QApplication::activeWindow());
    // Over the topmost Settings and Options windows as well.
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
  } catch (...) {
    std::fprintf(stderr, "vortelle: %s\n", message.toLocal8Bit().constData());
  }
}

}  // namespace vortelle
