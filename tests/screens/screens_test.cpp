// The six windows: start-up, the ways between them, their enabling rules and the play
// window's layout and key handler.
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "gui_main.h"
#include "maps/stored_pictures.h"
#include "platform/application.h"
#include "platform/controls.h"
#include "platform/message.h"
#include "platform/spin_edit.h"
#include "screens/about.h"
#include "screens/forms.h"
#include "screens/key.h"
#include "screens/main.h"
#include "screens/options.h"
#include "screens/play.h"
#include "screens/play_layout.h"
#include "screens/settings.h"

using namespace vortelle;

// The test table in layoutNumbers keeps its cells by meta type, so addColumn and QFETCH need
// TLayoutCause declared. The macro specialises a global template and so stands outside the
// namespaces, with the type's name in full.
Q_DECLARE_METATYPE(vortelle::TLayoutCause)

namespace {

// Reaches the state that Shown() reports as "01100" through the menu action itself. The forms must
// already exist, so this only works after init() has run. The events that New Game posted are
// handled before the caller goes on.
void OpenGame() {
  MainForm->show();
  MainForm->NewGame1->trigger();
  QCoreApplication::processEvents();
}

// The visibility of the title, play, Settings, Options and Key List windows.
QString Shown() {
  // One digit for each window, 1 for visible. "01110" means that play, Settings and Options are up
  // while the title and the Key List are hidden. The About window is not part of the string.
  QString s;
  for (QWidget* w : {static_cast<QWidget*>(MainForm), static_cast<QWidget*>(PlayForm),
                     static_cast<QWidget*>(SettingsForm), static_cast<QWidget*>(OptionForm),
                     static_cast<QWidget*>(KeyForm)})
    s += w->isVisible() ? QLatin1Char('1') : QLatin1Char('0');
  return s;  // title, play, settings, options, key list
}

// Chooses entry index of a combo box from the keyboard, as a user would.
void Choose(TComboBox* box, int index) {
  box->setFocus();
  // One key press moves one entry, and a box with nothing chosen stands at -1, so reaching entry 1
  // from there takes two presses of Down. The loop ends only on reaching index, which must
  // therefore be an entry the box has.
  while (box->ItemIndex() != index)
    QTest::keyClick(box, box->ItemIndex() < index ? Qt::Key_Down : Qt::Key_Up);
}

// Replaces the text the way a user does, one key at a time, so the box's change handling also sees
// the steps between. Typing "ON" over "Off" passes through the empty text and "O".
void TypeInto(TComboBox* box, const QString& text) {
  box->lineEdit()->selectAll();
  QTest::keyClick(box->lineEdit(), Qt::Key_Backspace);
  QTest::keyClicks(box->lineEdit(), text);
}

}  // namespace

// Each test drives the global forms with simulated clicks and keys, then reads the result from the
// widgets, from ReadMatchSettings() or from the control board. Qt Test calls init() and cleanup()
// around every test and every data row, so no test sees another's windows. Messages that would go
// to the user are gathered in errors_ for the tests that look at them.
class ScreensTest : public QObject {
  Q_OBJECT

  QStringList errors_;

 private slots:
  void init() {
    errors_.clear();
    // The sink is in place before the forms are made, so a message raised during their creation is
    // caught as well.
    SetErrorSink([this](const QString& m) { errors_ << m; });
    // This setting is not held by a form, so new forms alone would not put it back.
    // aboutTwiceAndTheFlag() needs 2500 as its starting value and reads 7500 while the About
    // window is open.
    SetHintHidePause(2500);
    CreateForms();
    // Has to follow CreateForms(), since the host belongs to the Settings form.
    SettingsForm->Host().SetSleepScale(0.0);
  }
  void cleanup() {
    // The forms go first, while the sink still points at this object, so anything they report on
    // the way out is caught too.
    DestroyForms();
    SetErrorSink({});
  }

  void startUp() {
    // Six windows, all hidden until the message loop shows the title window.
    for (QWidget* w : {static_cast<QWidget*>(MainForm), static_cast<QWidget*>(PlayForm),
                       static_cast<QWidget*>(SettingsForm), static_cast<QWidget*>(OptionForm),
                       static_cast<QWidget*>(AboutForm), static_cast<QWidget*>(KeyForm)})
      QVERIFY(w != nullptr && !w->isVisible());
    MainForm->show();
    // The central widget gets its final size from the window's layout, which is settled once the
    // window is exposed. The main window's own size could also count a menu bar, so it is not the
    // one compared.
    QVERIFY(QTest::qWaitForWindowExposed(MainForm));
    QCOMPARE(MainForm->centralWidget()->size(), QSize(481, 336));
    MainForm->hide();
    QCOMPARE(PlayForm->size(), QSize(569, 391));
    QCOMPARE(SettingsForm->size(), QSize(146, 189));
    QCOMPARE(OptionForm->size(), QSize(480, 365));
    QCOMPARE(KeyForm->size(), QSize(425, 222));
    QCOMPARE(AboutForm->size(), QSize(593, 460));
    for (QWidget* w : {static_cast<QWidget*>(SettingsForm), static_cast<QWidget*>(OptionForm),
                       static_cast<QWidget*>(KeyForm)})
      QVERIFY(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!AboutForm->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    // The settings a first match would read.
    const TMatchSettings s = SettingsForm->ReadMatchSettings();
    QCOMPARE(s.Players, 2);
    QCOMPARE(s.Rounds, 10);
    QCOMPARE(s.Speed, 60);
    QCOMPARE(s.SpeedRatio, 500);
    // An index of -1 means that no entry has been chosen. Text and index are independent: the
    // strength reads "Weak" without a choice made here, and each difficulty below reads "Select"
    // at index -1.
    QCOMPARE(s.BulletsIndex, -1);
    QCOMPARE(s.StrengthText, std::string("Weak"));
    QCOMPARE(s.MapChoice, -1);
    QCOMPARE(s.PremadeMap, std::string("Blank"));
    for (std::size_t r = 0; r < 4; ++r) {
      QCOMPARE(s.KindText[r], std::string("Human"));
      QCOMPARE(s.DifficultyText[r], std::string("Select"));
      QCOMPARE(s.DifficultyIndex[r], -1);
      // A Human rider has no difficulty to set. The enabled state and the silver colour are
      // separate properties, so both are checked.
      QVERIFY(!OptionForm->DifficultCBox[r]->isEnabled());
      QCOMPARE(OptionForm->DifficultCBox[r]->Color(), clSilver);
    }
    QVERIFY(!OptionForm->BStrengthCBox->isEnabled());
    QCOMPARE(OptionForm->BStrengthCBox->Color(), clSilver);
    QVERIFY(!OptionForm->MapEdit->isEnabled());
    QVERIFY(!OptionForm->LoadBtn->isEnabled());
    QVERIFY(SettingsForm->GoBtn->isEnabled());
  }

  void newGameByCtrlN() {
    MainForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(MainForm));
    QCOMPARE(MainForm->NewGame1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
    QTest::keySequence(MainForm, QKeySequence(Qt::CTRL | Qt::Key_N));
    QCOMPARE(Shown(), QStringLiteral("01100"));
    QVERIFY(PlayForm->windowState().testFlag(Qt::WindowMaximized));
    // The Settings window floats over the play window and has the keyboard.
    QVERIFY(QTest::qWaitForWindowActive(SettingsForm));
    // This means something only after the wait above. Activation arrives from the window system
    // some time after the windows are shown, and an earlier look could find neither of them active
    // and pass for nothing.
    QVERIFY(!PlayForm->isActiveWindow());
  }

  void layoutNumbers_data() {
    QTest::addColumn<int>("w");
    QTest::addColumn<TLayoutCause>("cause");
    QTest::addColumn<QList<int>>("expected");  // Label4, ScoreP4, Label3, ScoreP3, Label2, ScoreP2
    // Label4 lies 135 from the right edge, 800 - 135 = 665, and each score begins 77 after its
    // label: 665 + 77 = 742, 444 + 77 = 521 and 240 + 77 = 317.
    QTest::newRow("800 resize") << 800 << TLayoutCause::Resize
                                << QList<int>{665, 742, 444, 521, 240, 317};
    // The labels stand where a resize puts them, but ScoreP4 and ScoreP3 come only 75 after
    // theirs, at 740 and 519. ScoreP2 keeps its distance of 77.
    QTest::newRow("800 new game") << 800 << TLayoutCause::NewGame
                                  << QList<int>{665, 740, 444, 519, 240, 317};
    QTest::newRow("1020 resize") << 1020 << TLayoutCause::Resize
                                 << QList<int>{885, 962, 590, 667, 322, 399};
    // Nothing is clamped in a narrow window. ScoreP3 at 154 lies to the right of Label4 at 115,
    // and ScoreP2 at 110 to the right of Label3 at 77.
    QTest::newRow("small, overlapping")
        << 250 << TLayoutCause::Resize << QList<int>{115, 192, 77, 154, 33, 110};
  }
  void layoutNumbers() {
    QFETCH(int, w);
    QFETCH(TLayoutCause, cause);
    QFETCH(QList<int>, expected);
    const TPlayLayout l = PlayLayout(w, 600, cause);
    // The added parentheses keep the preprocessor from taking the commas inside the braces for
    // further macro arguments.
    QCOMPARE((QList<int>{l.Label4, l.ScoreP4Lbl, l.Label3, l.ScoreP3Lbl, l.Label2, l.ScoreP2Lbl}),
             expected);
    // The image depends on the size alone, not on the cause: 11 narrower than the window and 30
    // lower, so 800 by 600 gives 789 by 570.
    QCOMPARE((QList<int>{l.ImageLeft, l.ImageTop, l.ImageWidth, l.ImageHeight}),
             (QList<int>{5, 26, w - 11, 570}));
  }

  void layoutAtNewGameAndResize() {
    MainForm->show();
    // The handler is called directly and no events are processed afterwards. Otherwise the resize
    // of the maximized window could arrive first and replace the new-game positions that are
    // checked next.
    MainForm->NewGame1Click();
    TPlayLabels& labels = PlayForm->Labels();
    auto left = [&](TPlayLabel id) { return labels.Get(id).Left; };
    const int w = PlayForm->width();
    // Right after New Game, before the window system's resize of the maximized window arrives.
    QCOMPARE(left(TPlayLabel::Label4), w - 135);
    // The distance of 75 is the mark of the new-game layout. After the resize below, the same two
    // scores stand 77 from their labels.
    QCOMPARE(left(TPlayLabel::ScoreP4Lbl) - left(TPlayLabel::Label4), 75);
    QCOMPARE(left(TPlayLabel::ScoreP3Lbl) - left(TPlayLabel::Label3), 75);
    QCOMPARE(left(TPlayLabel::ScoreP2Lbl) - left(TPlayLabel::Label2), 77);

    PlayForm->showNormal();
    PlayForm->resize(800, 500);
    // A resize may take effect only after a turn of the event loop, so this polls until the width
    // is there. The fixed numbers that follow hold for a width of 800 only.
    QTRY_COMPARE(PlayForm->width(), 800);
    QCOMPARE(left(TPlayLabel::Label4), 665);
    QCOMPARE(left(TPlayLabel::ScoreP4Lbl), 742);
    QCOMPARE(left(TPlayLabel::ScoreP3Lbl), 521);
    QCOMPARE(left(TPlayLabel::Label2), 240);
    QCOMPARE(left(TPlayLabel::Label1), 5);
    QCOMPARE(left(TPlayLabel::ScoreP1Lbl), 82);
    // The arena follows the client area; its map rectangle is the laid-out image.
    QCOMPARE(PlayForm->Arena().ClientWidth(), 800);
    // The map rectangle follows the rule from layoutNumbers(): 800 - 11 = 789 wide and 500 - 30 =
    // 470 high.
    QCOMPARE(PlayForm->Arena().MapRectWidth(), 789);
    QCOMPARE(PlayForm->Arena().MapRectHeight(), 470);
  }

  void returnArrowAndClosingThePlayWindow_data() {
    QTest::addColumn<bool>("close_play");
    QTest::newRow("return arrow") << false;
    QTest::newRow("play window closed") << true;
  }
  // Both ways out of a game have to end in the same state, with just the title window up, even
  // when Options is open at that moment.
  void returnArrowAndClosingThePlayWindow() {
    QFETCH(bool, close_play);
    OpenGame();
    QTest::mouseClick(SettingsForm->OptionBtn, Qt::LeftButton);
    QCOMPARE(Shown(), QStringLiteral("01110"));
    QVERIFY(!SettingsForm->GoBtn->isEnabled());
    if (close_play)
      PlayForm->close();
    else
      QTest::mouseClick(SettingsForm->BitBtn1, Qt::LeftButton);
    QCOMPARE(Shown(), QStringLiteral("10000"));
    // The Settings form is hidden, not destroyed, so a Go! button left disabled here would still
    // be disabled in the next game.
    QVERIFY(SettingsForm->GoBtn->isEnabled());
  }

  void keyListAndBack() {
    OpenGame();
    QTest::mouseClick(SettingsForm->OptionBtn, Qt::LeftButton);
    QTest::mouseClick(OptionForm->KeyListBtn, Qt::LeftButton);
    QCOMPARE(Shown(), QStringLiteral("01101"));
    // Go! stays off for the whole detour through Options and the Key List. It comes back only when
    // Options is left for the game, not on the step from the Key List back to Options.
    QVERIFY(!SettingsForm->GoBtn->isEnabled());
    QTest::mouseClick(KeyForm->BackBtn, Qt::LeftButton);
    QCOMPARE(Shown(), QStringLiteral("01110"));
    QVERIFY(!SettingsForm->GoBtn->isEnabled());
    QTest::mouseClick(OptionForm->BitBtn1, Qt::LeftButton);
    QCOMPARE(Shown(), QStringLiteral("01100"));
    QVERIFY(SettingsForm->GoBtn->isEnabled());

    // The Options window closing does what Done does.
    QTest::mouseClick(SettingsForm->OptionBtn, Qt::LeftButton);
    OptionForm->close();
    QCOMPARE(Shown(), QStringLiteral("01100"));
    QVERIFY(SettingsForm->GoBtn->isEnabled());

    // Returning to the title window leaves the Key List up.
    QTest::mouseClick(SettingsForm->OptionBtn, Qt::LeftButton);
    QTest::mouseClick(OptionForm->KeyListBtn, Qt::LeftButton);
    QTest::mouseClick(SettingsForm->BitBtn1, Qt::LeftButton);
    QCOMPARE(Shown(), QStringLiteral("10001"));
  }

  void bulletsBoxEnablesStrength() {
    OptionForm->show();
    // True only when all three signs agree, so its negation already holds when a single one is
    // off. That is why the silver colour gets a check of its own below.
    auto strength_on = [] {
      return OptionForm->BStrengthCBox->isEnabled() && OptionForm->Label2->isEnabled() &&
             OptionForm->BStrengthCBox->Color() == clWindow;
    };
    // Entry 0 is Off and entry 1 is On.
    Choose(OptionForm->BulletsCBox, 1);
    QVERIFY(strength_on());
    QVERIFY(OptionForm->BulletsOn());
    Choose(OptionForm->BulletsCBox, 0);
    QVERIFY(!strength_on());
    QCOMPARE(OptionForm->BStrengthCBox->Color(), clSilver);
    // Typed text: the comparison ignores case, but only the chosen entry turns bullets on.
    TypeInto(OptionForm->BulletsCBox, QStringLiteral("ON"));
    QVERIFY(strength_on());
    QVERIFY(!OptionForm->BulletsOn());
    // A text that is neither On nor Off does not switch the strength box off. It was enabled by
    // "ON" and is still enabled after the field has been emptied and refilled.
    TypeInto(OptionForm->BulletsCBox, QStringLiteral("maybe"));
    QVERIFY(strength_on());
    TypeInto(OptionForm->BulletsCBox, QStringLiteral("oFf"));
    QVERIFY(!strength_on());
  }

  // Only a choice from the list selects an entry: a typed text that names one, however the
  // field then loses the focus, leaves the box with no entry chosen.
  void typedTextNeverChoosesAnEntry_data() {
    QTest::addColumn<QString>("box");    // "Bullets" or "Difficulty" (rider 1's)
    QTest::addColumn<QString>("typed");  // empty: the entry chosen with the Down key instead
    QTest::addColumn<QString>("leave");  // "Tab", "Done" or "click" (on another control)
    QTest::addColumn<int>("index");      // the ItemIndex that Go! reads
    QTest::addColumn<QString>("text");   // the text that Go! reads
    QTest::newRow("On, Tab") << "Bullets"
                             << "On"
                             << "Tab" << -1 << "On";
    QTest::newRow("on, Done") << "Bullets"
                              << "on"
                              << "Done" << -1 << "on";
    QTest::newRow("On, a click elsewhere") << "Bullets"
                                           << "On"
                                           << "click" << -1 << "On";
    QTest::newRow("Hard, Tab") << "Difficulty"
                               << "Hard"
                               << "Tab" << -1 << "Hard";
    QTest::newRow("Hard, Done") << "Difficulty"
                                << "Hard"
                                << "Done" << -1 << "Hard";
    QTest::newRow("medium, a click elsewhere") << "Difficulty"
                                               << "medium"
                                               << "click" << -1 << "medium";
    // The counterpart to the typed rows: an entry picked with the keys must survive the loss of
    // focus. Down from an empty choice lands on entry 0, which is "Off" here and "Easy" in the
    // next row.
    QTest::newRow("chosen with the keys, Tab") << "Bullets"
                                               << ""
                                               << "Tab" << 0 << "Off";
    QTest::newRow("chosen with the keys, Done") << "Difficulty"
                                                << ""
                                                << "Done" << 0 << "Easy";
  }
  void typedTextNeverChoosesAnEntry() {
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, leave);
    QFETCH(int, index);
    QFETCH(QString, text);
    OpenGame();
    QTest::mouseClick(SettingsForm->OptionBtn, Qt::LeftButton);
    // A widget has the keyboard focus only in the active window, so the focus checks below depend
    // on this wait.
    QVERIFY(QTest::qWaitForWindowActive(OptionForm));
    const bool bullets = box == "Bullets";
    // Rider 1 starts as Human with the difficulty box disabled. The double click turns the kind to
    // Computer, which enables the box so that it can take the focus.
    if (!bullets) QTest::mouseDClick(OptionForm->PlayerCBox[0]->lineEdit(), Qt::LeftButton);
    TComboBox* field = bullets ? OptionForm->BulletsCBox : OptionForm->DifficultCBox[0];
    QVERIFY(field->isEnabled());
    field->setFocus();
    QVERIFY(field->lineEdit()->hasFocus());
    if (typed.isEmpty())
      QTest::keyClick(field, Qt::Key_Down);
    else
      TypeInto(field, typed);

    // Leaving the field is the critical moment, because an editable combo box finishes its editing
    // then and could take a matching text for a choice. Each way out moves the focus differently,
    // so each has its rows.
    if (leave == "Tab")
      QTest::keyClick(field->lineEdit(), Qt::Key_Tab);
    else if (leave == "click")
      QTest::mouseClick(OptionForm->RdioBtn1, Qt::LeftButton);
    else
      QTest::mouseClick(OptionForm->BitBtn1, Qt::LeftButton);
    // Had the focus stayed in the field, the editing would not have ended and the checks below
    // would prove nothing.
    QVERIFY(!field->lineEdit()->hasFocus());

    const TMatchSettings s = SettingsForm->ReadMatchSettings();
    QCOMPARE(bullets ? s.BulletsIndex : s.DifficultyIndex[0], index);
    QCOMPARE(field->Text(), text);
    if (!bullets) QCOMPARE(s.DifficultyText[0], text.toStdString());
    // False in every row of the table: the Bullets rows expect index -1 or 0, and only entry 1
    // turns bullets on.
    QCOMPARE(OptionForm->BulletsOn(), bullets && index == 1);
  }

  void optionsComesForwardWhenAlreadyOpen() {
    OpenGame();
    QTest::mouseClick(SettingsForm->OptionBtn, Qt::LeftButton);
    QVERIFY(QTest::qWaitForWindowActive(OptionForm));
    // The player goes back to the Settings window; Options stays open behind it.
    SettingsForm->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(SettingsForm));
    QVERIFY(OptionForm->isVisible());
    // Options is visible already, so its visibility cannot show whether this click did anything.
    // What counts is that it becomes the active window again.
    QTest::mouseClick(SettingsForm->OptionBtn, Qt::LeftButton);
    QVERIFY(QTest::qWaitForWindowActive(OptionForm));
    QVERIFY(!SettingsForm->GoBtn->isEnabled());
  }

  void riderKindBoxes() {
    OptionForm->show();
    for (std::size_t r = 0; r < 4; ++r) {
      TComboBox* kind = OptionForm->PlayerCBox[r];
      TComboBox* difficulty = OptionForm->DifficultCBox[r];
      // As with the strength box, the negation holds as soon as one of the three signs is off, so
      // the silver colour is compared separately.
      auto enabled = [&] {
        return difficulty->isEnabled() && OptionForm->DifficultyLbl[r]->isEnabled() &&
               difficulty->Color() == clWindow;
      };
      QTest::mouseDClick(kind->lineEdit(), Qt::LeftButton);
      QCOMPARE(kind->Text(), QStringLiteral("Computer"));
      QVERIFY(enabled());
      QTest::mouseDClick(kind->lineEdit(), Qt::LeftButton);
      QCOMPARE(kind->Text(), QStringLiteral("Human"));
      QVERIFY(!enabled());
      QCOMPARE(difficulty->Color(), clSilver);
      // Any text that does not read "human" toggles to "Human".
      TypeInto(kind, QStringLiteral("cOmPuTeR"));
      QVERIFY(enabled());
      // Only a text that reads "computer", in any case, enables the difficulty. An unknown kind
      // disables it, unlike an unknown text in the bullets box, which leaves the strength enabled.
      TypeInto(kind, QStringLiteral("robot"));
      QVERIFY(!enabled());
      QTest::mouseDClick(kind->lineEdit(), Qt::LeftButton);
      QCOMPARE(kind->Text(), QStringLiteral("Human"));
      // The other riders' rows are untouched.
      for (std::size_t o = 0; o < 4; ++o)
        if (o != r) QVERIFY(!OptionForm->DifficultCBox[o]->isEnabled());
    }
  }

  // The fourth entry, Expert, chosen from the keyboard like the others, reaches the match as
  // its text and as steering index 3; the other entries keep their places.
  void difficultyBoxesOfferExpert() {
    OptionForm->show();
    for (std::size_t r = 0; r < 4; ++r) {
      TComboBox* box = OptionForm->DifficultCBox[r];
      QStringList items;
      // The order matters as much as the names, because the position of the chosen entry is what
      // the match settings carry as the index.
      for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
      QCOMPARE(items, (QStringList{QStringLiteral("Easy"), QStringLiteral("Medium"),
                                   QStringLiteral("Hard"), QStringLiteral("Expert")}));
      QTest::mouseDClick(OptionForm->PlayerCBox[r]->lineEdit(), Qt::LeftButton);
      QVERIFY(box->isEnabled());
      Choose(box, 3);
      QCOMPARE(box->Text(), QStringLiteral("Expert"));
      Choose(box, 2);
      QCOMPARE(box->Text(), QStringLiteral("Hard"));
      // Riders 0 and 2 go back to Expert while 1 and 3 stay at Hard. With neighbours that differ,
      // a setting read from the wrong rider's box would show up below as something other than 3,
      // 2, 3, 2.
      if (r % 2 == 0) Choose(box, 3);
    }
    const TMatchSettings s = SettingsForm->ReadMatchSettings();
    QCOMPARE(s.DifficultyText,
             (std::array<std::string, 4>{"Expert", "Hard", "Expert", "Hard"}));
    QCOMPARE(s.DifficultyIndex, (std::array<int, 4>{3, 2, 3, 2}));
    QCOMPARE(s.SteerLevel(0), 3);
    QCOMPARE(s.FireLevel(1), 2);
  }

  void mapChoice() {
    OptionForm->show();
    std::optional<QString> answer = QStringLiteral("/maps/arena.bmp");
    // Stands in for the real file dialog. It reads answer by reference at each call, so clearing
    // answer later makes the next click on Load behave as a cancelled dialog.
    OptionForm->OpenPicDialog = [&](QWidget*) { return answer; };

    QTest::mouseClick(OptionForm->RdioBtn2, Qt::LeftButton);
    QVERIFY(!OptionForm->ComboBox1->isEnabled());
    QCOMPARE(OptionForm->ComboBox1->Color(), clSilver);
    QVERIFY(OptionForm->MapEdit->isEnabled());
    QCOMPARE(OptionForm->MapEdit->Color(), clWindow);
    QTest::mouseClick(OptionForm->LoadBtn, Qt::LeftButton);
    QCOMPARE(OptionForm->MapEdit->Text(), QStringLiteral("/maps/arena.bmp"));
    answer.reset();  // cancelled: the text stays
    QTest::mouseClick(OptionForm->LoadBtn, Qt::LeftButton);
    QCOMPARE(OptionForm->MapEdit->Text(), QStringLiteral("/maps/arena.bmp"));
    TMatchSettings s = SettingsForm->ReadMatchSettings();
    QCOMPARE(s.MapChoice, kCustomMapChoice);
    QCOMPARE(s.CustomMapFile, std::string("/maps/arena.bmp"));

    QTest::mouseClick(OptionForm->RdioBtn1, Qt::LeftButton);
    QVERIFY(OptionForm->ComboBox1->isEnabled());
    QVERIFY(!OptionForm->MapEdit->isEnabled());
    QVERIFY(!OptionForm->LoadBtn->isEnabled());
    // The box keeps its text after the switch to the premade maps, but the settings must not pass
    // it on: CustomMapFile is checked to be empty below.
    QCOMPARE(OptionForm->MapEdit->Text(), QStringLiteral("/maps/arena.bmp"));
    Choose(OptionForm->ComboBox1, 1);
    s = SettingsForm->ReadMatchSettings();
    QCOMPARE(s.MapChoice, 1);
    QCOMPARE(s.PremadeMap, std::string("Border"));
    QVERIFY(s.CustomMapFile.empty());
  }

  void loadDialogOffersBitmapsThenPictures() {
    OptionForm->show();
    QTest::mouseClick(OptionForm->RdioBtn2, Qt::LeftButton);
    QStringList filters;
    QString selected;
    // The click on Load does not return until the dialog closes, so the inspection is queued
    // beforehand and runs in the dialog's own event loop. Without the reject() at its end the test
    // would hang in that click.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      QVERIFY(dialog != nullptr);
      filters = dialog->nameFilters();
      selected = dialog->selectedNameFilter();
      dialog->reject();
    });
    QTest::mouseClick(OptionForm->LoadBtn, Qt::LeftButton);
    QCOMPARE(filters, (QStringList{QStringLiteral("Bitmaps (*.bmp)"),
                                   QStringLiteral("Pictures (*.bmp *.png *.jpg *.jpeg *.gif)")}));
    QCOMPARE(selected, filters.value(0));
    QVERIFY(OptionForm->MapEdit->Text().isEmpty());  // cancelled
  }

  void aboutTwiceAndTheFlag() {
    MainForm->show();
    // A QPointer becomes null when its object is deleted, which is how the test can tell a
    // replaced window from one that was merely hidden.
    const QPointer<TAboutForm> at_start = AboutForm;
    QList<QPointer<TAboutForm>> shown;
    QList<int> hint_times;
    auto on_modal = [&](bool click_flag) {
      // The About window is modal and blocks the menu action, so this too is queued before the
      // window opens. click_flag is copied because on_modal() has returned by the time the timer
      // fires; the lists live in the test and can be captured by reference.
      QTimer::singleShot(0, [&, click_flag] {
        auto* about = qobject_cast<TAboutForm*>(QApplication::activeModalWidget());
        QVERIFY(about != nullptr);
        shown << about;
        hint_times << HintHidePause();
        if (click_flag)
          for (int i = 0; i < 3; ++i) QTest::mouseClick(about->Image4, Qt::LeftButton);
        QVERIFY(about->isVisible());  // the flag leaves it open
        if (click_flag)
          QTest::mouseClick(about->Button1, Qt::LeftButton);  // OK
        else
          about->close();  // the close box
      });
    };
    QCOMPARE(HintHidePause(), 2500);
    on_modal(true);
    MainForm->About1->trigger();
    on_modal(false);
    MainForm->About1->trigger();

    QCOMPARE(shown.size(), 2);
    // A new window each time; the earlier ones, never shown again, are gone.
    QVERIFY(at_start.isNull() && shown[0].isNull() && !shown[1].isNull());
    QCOMPARE(AboutForm, shown[1].data());
    QCOMPARE(hint_times, (QList<int>{7500, 7500}));
    QVERIFY(!shown[1]->isVisible());
    QCOMPARE(OptionForm->ComboBox1->Items(), (QStringList{"Blank", "Border", "Talvori", "Easteregg",
                                                          "Logo", "Logo", "Logo", "Logo"}));
    QCOMPARE(OptionForm->ComboBox1->Text(), QStringLiteral("Blank"));
  }

  void keyHandler_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("bullets");
    QTest::addColumn<QString>("board");  // DirectP1..4, Bullet1..4, Pause, Quit
    const int none = Qt::NoModifier, keypad = Qt::KeypadModifier;
    // The board at rest reads "kead bbbb ze", and each row changes at most one place in it. J
    // steers rider 1 and so turns the first letter from k to j.
    QTest::newRow("J") << int(Qt::Key_J) << none << false << "jead bbbb ze";
    // The board holds a small i: Shift does not change which command a letter gives.
    QTest::newRow("Shift+I") << int(Qt::Key_I) << int(Qt::ShiftModifier) << false << "iead bbbb ze";
    QTest::newRow("keypad 6") << int(Qt::Key_6) << keypad << false << "k6ad bbbb ze";
    // Qt reports the same key code for both sixes, so the keypad modifier alone tells them apart.
    QTest::newRow("top-row 6 does nothing") << int(Qt::Key_6) << none << false << "kead bbbb ze";
    QTest::newRow("right arrow") << int(Qt::Key_Right) << none << false << "kehd bbbb ze";
    QTest::newRow("W") << int(Qt::Key_W) << none << false << "keaw bbbb ze";
    QTest::newRow("N with bullets off") << int(Qt::Key_N) << none << false << "kead bbbb ze";
    QTest::newRow("N with bullets on") << int(Qt::Key_N) << none << true << "kead nbbb ze";
    QTest::newRow("keypad 1 with bullets on") << int(Qt::Key_1) << keypad << true << "kead b1bb ze";
    // Ctrl is a firing key in its own right, and its press can carry the Control modifier, which
    // must not make the handler ignore it. Its mark is the same c that Z sets, but in rider 3's
    // place instead of rider 4's.
    QTest::newRow("Ctrl with bullets on")
        << int(Qt::Key_Control) << int(Qt::ControlModifier) << true << "kead bbcb ze";
    QTest::newRow("Z with bullets on") << int(Qt::Key_Z) << none << true << "kead bbbc ze";
    QTest::newRow("P") << int(Qt::Key_P) << none << false << "kead bbbb pe";
    QTest::newRow("Esc") << int(Qt::Key_Escape) << none << false << "kead bbbb zq";
  }
  void keyHandler() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, bullets);
    QFETCH(QString, board);
    OpenGame();
    // Hidden first, so that the last check can tell whether the key brought the window back.
    SettingsForm->hide();
    // Sets the index directly, since bullets count as on only through a chosen entry and not
    // through the text.
    if (bullets) OptionForm->BulletsCBox->SetItemIndex(1);
    QTest::keyClick(PlayForm, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    const TControlBoard& b = SettingsForm->Board;
    // The length is given because the board's letters are taken as four plain characters, with no
    // reliance on a terminating zero.
    const QString got = QString::fromLatin1(b.DirectPLbl.data(), 4) + QLatin1Char(' ') +
                        QString::fromLatin1(b.BulletLbl.data(), 4) + QLatin1Char(' ') +
                        QLatin1Char(b.PauseLbl) + QLatin1Char(b.QuitLbl);
    QCOMPARE(got, board);
    // Esc brings the Settings window back.
    QCOMPARE(SettingsForm->isVisible(), key == Qt::Key_Escape);
  }

  void anyKeyEndsAPause() {
    OpenGame();
    QTest::keyClick(PlayForm, Qt::Key_P);
    QCOMPARE(SettingsForm->Board.PauseLbl, 'p');
    QTest::keyClick(PlayForm, Qt::Key_Tab);
    // An ended pause leaves o on the board, not the z it has at rest, so a resumed game can be
    // told from one that was never paused.
    QCOMPARE(SettingsForm->Board.PauseLbl, 'o');
    QTest::keyClick(PlayForm, Qt::Key_P);
    QTest::keyClick(PlayForm, Qt::Key_P);  // P while paused ends the pause
    QCOMPARE(SettingsForm->Board.PauseLbl, 'o');
  }

  void exitEndsTheProgram_data() {
    QTest::addColumn<bool>("close_box");
    QTest::newRow("Exit") << false;
    QTest::newRow("close box") << true;
  }
  void exitEndsTheProgram() {
    QFETCH(bool, close_box);
    MainForm->show();
    // Queued before exec(), so that it runs once the event loop is going. Quitting before the loop
    // has started would have no effect on it.
    QTimer::singleShot(0, [close_box] {
      if (close_box)
        MainForm->close();
      else
        MainForm->Exit1->trigger();
    });
    QTimer guard;
    guard.setSingleShot(true);
    // If the program fails to quit, the loop ends after 5 s with code 1. The comparison with 0
    // then fails, where the test would otherwise hang.
    connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(5000);
    QCOMPARE(QApplication::exec(), 0);
  }

  void pictureExport() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The export writes into the current directory, so the test moves to a temporary one and puts
    // the old one back at its end.
    const QString old = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    MainForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(MainForm));
    QTest::keyClicks(MainForm, QStringLiteral("pm0"));  // off: nothing happens
    QVERIFY(!MainForm->Label1->isVisible());
    // The backquote switches the export on and is not part of the command: the caption afterwards
    // reads "pm0" alone.
    QTest::keyClicks(MainForm, QStringLiteral("`pm0"));
    QVERIFY(MainForm->Label1->isVisible());
    QCOMPARE(MainForm->Label1->Caption(), QStringLiteral("pm0"));
    QVERIFY(MainForm->Label2->isVisible());
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("Cycles"))));
    QVERIFY(errors_.isEmpty());

    // A file that cannot be written: the message is shown and the window goes on.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Logo")));
    QTest::keyClicks(MainForm, QStringLiteral("pm1"));
    QCOMPARE(errors_.size(), 1);
    QVERIFY(errors_[0].contains(QStringLiteral("Logo")));
    QCOMPARE(MainForm->Label1->Caption(), QStringLiteral("pm1"));
    // After a complete command the next key starts a new one, so the caption is "x" and not
    // "pm1x", and Label2 is hidden again.
    QTest::keyClick(MainForm, Qt::Key_X);
    QCOMPARE(MainForm->Label1->Caption(), QStringLiteral("x"));
    QVERIFY(!MainForm->Label2->isVisible());
    QDir::setCurrent(old);
  }

  // The export's caption shows the typed 8-bit character as it is.
  void exportCaptionShowsLatin1_data() {
    QTest::addColumn<QString>("typed");
    QTest::newRow("e acute") << QStringLiteral("\u00e9");
    QTest::newRow("code 128") << QStringLiteral("\u0080");
    QTest::newRow("y diaeresis, code 255") << QStringLiteral("\u00ff");
    QTest::newRow("plain ASCII") << QStringLiteral("q");
  }
  void exportCaptionShowsLatin1() {
    QFETCH(QString, typed);
    MainForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(MainForm));
    QTest::keyClick(MainForm, Qt::Key_QuoteLeft, Qt::NoModifier);
    QCOMPARE(MainForm->Label1->Caption(), QStringLiteral("`"));
    // Built by hand because the character is carried by the event's text alone, with no key code
    // to match it. sendEvent() delivers it before returning, so the event can live on the stack.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
    QApplication::sendEvent(MainForm, &press);
    QCOMPARE(MainForm->Label1->Caption(), typed);
    QVERIFY(MainForm->Label1->isVisible());
  }

  void aboutWindowGivesNoSecretAway() {
    TAboutForm about;
    // The cursor is the same everywhere, the flag included.
    for (QWidget* w : about.findChildren<QWidget*>())
      QVERIFY2(!w->testAttribute(Qt::WA_SetCursor), qPrintable(w->objectName()));
    // A widget without a cursor of its own takes its parent's, so this also covers a cursor set on
    // the form itself, which the loop over its children does not visit.
    QCOMPARE(about.Image4->cursor().shape(), Qt::ArrowCursor);

    // The credit line stands on the black of the picture, clear of its letters and of the
    // year notice.
    const QImage picture = StoredPicture(TStoredPicture::Logo);
    const QRect credit = about.Label3->geometry();
    QVERIFY(!about.Label3->Caption().isEmpty());
    QVERIFY(credit.right() < about.Label5->x());
    const QPoint origin = about.Image1->pos();
    int covered = 0;
    // The right and bottom of a QRect are its last column and row, not one past them, hence the <=
    // in both loops.
    for (int y = credit.top(); y <= credit.bottom(); ++y)
      for (int x = credit.left(); x <= credit.right(); ++x) {
        // The label's place is relative to the form, so the picture's origin is taken off to get a
        // pixel of the picture. With the picture at x = 10, column 25 of the form is column 15 of
        // the picture.
        const QPoint at = QPoint(x, y) - origin;
        if (!picture.rect().contains(at) || !about.Image1->geometry().contains(x, y)) continue;
        // The mask drops the alpha byte, so opaque black, 0xFF000000, counts as 0. Each pixel of
        // any other colour adds one, and a failure thus shows how much is covered.
        covered += (picture.pixel(at) & 0xFFFFFF) != 0;
      }
    QCOMPARE(covered, 0);
  }
};

// The .moc include has to follow the class, because the class is declared in a source file and its
// generated meta-object code needs the full definition.
VORTELLE_GUI_TEST_MAIN(ScreensTest)
#include "screens_test.moc"
