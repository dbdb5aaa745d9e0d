// The Keys window and the Colours menu: keys chosen by pressing them, presets, matches steered
// with the chosen keys, and the other palette on the play window.
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <cmath>
#include <functional>

#include "devices/pad_map.h"
#include "engine/match.h"
#include "gui_main.h"
#include "input/key_table.h"
#include "platform/key_codes.h"
#include "platform/message.h"
#include "platform/palette.h"
#include "record/arena_hash.h"
#include "screens/forms.h"
#include "screens/key.h"
#include "screens/keys.h"
#include "screens/main.h"
#include "screens/play.h"
#include "screens/settings.h"

using namespace vortelle;
using namespace vortelle::testing;

// Drives the real windows through clicks, key presses and whole matches, then checks the active
// key table, the active palette and the pixels of the play window. Before a test that needs
// windows, init opens the forms set for quick matches; cleanup destroys them and puts the shared
// key table and palette back to classic, so no test sees another's choice. Matches run inside
// PlayMatch, whose hook steers by tick number and collects into locals. The checks come after it
// returns, because a failed QVERIFY only leaves the function it stands in.
Q_DECLARE_METATYPE(vortelle::TKeyBindings)

namespace {

// Queued, so the hook that calls it returns first and the window closes when events are next
// handled, not in the middle of a message point.
void PostClose() {
  QMetaObject::invokeMethod(PlayForm, &QWidget::close, Qt::QueuedConnection);
}

// Opens Game > Keys...
bool OpenKeys() {
  MainForm->Keys1->trigger();
  // The null test comes first because the wait needs a window to look at.
  return KeysForm != nullptr && QTest::qWaitForWindowExposed(KeysForm);
}

// kPauseSlot is not a rider index, so it is sorted out before the array is indexed; the action is
// ignored for it.
QPushButton* KeyButton(int rider, TKeyAction action) {
  return rider == kPauseSlot ? KeysForm->PauseBtn
                             : KeysForm->KeyBtn[std::size_t(rider)][std::size_t(action)];
}

// A click on a key's button, then a key pressed.
void ChooseKey(int rider, TKeyAction action, int qt_key, Qt::KeyboardModifiers mods = {}) {
  QTest::mouseClick(KeyButton(rider, action), Qt::LeftButton);
  // The key goes to the window and not to the button: the click has put the window into its
  // choosing state, and the next key press settles it.
  QTest::keyClick(KeysForm, Qt::Key(qt_key), mods);
}

// Every colour of a picture of the play window.
QSet<QRgb> Colours(const QImage& image) {
  QSet<QRgb> seen;
  // RGB32 stores one 32-bit QRgb per pixel, which is what lets a row be read through the cast
  // below.
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    // The alpha byte is forced to 255 so that a pixel equals the value qRgb() gives for the same
    // colour; black is 0xFF000000 in both.
    for (int x = 0; x < rgb.width(); ++x) seen.insert(row[x] | 0xFF000000u);
  }
  return seen;
}

// Stays empty with hash 0 if the match never reaches the wanted tick, and then the checks for the
// riders' colours fail.
struct TShot {
  QSet<QRgb> colours;
  std::uint64_t hash = 0;
};

}  // namespace

class KeysGuiTest : public QObject {
  Q_OBJECT

  QStringList errors_;

  // The checks of plain tables open no window.
  static bool WithoutWindows() {
    // Matched by function name, so a new check that needs no window has to be added here, or init
    // opens the forms for it.
    const QLatin1String name(QTest::currentTestFunction());
    return name == QLatin1String("keyPositions") ||
           name == QLatin1String("theOtherPaletteStandsOutOnBlack");
  }

  // Four riders fly straight on for 40 ticks; the play window's picture and the arena's hash
  // then.
  TShot FourRidersAtTick40() {
    TShot shot;
    SettingsForm->PlayersEdit->SetValue(4);
    PlayMatch([&](const TMessagePoint& p) {
      if (AtTickEnd(p, 40)) {
        // Picture and hash are both taken within one hook call, so they describe the same arena;
        // only then is the close posted that ends the match.
        shot.colours = Colours(PlayForm->grab().toImage());
        shot.hash = record::ArenaHash(PlayForm->Arena());
        PostClose();
      }
    });
    return shot;
  }

 private slots:
  void init() {
    errors_.clear();
    // Messages are gathered rather than failing at once; tests that play a match check that the
    // list is empty.
    SetErrorSink([this](const QString& m) { errors_ << m; });
    if (WithoutWindows()) return;
    QVERIFY(OpenQuickMatchWindows());
  }
  void cleanup() {
    if (!WithoutWindows()) DestroyForms();
    // Reset after the windowless checks too, since the key table and palette belong to the program
    // and outlive the forms.
    SetActiveKeys(ClassicKeys());
    SetActivePalette(TPalette::Classic);
    SetErrorSink({});
  }

  void aKeyIsTakenOrRefused_data() {
    QTest::addColumn<int>("rider");
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("want");  // the slot's key afterwards
    QTest::addColumn<QString>("said");
    const int up = int(TKeyAction::Up), left = int(TKeyAction::Left);
    const int down = int(TKeyAction::Down), fire = int(TKeyAction::Fire);
    const int none = Qt::NoModifier, keypad = Qt::KeypadModifier;
    auto row = [](const char* name, int rider, int action, int key, int mods, int want,
                  const char* said) {
      QTest::newRow(name) << rider << action << key << mods << want << QString::fromUtf8(said);
    };
    row("free letter", 0, left, Qt::Key_Q, none, 'Q', "Player 1 Left is now Q.");
    // 186 is the semicolon's code, the same one keyPositions_data expects for its place on the
    // keyboard.
    row("free punctuation", 1, up, Qt::Key_Semicolon, none, 186, "Player 2 Up is now ;.");
    row("Tab is a key here", 2, fire, Qt::Key_Tab, none, 9, "Player 3 Shoot is now Tab.");
    // The action only fills the column here, as the pause slot has a single button.
    row("pause moved", kPauseSlot, up, Qt::Key_Y, none, 'Y', "Pause is now Y.");
    // In a refused row, want is the slot's classic key: rider 1's Up stays I.
    row("another rider's key", 0, up, Qt::Key_W, none, 'I', "W is already the key of Player 4 Up.");
    // Qt reports Key_8 for both eights; the keypad modifier alone tells this one from the top
    // row's.
    row("a keypad key in use", 3, down, Qt::Key_8, keypad, 'S',
        "Keypad 8 is already the key of Player 2 Up.");
    row("the pause key", 1, fire, Qt::Key_P, none, vk::Numpad1, "P is already the key of Pause.");
    row("Esc", 2, down, Qt::Key_Escape, none, vk::Down, "Esc cannot be taken");
    row("F11", 0, left, Qt::Key_F11, none, 'J', "F11 cannot be taken");
    row("no code", 0, left, Qt::Key_Launch0, none, 'J', "cannot tell that key");
  }
  void aKeyIsTakenOrRefused() {
    QFETCH(int, rider);
    QFETCH(int, action);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, want);
    QFETCH(QString, said);
    QVERIFY(OpenKeys());
    int changes = 0;
    KeysForm->OnChange = [&changes] { ++changes; };
    ChooseKey(rider, TKeyAction(action), key, Qt::KeyboardModifiers(modifiers));
    // Choosing is over after one key press, whether the key was taken or refused.
    QVERIFY(!KeysForm->Choosing());
    const TKeySlot slot{rider, TKeyAction(action)};
    QCOMPARE(KeyOf(ActiveKeyTable().Keys(), slot), want);
    QVERIFY2(KeysForm->Status->text().contains(said), qPrintable(KeysForm->Status->text()));
    // Derived from the row: Left of rider 1 is J in the classic keys, so want 'Q' means taken and
    // one change, while want 'J' means refused, no change and an untouched table. A row that chose
    // a slot's own classic key would count as refused.
    const bool taken = want != KeyOf(ClassicKeys(), slot);
    QCOMPARE(changes, taken ? 1 : 0);
    if (!taken) QCOMPARE(ActiveKeyTable().Keys(), ClassicKeys());
    QCOMPARE(KeyButton(rider, TKeyAction(action))->text(), KeyLabel(want));
  }

  // The presets, shown by the Keys window and the classic key list alike; the pads press the
  // chosen keys.
  void presetsAreShownEverywhere() {
    QVERIFY(OpenKeys());
    QTest::mouseClick(KeysForm->LaptopBtn, Qt::LeftButton);
    QCOMPARE(ActiveKeyTable().Keys(), LaptopKeys());
    QCOMPARE(KeysForm->KeyBtn[1][std::size_t(TKeyAction::Up)]->text(), QStringLiteral("T"));
    // The pads look up the active table, so rider 2's pad follows the preset without any setting
    // of its own.
    QCOMPARE(PadKey(1, TPadAction::Down), int('G'));
    QCOMPARE(PadKey(1, TPadAction::Fire), int('B'));
    QCOMPARE(PadKey(0, TPadAction::Left), int('J'));
    KeyForm->show();
    // The second index runs in the list's own order: 0 is up, 3 is down and 4 is shoot, as T, G
    // and B show.
    const QStringList rider2{KeyForm->KeyText(1, 0), KeyForm->KeyText(1, 1), KeyForm->KeyText(1, 2),
                             KeyForm->KeyText(1, 3), KeyForm->KeyText(1, 4)};
    QCOMPARE(rider2, (QStringList{"t", "f", "h", "g", "b"}));
    KeyForm->hide();
    ChooseKey(kPauseSlot, TKeyAction::Up, Qt::Key_Space);
    // 32 is the code of Space. Pause is one key for all, so another rider's pad gives it too.
    QCOMPARE(PadKey(2, TPadAction::Pause), 32);
    KeyForm->show();
    QCOMPARE(KeyForm->PauseText(), QStringLiteral("Space"));
    QTest::mouseClick(KeysForm->ClassicBtn, Qt::LeftButton);
    // The preset covers the pause key as well: Space, chosen above, is P again.
    QCOMPARE(ActiveKeyTable().Keys(), ClassicKeys());
    QCOMPARE(KeysForm->KeyBtn[1][std::size_t(TKeyAction::Up)]->text(), QStringLiteral("Keypad 8"));
    // The list is still open from before the preset, so it is closed and shown anew before it is
    // read.
    KeyForm->hide();
    KeyForm->show();
    QCOMPARE(KeyForm->KeyText(1, 0), QStringLiteral("8"));
    QCOMPARE(KeyForm->PauseText(), QStringLiteral("p"));
  }

  // Rider 2 starts upwards and rider 1 downwards; its "back" key turns a rider into its own
  // trail at once.
  void aMatchSteeredWithChosenKeys_data() {
    QTest::addColumn<bool>("laptop");
    QTest::addColumn<int>("u_for_rider1_up");  // rider 1's up moved to U first
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("last_tick");
    QTest::addColumn<int>("winner");
    const int none = Qt::NoModifier, keypad = Qt::KeypadModifier;
    // The key is posted at the end of tick 3 and turns the rider into its trail on tick 4, so the
    // match ends there and the other rider wins.
    QTest::newRow("laptop: G turns rider 2") << true << 0 << int(Qt::Key_G) << none << 4 << 1;
    // A key that no longer steers changes nothing, so the match runs until the close posted at
    // tick 20; winner 0 means the winner is not checked.
    QTest::newRow("laptop: keypad 5 no more") << true << 0 << int(Qt::Key_5) << keypad << 20 << 0;
    QTest::newRow("U turns rider 1") << false << 1 << int(Qt::Key_U) << none << 4 << 2;
    QTest::newRow("I no more") << false << 1 << int(Qt::Key_I) << none << 20 << 0;
  }
  void aMatchSteeredWithChosenKeys() {
    QFETCH(bool, laptop);
    QFETCH(int, u_for_rider1_up);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, last_tick);
    QFETCH(int, winner);
    QVERIFY(OpenKeys());
    if (laptop) QTest::mouseClick(KeysForm->LaptopBtn, Qt::LeftButton);
    if (u_for_rider1_up) ChooseKey(0, TKeyAction::Up, Qt::Key_U);
    // The choice lives in the active key table, so it holds for the match after the window is
    // closed.
    KeysForm->close();
    int last = 0, won = -1;
    PlayMatch([&](const TMessagePoint& p) {
      // Some message points carry no match; skipping them keeps the tick and winner of the last
      // one that did.
      if (p.Match == nullptr) return;
      last = p.Match->Tick();
      won = p.Match->Winner();
      if (AtTickEnd(p, 3)) PostKey(key, Qt::KeyboardModifiers(modifiers));
      if (AtTickEnd(p, 20)) PostClose();
    });
    QVERIFY(errors_.isEmpty());
    QCOMPARE(last, last_tick);
    if (winner > 0) QCOMPARE(won, winner);
  }

  // With the other palette the window shows only its colours and the arena is what it was.
  void theOtherPaletteChangesOnlyWhatIsShown() {
    const TShot classic = FourRidersAtTick40();
    QVERIFY(errors_.isEmpty());
    // The second match starts from new forms with the same rounds and calendar as the first, so
    // the two hashes can be compared; cleanup destroys this second set.
    DestroyForms();
    QVERIFY(OpenQuickMatchWindows());
    MainForm->ColoursSafe1->trigger();
    QCOMPARE(ActivePalette(), TPalette::ColourSafe);
    const TShot safe = FourRidersAtTick40();
    QVERIFY(errors_.isEmpty());
    QCOMPARE(safe.hash, classic.hash);

    const auto riders_classic = RiderColors(TPalette::Classic);
    const auto riders_safe = RiderColors(TPalette::ColourSafe);
    // Black, the blue frame and the white and red texts are no rider's.
    const QSet<QRgb> others{qRgb(0, 0, 0), qRgb(0, 0, 255), qRgb(255, 255, 255), qRgb(255, 0, 0)};
    for (std::size_t r = 0; r < riders_safe.size(); ++r) {
      // Each rider's colour must really be on the picture, or the check of allowed colours below
      // could pass with a rider missing.
      QVERIFY2(classic.colours.contains(riders_classic[r]), qPrintable(QString::number(r)));
      QVERIFY2(safe.colours.contains(riders_safe[r]), qPrintable(QString::number(r)));
    }
    QSet<QRgb> allowed = others;
    for (QRgb c : riders_safe) allowed.insert(c);
    // The comparison is exact, so even a blended shade at the edge of a letter would fail.
    for (QRgb c : safe.colours) QVERIFY2(allowed.contains(c), qPrintable(QString::number(c, 16)));
    // And the classic picture had no colour the palette makes up.
    for (QRgb c : riders_safe) QVERIFY(!classic.colours.contains(c));
  }

  // The palette can change while the play window shows an arena: all of it is shown again.
  void aPaletteChangeRepaintsTheWholeArena() {
    SettingsForm->PlayersEdit->SetValue(4);
    QSet<QRgb> before, after, back;
    PlayMatch([&](const TMessagePoint& p) {
      if (!AtTickEnd(p, 10)) return;
      // All three pictures are taken in one hook call, so the match does not move on between them
      // and only the palette can make them differ.
      before = Colours(PlayForm->grab().toImage());
      MainForm->ColoursSafe1->trigger();
      after = Colours(PlayForm->grab().toImage());
      MainForm->ColoursClassic1->trigger();
      back = Colours(PlayForm->grab().toImage());
      PostClose();
    });
    for (QRgb c : RiderColors(TPalette::Classic)) {
      QVERIFY(before.contains(c));
      QVERIFY(!after.contains(c));
    }
    for (QRgb c : RiderColors(TPalette::ColourSafe)) QVERIFY(after.contains(c));
    QCOMPARE(back, before);
  }

  // Every rider colour of the other palette reads well on the black arena (a contrast ratio of
  // at least 4.5:1) and is none of the colours the game uses for anything else.
  void theOtherPaletteStandsOutOnBlack() {
    auto linear = [](int c) {
      // Turns an sRGB channel of 0 to 255 into linear light from 0 to 1, as the luminance formula
      // needs; 0 gives 0 and 255 gives 1.
      const double v = c / 255.0;
      return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const auto safe = RiderColors(TPalette::ColourSafe);
    const auto classic = RiderColors(TPalette::Classic);
    const QSet<QRgb> used{qRgb(0, 0, 0), qRgb(0, 0, 255), qRgb(255, 255, 255), qRgb(255, 0, 0),
                          classic[0],    classic[1],      classic[2],          classic[3]};
    QSet<QRgb> seen;
    for (QRgb c : safe) {
      const double luminance =
          0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
      // Black has luminance 0, so the divisor is 0 + 0.05. A ratio of 4.5 thus needs a luminance
      // of at least 0.175, and white would reach 21.
      const double contrast = (luminance + 0.05) / 0.05;
      QVERIFY2(contrast >= 4.5, qPrintable(QString::number(c, 16)));
      QVERIFY(!used.contains(c));
      seen.insert(c);
    }
    // The set drops duplicates, so it is smaller than the palette if two riders share a colour.
    QCOMPARE(seen.size(), qsizetype(safe.size()));
  }

  // Where the window system reports key positions, they give the US keyboard's codes.
  void keyPositions_data() {
    QTest::addColumn<uint>("keycode");
    QTest::addColumn<int>("code");
    // These are X11 keycodes, which are the Linux key number plus 8: A is 30 + 8 = 38.
    QTest::newRow("A's place") << 38u << int('A');
    QTest::newRow("W's place") << 25u << int('W');
    QTest::newRow("Z's place") << 52u << int('Z');
    QTest::newRow("top-row 1") << 10u << int('1');
    QTest::newRow("semicolon's place") << 47u << 186;
    QTest::newRow("keypad 8, Num Lock either way") << 80u << vk::Numpad8;
    QTest::newRow("keypad 1") << 87u << vk::Numpad1;
    QTest::newRow("up arrow") << 111u << vk::Up;
    // Both Ctrl keys give one code, so they cannot be told apart by it.
    QTest::newRow("left Ctrl") << 37u << vk::Ctrl;
    QTest::newRow("right Ctrl") << 105u << vk::Ctrl;
    QTest::newRow("Esc") << 9u << vk::Esc;
    QTest::newRow("F11") << 95u << vk::F11;
    QTest::newRow("none") << 0u << 0;
    // Taking the offset of 8 from an unsigned 7 would wrap round to a huge number; such a keycode
    // must give 0, the answer for no known key.
    QTest::newRow("below the offset") << 7u << 0;
    QTest::newRow("past the table") << 300u << 0;
  }
  void keyPositions() {
    QFETCH(uint, keycode);
    QFETCH(int, code);
    QCOMPARE(VirtualKeyFromPosition(keycode), code);
  }
};

// The class is declared in a .cpp, so moc's output is included after it; without that the test's
// meta-object would be undefined at link time.
VORTELLE_GUI_TEST_MAIN(KeysGuiTest)
#include "keys_gui_test.moc"
