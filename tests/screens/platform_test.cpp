// The Qt layer under the windows: spin edits, combo boxes, key codes, the arena view, fonts
// and the error boundary.
#include <QLineEdit>
#include <QPaintEvent>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <stdexcept>

#include "engine/labels.h"
#include "gui_main.h"
#include "platform/arena_view.h"
#include "platform/controls.h"
#include "platform/key_codes.h"
#include "platform/message.h"
#include "platform/spin_edit.h"
#include "platform/text_raster.h"

using namespace vortelle;

namespace {

// A window with a spin edit and a button to move the focus to.
struct SpinRig {
  // The window is the parent of both controls and deletes them with itself, so the two pointers
  // are never deleted here and stay valid as long as the rig does.
  QWidget window;
  TCSpinEdit* edit;
  QPushButton* other;

  // Waits until the window is active, not merely visible: the focus moves in Type and LeaveField
  // reach a control only inside an active window.
  SpinRig(int min, int max, int step, int value) {
    edit = new TCSpinEdit(&window, min, max, step, value);
    other = new QPushButton(QStringLiteral("Other"), &window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(edit);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
  }

  // Replaces the whole text the way a user would, and leaves the focus in the field, so a test can
  // look at the raw text before leaving corrects it.
  void Type(const QString& text) {
    edit->setFocus();
    edit->findChild<QLineEdit*>()->selectAll();
    // Clears the selection explicitly: with an empty text keyClicks sends nothing, and the old
    // value would stay in the field.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
  }
  // Moving the focus to the button gives the spin edit its focus-out event, the moment at which
  // spinEditTypedText expects the text to be brought into range.
  void LeaveField() {
    other->setFocus();
    QCoreApplication::processEvents();
  }
};

// Counts what the view repaints.
class PaintSpy : public QObject {
 public:
  // Sums the regions of all paint events since the filter was installed; it is never cleared, so
  // install the spy only once earlier paints are done.
  QRegion painted;
  // Returns false so that the event still reaches the view and it really paints.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
    return false;
  }
};

// QRgb also carries alpha, so the channels are taken out one by one and put together with RGB to
// compare directly with what the arena reads.
TColor FromRgb(QRgb c) {
  return RGB(std::uint8_t(qRed(c)), std::uint8_t(qGreen(c)), std::uint8_t(qBlue(c)));
}

// Every pixel the window shows on the screen equals the arena's read there.
void ExpectViewShowsArena(TArenaView& view) {
  // Lets pending paints finish first, or the picture would show the state before them.
  QCoreApplication::processEvents();
  // Takes the picture from the screen instead of rendering the widget anew: a fresh rendering
  // would hide a repaint the view forgot.
  const QImage shot =
      view.screen()->grabWindow(view.winId()).toImage().convertToFormat(QImage::Format_RGB32);
  const TArena& arena = view.Arena();
  // Equal sizes come first, as the loops below run over the picture's size and read the arena at
  // the same coordinates.
  QCOMPARE(shot.width(), arena.ClientWidth());
  QCOMPARE(shot.height(), arena.ClientHeight());
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x)
      if (FromRgb(shot.pixel(x, y)) != arena.Read(x, y))
        QFAIL(qPrintable(QStringLiteral("pixel %1,%2 shows %3, arena reads %4")
                             .arg(x)
                             .arg(y)
                             .arg(FromRgb(shot.pixel(x, y)), 6, 16, QLatin1Char('0'))
                             .arg(arena.Read(x, y), 6, 16, QLatin1Char('0'))));
}

}  // namespace

class PlatformTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs after failed tests too, where a check has returned early. The sinks set below capture
  // local lists by reference, so none may outlive its test.
  void cleanup() { SetErrorSink({}); }

  // Bounds of 0 and 0 mean no bounds at all, as the last two rows show: 500 goes up to 600, and 50
  // goes two steps of 100 down to -150.
  void spinEditSteps_data() {
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("expected");
    QTest::newRow("players up from 4 stays") << 1 << 4 << 1 << 4 << 1 << 4;
    QTest::newRow("players down from 1 stays") << 1 << 4 << 1 << 1 << -1 << 1;
    QTest::newRow("rounds up from 999999 stays") << 1 << 999999 << 5 << 999999 << 1 << 999999;
    QTest::newRow("rounds 10 up twice") << 1 << 999999 << 5 << 10 << 2 << 20;
    // 995 + 10 = 1005 is cut to 999; the step is not refused, which would leave 995.
    QTest::newRow("speed stops at the bound") << 1 << 999 << 10 << 995 << 1 << 999;
    QTest::newRow("no bounds up") << 0 << 0 << 100 << 500 << 1 << 600;
    QTest::newRow("no bounds below zero") << 0 << 0 << 100 << 50 << -2 << -150;
  }
  void spinEditSteps() {
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, step);
    QFETCH(int, value);
    QFETCH(int, steps);
    QFETCH(int, expected);
    TCSpinEdit edit(nullptr, min, max, step, value);
    edit.stepBy(steps);
    QCOMPARE(edit.Value(), expected);
    QCOMPARE(edit.text(), QString::number(expected));
  }

  // From 3 the first Up reaches the maximum 4 and the second has no effect. Down then gives 3, so
  // the surplus press was not counted beyond the bound.
  void spinEditKeysStep() {
    SpinRig rig(1, 4, 1, 3);
    rig.edit->setFocus();
    QTest::keyClick(rig.edit, Qt::Key_Up);
    QTest::keyClick(rig.edit, Qt::Key_Up);
    QCOMPARE(rig.edit->Value(), 4);
    QTest::keyClick(rig.edit, Qt::Key_Down);
    QCOMPARE(rig.edit->Value(), 3);
  }

  // The expected value holds twice, while the text is still as typed and after the field is left.
  // A number out of range goes to the nearer bound; a text that is no number goes to the minimum,
  // or to 0 without bounds.
  void spinEditTypedText_data() {
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("expected");
    QTest::newRow("inside stays") << 1 << 999 << "100" << 100;
    QTest::newRow("above is pulled to the maximum") << 1 << 999 << "5000" << 999;
    QTest::newRow("below is pulled to the minimum") << 1 << 999 << "0" << 1;
    QTest::newRow("negative is pulled to the minimum") << 1 << 4 << "-3" << 1;
    QTest::newRow("empty reads as the minimum") << 1 << 999 << "" << 1;
    QTest::newRow("a lone sign reads as the minimum") << 1 << 999 << "-" << 1;
    // Each character is accepted on its own, so such a text can be typed although it is not a
    // number as a whole.
    QTest::newRow("not a number reads as the minimum") << 1 << 999 << "1-2" << 1;
    // 99999999999 does not fit a 32-bit int, so it counts as no number and gives 1, not the
    // maximum as 5000 does above.
    QTest::newRow("too long for a number reads as the minimum")
        << 1 << 999999 << "99999999999" << 1;
    QTest::newRow("no bounds keep a large value") << 0 << 0 << "-70000" << -70000;
    QTest::newRow("no bounds: not a number reads as 0") << 0 << 0 << "+" << 0;
  }
  void spinEditTypedText() {
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(QString, typed);
    QFETCH(int, expected);
    // Starts at 2 or, without bounds, at 500. No row expects either value, so a field that ignored
    // the typing would fail.
    SpinRig rig(min, max, 1, min == max ? 500 : min + 1);
    rig.Type(typed);
    // Nothing is corrected during typing: "5000" stays in the field although Value() already gives
    // 999.
    QCOMPARE(rig.edit->text(), typed);
    // Read before the focus leaves: the same value.
    QCOMPARE(rig.edit->Value(), expected);
    rig.LeaveField();
    QCOMPARE(rig.edit->Value(), expected);
    QCOMPARE(rig.edit->text(), QString::number(expected));
  }

  // The text is read with the focus still in the field, so the letter was refused as it was typed
  // and not removed on leaving.
  void spinEditRefusesLetters() {
    SpinRig rig(1, 999, 10, 60);
    rig.Type(QStringLiteral("7a"));
    QCOMPARE(rig.edit->text(), QStringLiteral("7"));
  }

  void comboTextAndItemIndex() {
    QWidget window;
    auto* box = new TComboBox(&window, {QStringLiteral("Off"), QStringLiteral("On")},
                              QStringLiteral("Off"));
    int changes = 0;
    box->OnChange = [&] { ++changes; };
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(box->Text(), QStringLiteral("Off"));
    // The text given to the constructor chooses nothing, even though it names entry 0.
    QCOMPARE(box->ItemIndex(), -1);

    // Choosing the next entry from the keyboard selects it.
    box->setFocus();
    // From -1 the first Down goes to entry 0. The text was "Off" before and after, yet OnChange
    // counts it: two presses make two changes.
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(box->ItemIndex(), 0);
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(box->ItemIndex(), 1);
    QCOMPARE(box->Text(), QStringLiteral("On"));
    QCOMPARE(changes, 2);

    // Typing never selects, not even a text that names an entry, nor Enter after it.
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), QStringLiteral("ON"));
    // An editable QComboBox by default adds the typed text to its list on Enter; the check of
    // Items below makes sure that this box does not.
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    QCOMPARE(box->Text(), QStringLiteral("ON"));
    QCOMPARE(box->ItemIndex(), -1);
    QCOMPARE(box->Items(), QStringList({QStringLiteral("Off"), QStringLiteral("On")}));
    QVERIFY(changes >= 3);

    // Setting the text keeps the choice; setting the index shows its entry.
    box->SetItemIndex(1);
    // Unlike typing, which sets the index to -1, SetText leaves it at 1 even for a text that names
    // no entry.
    box->SetText(QStringLiteral("anything"));
    QCOMPARE(box->ItemIndex(), 1);
    QCOMPARE(box->Text(), QStringLiteral("anything"));
  }

  void comboDoubleClick() {
    QWidget window;
    auto* box = new TComboBox(&window, {QStringLiteral("Human")}, QStringLiteral("Human"));
    int clicks = 0;
    box->OnDblClick = [&] { ++clicks; };
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The click goes to the line edit inside the box, where a user's click on the text lands, and
    // the whole double click must raise OnDblClick just once.
    QTest::mouseDClick(box->lineEdit(), Qt::LeftButton);
    QCOMPARE(clicks, 1);
  }

  // The expected codes are Windows virtual key codes. Qt uses one key for both digit 4 keys, so
  // the keypad modifier decides: 96 + 4 = 100 with it, 48 + 4 = 52 without. For arrows the
  // modifier makes no difference, nor does Shift for letters.
  void keyCodes_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("code");
    const int none = Qt::NoModifier, keypad = Qt::KeypadModifier, shift = Qt::ShiftModifier;
    QTest::newRow("J") << int(Qt::Key_J) << none << 74;
    QTest::newRow("J with Shift") << int(Qt::Key_J) << shift << 74;
    QTest::newRow("P") << int(Qt::Key_P) << none << 80;
    QTest::newRow("Z") << int(Qt::Key_Z) << none << 90;
    QTest::newRow("keypad 1") << int(Qt::Key_1) << keypad << 97;
    QTest::newRow("keypad 4") << int(Qt::Key_4) << keypad << 100;
    QTest::newRow("keypad 5") << int(Qt::Key_5) << keypad << 101;
    QTest::newRow("keypad 8") << int(Qt::Key_8) << keypad << 104;
    QTest::newRow("top-row 4") << int(Qt::Key_4) << none << 52;
    QTest::newRow("top-row 8") << int(Qt::Key_8) << none << 56;
    QTest::newRow("left arrow") << int(Qt::Key_Left) << none << 37;
    QTest::newRow("keypad left (Num Lock off)") << int(Qt::Key_Left) << keypad << 37;
    QTest::newRow("up arrow") << int(Qt::Key_Up) << none << 38;
    QTest::newRow("right arrow") << int(Qt::Key_Right) << none << 39;
    QTest::newRow("down arrow") << int(Qt::Key_Down) << none << 40;
    QTest::newRow("Ctrl") << int(Qt::Key_Control) << int(Qt::ControlModifier) << 17;
    QTest::newRow("Esc") << int(Qt::Key_Escape) << none << 27;
    QTest::newRow("Shift alone") << int(Qt::Key_Shift) << shift << 16;
  }
  void keyCodes() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, code);
    QCOMPARE(VirtualKeyFromQt(key, Qt::KeyboardModifiers(modifiers)), code);
  }

  void arenaViewShowsTheArena() {
    TArenaView view;
    TQtTextRaster raster(SansFont(19));
    // Declared last and so destroyed first, before the view and the raster it was given.
    TPlayLabels labels(view.Arena(), &raster);
    view.resize(240, 160);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(view.Arena().ClientWidth(), 240);

    // Lone pixels of every rider colour, the frame colour and a label in red on top.
    const TColor colours[] = {clYellow, clLime, clFuchsia, clAqua, clBlue, clWhite, 0x102030};
    // The pixels stand 7 apart, at x = 20 to 62, left of the label's box. With untouched
    // neighbours around them, any blending or shift in the picture shows up.
    for (int i = 0; i < int(std::size(colours)); ++i)
      view.Arena().Write(20 + 7 * i, 100, colours[i]);
    labels.Show(TPlayLabel::GameOverLbl);
    view.FlushArena();
    QCoreApplication::processEvents();
    ExpectViewShowsArena(view);

    // The label's text pixels are exactly its colour: no shades from smoothing.
    int text_pixels = 0;
    for (int y = 64; y < 64 + 24; ++y)
      for (int x = 88; x < 88 + labels.BoxWidth(TPlayLabel::GameOverLbl); ++x) {
        const TColor c = view.Arena().Read(x, y);
        QVERIFY(c == clBlack || c == clRed);
        text_pixels += c == clRed;
      }
    // A box left all black would pass the colour check above, so enough red pixels must be there
    // as well.
    QVERIFY(text_pixels > 50);

    // After a resize the view still shows exactly the arena.
    view.resize(300, 200);
    QCoreApplication::processEvents();
    // The last pixel of the new size lies outside the old 240 by 160, so it can be shown only if
    // the arena has grown with the view.
    view.Arena().Write(299, 199, clLime);
    view.FlushArena();
    ExpectViewShowsArena(view);
  }

  void arenaViewRepaintsOnlyWhatChanged() {
    TArenaView view;
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Gets the first full paint out of the way before the spy is installed; counted, it would
    // cover the whole window.
    view.FlushArena();
    QCoreApplication::processEvents();

    PaintSpy spy;
    view.installEventFilter(&spy);
    view.Arena().Write(100, 120, clYellow);
    view.Arena().Write(101, 120, clYellow);
    view.FlushArena();
    QCoreApplication::processEvents();
    QVERIFY(!spy.painted.isEmpty());
    // The two pixels need an area of 2 by 1; the limit of 4 allows a little rounding but no
    // repaint of a whole row or window.
    QVERIFY(spy.painted.boundingRect().width() * spy.painted.boundingRect().height() <= 4);
    QVERIFY(spy.painted.contains(QPoint(100, 120)));
    QVERIFY(spy.painted.contains(QPoint(101, 120)));
  }

  void fontsAreTheLiberationFaces() {
    QCOMPARE(SansFont(13).family(), QStringLiteral("Liberation Sans"));
    QCOMPARE(SerifFont(16).family(), QStringLiteral("Liberation Serif"));
    // family() above gives only the name asked for. QFontInfo gives the font actually found, so a
    // substitute for a missing face fails here.
    QCOMPARE(QFontInfo(SansFont(13)).family(), QStringLiteral("Liberation Sans"));
    QCOMPARE(SansFont(19).pixelSize(), 19);
  }

  void exceptionsStopAtTheHandlerBoundary() {
    QStringList shown;
    SetErrorSink([&](const QString& m) { shown << m; });
    Guarded([] { throw std::runtime_error("Cannot open file x.bmp"); });
    QCOMPARE(shown, QStringList{QStringLiteral("Cannot open file x.bmp")});

    // One that escapes an event handler is shown by the application, and the loop goes on.
    class Thrower : public QObject {
     public:
      // Throws for the posted User event only; other events are handled as usual.
      bool event(QEvent* e) override {
        if (e->type() == QEvent::User) throw std::runtime_error("from a handler");
        return QObject::event(e);
      }
    } thrower;
    // The event queue takes ownership of the event and deletes it. The throw happens during
    // processEvents, outside any Guarded call of this test.
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    // Two, as the message from Guarded is still the first in the list.
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.last(), QStringLiteral("from a handler"));
  }

  // The start-up: an exception that escapes it is shown and the program ends with status 1.
  void startUpFailureEndsWithStatus1_data() {
    QTest::addColumn<int>("throws");  // 0 nothing, 1 a standard exception, 2 anything else
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("runs to its end") << 0 << 0 << QStringList{};
    QTest::newRow("a standard exception")
        << 1 << 1 << QStringList{QStringLiteral("Cannot open file x.ttf")};
    // A thrown int carries no text, so a fixed message stands in for it.
    QTest::newRow("anything else") << 2 << 1
                                   << QStringList{QStringLiteral("An unexpected error occurred.")};
  }
  void startUpFailureEndsWithStatus1() {
    QFETCH(int, throws);
    QFETCH(int, status);
    QFETCH(QStringList, shown);
    QStringList messages;
    SetErrorSink([&](const QString& m) { messages << m; });
    // Shows that the body was really called; without it the row that throws nothing would also
    // pass if RunProgram did nothing and returned 0.
    bool ran = false;
    const int got = RunProgram([&] {
      ran = true;
      if (throws == 1) throw std::runtime_error("Cannot open file x.ttf");
      if (throws == 2) throw 7;
    });
    SetErrorSink({});
    QVERIFY(ran);
    QCOMPARE(got, status);
    QCOMPARE(messages, shown);
  }
};

// Q_OBJECT is used in a .cpp file here, so the .moc include has to follow the class it describes.
VORTELLE_GUI_TEST_MAIN(PlatformTest)
#include "platform_test.moc"
