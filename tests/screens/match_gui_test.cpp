// Matches played inside Go! on the real event loop: keys are posted to the play window at the
// loop's message points and handled there, as a player's keys are.
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>

#include "engine/match.h"
#include "gui_main.h"
#include "platform/controls.h"
#include "platform/message.h"
#include "platform/spin_edit.h"
#include "screens/forms.h"
#include "screens/main.h"
#include "screens/options.h"
#include "screens/play.h"
#include "screens/settings.h"

using namespace vortelle;
using namespace vortelle::testing;

namespace {

void PostClose() {
  QMetaObject::invokeMethod(PlayForm, &QWidget::close, Qt::QueuedConnection);
}

TColor FromRgb(QRgb c) {
  return RGB(std::uint8_t(qRed(c)), std::uint8_t(qGreen(c)), std::uint8_t(qBlue(c)));
}

// Pixels where what the play window shows on the screen differs from the arena's reads.
int PixelsNotAsArena() {
  QCoreApplication::processEvents();
  const QImage shot = PlayForm->screen()
                          ->grabWindow(PlayForm->winId())
                          .toImage()
                          .convertToFormat(QImage::Format_RGB32);
  const TArena& arena = PlayForm->Arena();
  if (shot.width() != arena.ClientWidth() || shot.height() != arena.ClientHeight()) return -1;
  int wrong = 0;
  for (int y = 0; y < shot.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
    for (int x = 0; x < shot.width(); ++x) wrong += FromRgb(row[x]) != arena.Read(x, y);
  }
  return wrong;
}

}  // namespace

class MatchGuiTest : public QObject {
  Q_OBJECT

  QStringList errors_;
  int points_ = 0;     // message points seen in the match
  int last_tick_ = 0;  // the tick of the last message point
  int last_round_ = 0;
  int winner_ = -1;
  QList<const TMatch*> matches_;

  // Clicks Go! and plays the match to its end; script runs at every message point.
  void Play(const std::function<void(const TMessagePoint&)>& script) {
    PlayMatch([&](const TMessagePoint& p) {
      ++points_;
      if (p.Match != nullptr) {
        if (!matches_.contains(p.Match)) matches_ << p.Match;
        last_tick_ = p.Match->Tick();
        last_round_ = p.Match->RoundIndex();
        winner_ = p.Match->Winner();
      }
      script(p);
    });
  }

 private slots:
  void init() {
    errors_.clear();
    points_ = last_tick_ = last_round_ = 0;
    winner_ = -1;
    matches_.clear();
    SetErrorSink([this](const QString& m) { errors_ << m; });
    QVERIFY(OpenQuickMatchWindows());
  }
  void cleanup() {
    DestroyForms();
    SetErrorSink({});
  }

  void oneRoundPlayedToItsOutcome() {
    // Rider 2 (keypad) turns back into its own trail in its fourth tick: rider 1 wins.
    Play([](const TMessagePoint& p) {
      if (AtTickEnd(p, 3)) PostKey(Qt::Key_5, Qt::KeypadModifier);
    });
    QVERIFY(errors_.isEmpty());
    QCOMPARE(matches_.size(), 1);
    QCOMPARE(last_tick_, 4);
    QCOMPARE(winner_, 1);
    const TPlayLabels& labels = PlayForm->Labels();
    QVERIFY(labels.Visible(TPlayLabel::GameOverLbl));
    QCOMPARE(labels.Get(TPlayLabel::GameOverLbl).Left, PlayForm->frameGeometry().width() / 2 - 57);
    QCOMPARE(labels.Caption(TPlayLabel::ScoreP1Lbl), std::string("10"));
    QCOMPARE(labels.Caption(TPlayLabel::ScoreP2Lbl), std::string("0"));
    QVERIFY(labels.Visible(TPlayLabel::Label2));
    // The match is over: the Settings window is back, over the play window.
    QVERIFY(SettingsForm->isVisible());
    QVERIFY(PlayForm->isVisible());
    // What the window shows at the end is the arena, "Game Over!" included.
    QCOMPARE(PixelsNotAsArena(), 0);
  }

  void topRowDigitsDoNotSteer() {
    // The same key from the top row: rider 2 flies on and the round runs past tick 4.
    Play([](const TMessagePoint& p) {
      if (AtTickEnd(p, 3)) PostKey(Qt::Key_5);
      if (AtTickEnd(p, 20)) PostClose();
    });
    QCOMPARE(last_tick_, 20);
  }

  void windowShowsTheArenaDuringAMatch() {
    QList<int> wrong;
    Play([&](const TMessagePoint& p) {
      if (p.Match == nullptr) return;
      // The banner, then trails that turn, then scores going up.
      if (p.Match->Tick() == 0 || AtTickEnd(p, 30) || AtTickEnd(p, 120))
        wrong << PixelsNotAsArena();
      if (AtTickEnd(p, 10)) PostKey(Qt::Key_L);
      if (AtTickEnd(p, 60)) PostKey(Qt::Key_Left);  // rider 3 does not play: nothing changes
      if (AtTickEnd(p, 120)) PostClose();
    });
    QCOMPARE(wrong, (QList<int>{0, 0, 0, 0}));
  }

  void escapeMidMatch() {
    Play([](const TMessagePoint& p) {
      if (AtTickEnd(p, 10)) PostKey(Qt::Key_Escape);
    });
    // Taken at the next tick's quit check: no "Game Over!", Settings shown by the key.
    QCOMPARE(last_tick_, 10);
    QCOMPARE(SettingsForm->Board.QuitLbl, 'e');
    QVERIFY(SettingsForm->isVisible());
    QVERIFY(!PlayForm->Labels().Visible(TPlayLabel::GameOverLbl));
    QVERIFY(SettingsForm->GoBtn->isEnabled());
  }

  void pauseAndResume() {
    int paused_points = 0;
    bool label_shown = false;
    Play([&](const TMessagePoint& p) {
      if (AtTickEnd(p, 5)) PostKey(Qt::Key_P);
      if (p.Paused) {
        if (paused_points++ == 0) {
          label_shown = PlayForm->Labels().Visible(TPlayLabel::PauseLbl);
          // The resuming key comes a little later; the pause waits for it without spinning.
          QTimer::singleShot(30, [] { PostKey(Qt::Key_J); });
        }
      }
      if (AtTickEnd(p, 12)) PostKey(Qt::Key_5, Qt::KeypadModifier);
    });
    QVERIFY(label_shown);
    QVERIFY(paused_points >= 1 && paused_points < 50);
    QCOMPARE(SettingsForm->Board.PauseLbl, 'o');
    QCOMPARE(SettingsForm->Board.DirectPLbl[0], 'j');  // the key that resumed also steered
    QVERIFY(!PlayForm->Labels().Visible(TPlayLabel::PauseLbl));
    QCOMPARE(winner_, 1);
  }

  void closingThePlayWindow_data() {
    QTest::addColumn<bool>("paused");
    QTest::newRow("mid-match") << false;
    QTest::newRow("during a pause") << true;
  }
  void closingThePlayWindow() {
    QFETCH(bool, paused);
    Play([&](const TMessagePoint& p) {
      if (AtTickEnd(p, 5)) {
        if (paused)
          PostKey(Qt::Key_P);
        else
          PostClose();
      }
      if (p.Paused) PostClose();
    });
    // The match ends silently at the end of the tick it was closed in.
    QCOMPARE(last_tick_, paused ? 6 : 5);
    QVERIFY(MainForm->isVisible());
    QVERIFY(!PlayForm->isVisible());
    QVERIFY(!SettingsForm->isVisible());
    QVERIFY(!OptionForm->isVisible());
    QVERIFY(SettingsForm->GoBtn->isEnabled());
    QVERIFY(!PlayForm->Labels().Visible(TPlayLabel::GameOverLbl));
    QCOMPARE(SettingsForm->Board.PauseLbl, paused ? 'o' : 'z');
  }

  void goIgnoredWhileAMatchRuns() {
    int set_up_points = 0;
    bool settings_shown_at_click = false;
    Play([&](const TMessagePoint& p) {
      if (p.Match == nullptr || p.Match->Tick() != 0) return;
      if (++set_up_points == 1) PostKey(Qt::Key_Escape);  // at the banner
      if (set_up_points == 2) {                           // after the round-start reset
        settings_shown_at_click = SettingsForm->isVisible();
        QTest::mouseClick(SettingsForm->GoBtn, Qt::LeftButton);
      }
    });
    QVERIFY(settings_shown_at_click);
    QCOMPARE(matches_.size(), 1);
    QCOMPARE(last_tick_, 0);  // the quit was taken in the first tick
    QCOMPARE(SettingsForm->Board.QuitLbl, 'e');
    QVERIFY(SettingsForm->isVisible());
    QVERIFY(!SettingsForm->MatchRunning());
  }

  void customMapThatCannotBeLoaded() {
    OptionForm->RdioBtn2->click();
    OptionForm->MapEdit->SetText(QStringLiteral("/nonexistent/arena.bmp"));
    Play([](const TMessagePoint&) {});
    QCOMPARE(errors_.size(), 1);
    QVERIFY(errors_[0].contains(QStringLiteral("/nonexistent/arena.bmp")));
    QVERIFY(!SettingsForm->isVisible());  // stays hidden; Esc brings it back
    QVERIFY(!SettingsForm->MatchRunning());
    QTest::keyClick(PlayForm, Qt::Key_Escape);
    QVERIFY(SettingsForm->isVisible());
  }

  void typedValuesAreReadAtGo() {
    SettingsForm->SpeedEdit->setFocus();
    auto* edit = SettingsForm->SpeedEdit->findChild<QLineEdit*>();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("5000"));
    int speed = 0;
    Play([&](const TMessagePoint& p) {
      if (p.Match != nullptr) speed = p.Match->Settings().Speed;
      PostClose();
    });
    QCOMPARE(speed, 999);
    QCOMPARE(SettingsForm->SpeedEdit->text(), QStringLiteral("999"));
  }
};

VORTELLE_GUI_TEST_MAIN(MatchGuiTest)
#include "match_gui_test.moc"
