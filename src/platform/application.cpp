/*
 * Sets up the Qt application, turns exceptions that escape event handlers into an error message,
 * and shows tooltips through one application-wide event filter that reads the shared pause anew
 * for each tooltip.
 */
#include "platform/application.h"

#include <QHelpEvent>
#include <QPointer>
#include <QToolTip>
#include <QWidget>

#include "platform/message.h"

namespace vortelle {

namespace {

int g_hint_hide_pause = 2500;

class THintFilter : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ToolTip) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // A widget without text of its own is left to Qt, which passes the tooltip event on to its
    // parent.
    if (widget == nullptr || widget->toolTip().isEmpty()) return false;
    const auto* help = static_cast<QHelpEvent*>(event);
    QToolTip::showText(help->globalPos(), widget->toolTip(), widget, widget->rect(),
                       g_hint_hide_pause);
    // Consuming the event keeps the widget from showing the tooltip again with Qt's own display
    // time.
    return true;
  }
};

}  // namespace

int HintHidePause() {
  return g_hint_hide_pause;
}
void SetHintHidePause(int ms) {
  g_hint_hide_pause = ms;
}

void InstallHintFilter(QApplication& app) {
  // The application owns the filter; the QPointer turns null when it is destroyed, so a later
  // application object gets a new one.
  static QPointer<THintFilter> filter;
  if (filter != nullptr) return;
  filter = new THintFilter(&app);
  app.installEventFilter(filter);
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // The same look on every desktop.
  setStyle(QStringLiteral("Fusion"));
  // The program ends only through Exit or the title window's close box.
  setQuitOnLastWindowClosed(false);
  InstallHintFilter(*this);
}

TApplication::~TApplication() = default;

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    ShowErrorMessage(QString::fromUtf8(e.what()));
  } catch (...) {
    ShowErrorMessage(QStringLiteral("An unexpected error occurred."));
  }
  // After an exception the event counts as not handled.
  return false;
}

}  // namespace vortelle
