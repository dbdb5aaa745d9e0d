#include <QMessageBox>
#include <exception>

#include "platform/application.h"
#include "platform/fonts.h"
#include "platform/message.h"
#include "screens/forms.h"
#include "screens/main.h"

// Start-up: the application object, the six windows in their order, the message loop.
int main(int argc, char* argv[]) {
  vortelle::TApplication app(argc, argv);
  try {
    QApplication::setApplicationName(QStringLiteral("Vortelle"));
    QApplication::setDesktopFileName(QStringLiteral("vortelle"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/vortelle.png")));

    const QStringList problems = vortelle::LoadFonts();
    if (!problems.isEmpty()) vortelle::ShowErrorMessage(problems.join(QLatin1Char('\n')));

    vortelle::CreateForms();
    vortelle::MainForm->show();
    QApplication::exec();
    vortelle::DestroyForms();
  } catch (const std::exception& e) {
    vortelle::ShowErrorMessage(QString::fromUtf8(e.what()));
  } catch (...) {
    vortelle::ShowErrorMessage(QStringLiteral("An unexpected error occurred."));
  }
  return 0;
}
