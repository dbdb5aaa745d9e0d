// F11 on the play window: the whole screen for the arena and back, laid out like any other size,
// and no key for the riders.
#include <QKeyEvent>
#include <QScreen>
#include <QTest>

#include "gui_main.h"
#include "platform/message.h"
#include "screens/forms.h"
#include "screens/main.h"
#include "screens/play.h"
#include "screens/play_layout.h"
#include "screens/settings.h"

using namespace vortelle;

namespace {

void OpenGame() {
  MainForm->show();
  MainForm->NewGame1->trigger();
  QCoreApplication::processEvents();
}

// The score labels and the arena stand where a resize to the window's size puts them.
void CheckLaidOutForItsSize() {
  const TPlayLayout l = PlayLayout(PlayForm->width(), PlayForm->height(), TLayoutCause::Resize);
  QCOMPARE(PlayForm->Labels().Get(TPlayLabel::Label4).Left, l.Label4);
  QCOMPARE(PlayForm->Labels().Get(TPlayLabel::ScoreP3Lbl).Left, l.ScoreP3Lbl);
  QCOMPARE(PlayForm->Labels().Get(TPlayLabel::Label2).Left, l.Label2);
  QCOMPARE(PlayForm->Arena().ClientWidth(), PlayForm->width());
  QCOMPARE(PlayForm->Arena().ClientHeight(), PlayForm->height());
}

}  // namespace

class FullScreenTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    SetErrorSink([](const QString& m) { QFAIL(qPrintable(QStringLiteral("message: ") + m)); });
    CreateForms();
  }
  void cleanup() {
    DestroyForms();
    SetErrorSink({});
  }

  void f11TogglesTheWholeScreen() {
    OpenGame();
    QVERIFY(QTest::qWaitForWindowExposed(PlayForm));
    int told = 0;
    PlayForm->OnFullScreenChange = [&told] { ++told; };
    const QSize screen = PlayForm->screen()->geometry().size();

    QTest::keyClick(PlayForm, Qt::Key_F11);
    QVERIFY(PlayForm->FullScreen());
    QTRY_VERIFY(PlayForm->windowState().testFlag(Qt::WindowFullScreen));
    QTRY_COMPARE(PlayForm->size(), screen);
    CheckLaidOutForItsSize();
    QCOMPARE(told, 1);

    QTest::keyClick(PlayForm, Qt::Key_F11);
    QVERIFY(!PlayForm->FullScreen());
    QTRY_VERIFY(PlayForm->windowState().testFlag(Qt::WindowMaximized));
    QVERIFY(!PlayForm->windowState().testFlag(Qt::WindowFullScreen));
    QTRY_VERIFY(PlayForm->size() != screen);
    CheckLaidOutForItsSize();
    QCOMPARE(told, 2);
  }

  // A window the player had made smaller comes back at that size.
  void leavingGoesBackToANormalWindow() {
    OpenGame();
    PlayForm->showNormal();
    PlayForm->resize(600, 450);
    QTRY_COMPARE(PlayForm->size(), QSize(600, 450));
    QTest::keyClick(PlayForm, Qt::Key_F11);
    QTRY_VERIFY(PlayForm->windowState().testFlag(Qt::WindowFullScreen));
    QTest::keyClick(PlayForm, Qt::Key_F11);
    QTRY_COMPARE(PlayForm->size(), QSize(600, 450));
    QVERIFY(!PlayForm->isMaximized());
  }

  // F11 is the window's: it neither ends a pause nor reaches the board; Esc keeps its meaning.
  void theRidersKeysAreUntouched() {
    OpenGame();
    SettingsForm->hide();
    TControlBoard& board = SettingsForm->Board;
    board.PauseLbl = 'p';
    const TControlBoard before = board;
    QTest::keyClick(PlayForm, Qt::Key_F11);
    QCOMPARE(board.PauseLbl, 'p');
    QCOMPARE(board.QuitLbl, before.QuitLbl);
    QCOMPARE(board.DirectPLbl, before.DirectPLbl);
    QCOMPARE(board.BulletLbl, before.BulletLbl);
    QTest::keyClick(PlayForm, Qt::Key_Escape);
    QCOMPARE(board.QuitLbl, 'q');
    QCOMPARE(board.PauseLbl, 'o');
    QVERIFY(SettingsForm->isVisible());
    QVERIFY(PlayForm->FullScreen());
  }

  // Full screen set while the play window is away: New Game opens it over the whole screen.
  void newGameOpensFullScreenWhenItIsOn() {
    PlayForm->SetFullScreen(true);
    QVERIFY(!PlayForm->isVisible());
    OpenGame();
    QTRY_VERIFY(PlayForm->windowState().testFlag(Qt::WindowFullScreen));
    QTRY_COMPARE(PlayForm->size(), PlayForm->screen()->geometry().size());
    QVERIFY(SettingsForm->isVisible());
  }
};

VORTELLE_GUI_TEST_MAIN(FullScreenTest)
#include "full_screen_test.moc"
