#pragma once
#include <QTemporaryDir>
#include <QTest>

#include "platform/application.h"
#include "platform/fonts.h"

// The test program's entry: our application object and fonts, then the test class. ctest runs
// it on the offscreen platform with a 1920 x 1080 screen (see CMakeLists.txt). The replays of
// the matches it plays go to a data folder of its own, removed at the end.
#define VORTELLE_GUI_TEST_MAIN(TestClass)                            \
  int main(int argc, char** argv) {                                  \
    QTemporaryDir data_home;                                         \
    qputenv("XDG_DATA_HOME", data_home.path().toUtf8());             \
    vortelle::TApplication app(argc, argv);                          \
    const QStringList problems = vortelle::LoadFonts();              \
    for (const QString& p : problems) qWarning("%s", qPrintable(p)); \
    TestClass test;                                                  \
    return QTest::qExec(&test, argc, argv);                          \
  }
