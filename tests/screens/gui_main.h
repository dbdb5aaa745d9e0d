#pragma once
#include <QTest>

#include "platform/application.h"
#include "platform/fonts.h"

// The test program's entry: our application object and fonts, then the test class. ctest runs
// it on the offscreen platform with a 1920 x 1080 screen (see CMakeLists.txt).
#define VORTELLE_GUI_TEST_MAIN(TestClass)                            \
  int main(int argc, char** argv) {                                  \
    vortelle::TApplication app(argc, argv);                          \
    const QStringList problems = vortelle::LoadFonts();              \
    for (const QString& p : problems) qWarning("%s", qPrintable(p)); \
    TestClass test;                                                  \
    return QTest::qExec(&test, argc, argv);                          \
  }
