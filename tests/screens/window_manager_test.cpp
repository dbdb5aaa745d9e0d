// The play window on a desktop with a window manager, which the offscreen platform cannot
// show: there the window is framed only after it is first shown, and New Game's maximize
// arrives as a resize some time after New Game. Runs under with_window_manager.sh.
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "gui_main.h"

using namespace vortelle;

namespace {

int Left(TPlayLabel id) {
  return PlayForm->Labels().Get(id).Left;
}

// The gaps between the names and the scores of riders 4, 3 and 2.
QList<int> ScoreGaps() {
  return {Left(TPlayLabel::ScoreP4Lbl) - Left(TPlayLabel::Label4),
          Left(TPlayLabel::ScoreP3Lbl) - Left(TPlayLabel::Label3),
          Left(TPlayLabel::ScoreP2Lbl) - Left(TPlayLabel::Label2)};
}

bool Framed(const QWidget* w) {
  return w->frameGeometry().size() != w->geometry().size();
}

// New Game from the title window, then until the window manager has framed and maximized the
// play window and has nothing more to say.
bool NewGameOnTheDesktop() {
  MainForm->show();
  if (!QTest::qWaitForWindowExposed(MainForm)) return false;
  MainForm->NewGame1->trigger();
  if (!QTest::qWaitForWindowExposed(PlayForm)) return false;
  const QSize area = PlayForm->screen()->availableGeometry().size();
  if (!QTest::qWaitFor([&] { return Framed(PlayForm) && PlayForm->width() > area.width() - 40; }))
    return false;
  QTest::qWait(300);
  return true;
}

}  // namespace

class WindowManagerTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      QSKIP("needs an X server with a window manager (see with_window_manager.sh)");
  }
  void init() { CreateForms(); }
  void cleanup() { DestroyForms(); }

  void newGameKeepsItsLayoutThroughTheMaximize() {
    QVERIFY(NewGameOnTheDesktop());
    QCOMPARE(Left(TPlayLabel::Label4), PlayForm->width() - 135);
    QCOMPARE(ScoreGaps(), (QList<int>{75, 75, 77}));

    // Any later resize lays the window out with its own gaps.
    PlayForm->showNormal();
    QTRY_VERIFY(PlayForm->width() < PlayForm->screen()->availableGeometry().width() - 100);
    QTRY_COMPARE(Left(TPlayLabel::Label4), PlayForm->width() - 135);
    QCOMPARE(ScoreGaps(), (QList<int>{77, 77, 77}));
    PlayForm->showMaximized();
    QTRY_VERIFY(PlayForm->width() > PlayForm->screen()->availableGeometry().width() - 40);
    QTRY_COMPARE(Left(TPlayLabel::Label4), PlayForm->width() - 135);
    QCOMPARE(ScoreGaps(), (QList<int>{77, 77, 77}));
  }

  void smallestWindowIs250By250WithItsFrameFromTheFirstShow() {
    QVERIFY(NewGameOnTheDesktop());
    PlayForm->showNormal();
    QTRY_VERIFY(PlayForm->width() < PlayForm->screen()->availableGeometry().width() - 100);
    PlayForm->resize(10, 10);
    QTRY_COMPARE(PlayForm->frameGeometry().size(), QSize(250, 250));
  }
};

VORTELLE_GUI_TEST_MAIN(WindowManagerTest)
#include "window_manager_test.moc"
