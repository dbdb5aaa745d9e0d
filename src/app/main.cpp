#include "maps/place_map.h"
#include "platform/application.h"
#include "platform/fonts.h"
#include "platform/message.h"
#include "screens/forms.h"
#include "screens/main.h"

// Start-up: the application object, the six windows in their order, the message loop.
int main(int argc, char* argv[]) {
  vortelle::TApplication app(argc, argv);
  return vortelle::RunProgram([] {
    QApplication::setApplicationName(QStringLiteral("Vortelle"));
    QApplication::setDesktopFileName(QStringLiteral("vortelle"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/vortelle.png")));
    vortelle::LimitMapDecoding();

    const QStringList problems = vortelle::LoadFonts();
    if (!problems.isEmpty()) vortelle::ShowErrorMessage(problems.join(QLatin1Char('\n')));

    vortelle::CreateForms();
    vortelle::MainForm->show();
    QApplication::exec();
    vortelle::DestroyForms();
  });
}
