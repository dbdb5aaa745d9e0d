// Bad input through the real windows: map files that cannot be used, picture exports that
// cannot be written, and text in the spin edits. Every message is the program's own message
// box, closed by a click as a player would; afterwards the program goes on.
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "engine/match.h"
#include "gui_main.h"
#include "platform/controls.h"
#include "platform/spin_edit.h"
#include "screens/forms.h"
#include "screens/main.h"
#include "screens/options.h"
#include "screens/play.h"
#include "screens/settings.h"

using namespace vortelle;
using namespace vortelle::testing;

namespace {

// Clicks OK on every message box the program opens, after noting what it said.
class TBoxCloser {
 public:
  struct TShown {
    QString Text;
    QString Title;
    QMessageBox::Icon Icon;
  };
  QList<TShown> Shown;

  TBoxCloser() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || !box->isVisible()) return;
      Shown << TShown{box->text(), box->windowTitle(), box->icon()};
      QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    timer_.start();
  }

  QStringList Texts() const {
    QStringList texts;
    for (const TShown& s : Shown) texts << s.Text;
    return texts;
  }

 private:
  QTimer timer_;
};

// Types over a field's text, as a player does: select all, then the keys (Backspace for none).
void Type(QWidget* field, QLineEdit* line, const QString& text) {
  field->setFocus();
  line->selectAll();
  if (text.isEmpty())
    QTest::keyClick(field, Qt::Key_Backspace);
  else
    QTest::keyClicks(field, text);
}

constexpr uid_t kNobody = 65534;

QByteArray LittleEndian(std::uint32_t v, int bytes) {
  QByteArray out;
  for (int i = 0; i < bytes; ++i) out.append(char((v >> (8 * i)) & 0xFF));
  return out;
}

// An 8-bit run-length encoded bitmap whose header claims 5000 x 5000 pixels.
QByteArray HugeBitmap() {
  const std::uint32_t data_start = 14 + 40 + 256 * 4;
  QByteArray b =
      "BM" + LittleEndian(data_start + 2, 4) + LittleEndian(0, 4) + LittleEndian(data_start, 4);
  b += LittleEndian(40, 4) + LittleEndian(5000, 4) + LittleEndian(5000, 4) + LittleEndian(1, 2) +
       LittleEndian(8, 2) + LittleEndian(1, 4) + LittleEndian(2, 4) + QByteArray(16, '\0');
  b += QByteArray(256 * 4, '\0') + QByteArray("\x00\x01", 2);
  return b;
}

// A Windows icon: it has a picture in it, but it is no bitmap file.
QByteArray Icon() {
  QByteArray png;
  {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
  }
  QByteArray b = LittleEndian(0, 2) + LittleEndian(1, 2) + LittleEndian(1, 2);
  b += QByteArray("\x10\x10\x00\x00", 4) + LittleEndian(1, 2) + LittleEndian(32, 2) +
       LittleEndian(std::uint32_t(png.size()), 4) + LittleEndian(22, 4);
  return b + png;
}

void Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  QCOMPARE(f.write(bytes), bytes.size());
}

// A black picture of 120 x 90 with one white pixel, in a file format Qt writes.
QByteArray GoodPicture(const char* format) {
  QImage image(120, 90, QImage::Format_RGB32);
  image.fill(Qt::black);
  image.setPixel(60, 45, qRgb(255, 255, 255));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

QByteArray GoodBitmap() {
  return GoodPicture("BMP");
}

}  // namespace

class BadInputTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TBoxCloser> boxes_;
  QTemporaryDir dir_;
  int points_ = 0;  // message points of the last match
  int last_round_ = -1;
  int last_tick_ = 0;

  QString Path(const QString& name) const { return dir_.filePath(name); }

  // Clicks Go! and plays the match to its end; script runs at every message point.
  void Play(const std::function<void(const TMessagePoint&)>& script) {
    points_ = 0;
    last_round_ = -1;
    last_tick_ = 0;
    PlayMatch([&](const TMessagePoint& p) {
      ++points_;
      if (p.Match != nullptr) {
        last_round_ = p.Match->RoundIndex();
        last_tick_ = p.Match->Tick();
      }
      script(p);
    });
  }

  // Through the Options window: "Use other map", the name typed into the field, Done.
  static void ChooseMapFile(const QString& name) {
    QTest::mouseClick(SettingsForm->OptionBtn, Qt::LeftButton);
    QTest::mouseClick(OptionForm->RdioBtn2, Qt::LeftButton);
    Type(OptionForm->MapEdit, OptionForm->MapEdit, name);
    QTest::mouseClick(OptionForm->BitBtn1, Qt::LeftButton);
  }

  // After a map message: the match is over, the Settings window stays hidden until Esc.
  void ExpectMatchEndedByTheMap() {
    QVERIFY(!SettingsForm->MatchRunning());
    QVERIFY(PlayForm->isVisible());
    QVERIFY(!SettingsForm->isVisible());
    QVERIFY(!PlayForm->Labels().Visible(TPlayLabel::GameOverLbl));
    QTest::keyClick(PlayForm, Qt::Key_Escape);
    QVERIFY(SettingsForm->isVisible());
    QVERIFY(SettingsForm->GoBtn->isEnabled());
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    Write(Path("arena.bmp"), GoodBitmap());
    Write(Path("arena"), GoodBitmap());
    Write(Path("arena.tif"), GoodBitmap());
    Write(Path("icon.bmp"), Icon());
    Write(Path("icon.ico"), Icon());
    Write(Path("drawing.wmf"), QByteArray("\xd7\xcd\xc6\x9a", 4) + QByteArray(40, '\0'));
    Write(Path("cut.png"), GoodPicture("PNG").left(GoodPicture("PNG").size() / 2));
    Write(Path("arena.png"), GoodPicture("PNG"));
    Write(Path("broken.bmp"), "BM" + QByteArray(200, '\x7f'));
    Write(Path("cut.bmp"), GoodBitmap().left(GoodBitmap().size() / 2));
    Write(Path("huge.bmp"), HugeBitmap());
    QVERIFY(QDir(dir_.path()).mkdir("folder.bmp"));
  }

  void init() {
    boxes_ = std::make_unique<TBoxCloser>();
    QVERIFY(OpenQuickMatchWindows());
  }
  void cleanup() {
    DestroyForms();
    boxes_.reset();
  }

  void mapFileThatCannotBeUsed_data() {
    QTest::addColumn<QString>("name");  // typed into the map field; relative to the test folder
    QTest::addColumn<QString>("message");
    const QString open = QStringLiteral("Cannot open file ");
    const QString invalid = QStringLiteral("Bitmap image is not valid");
    QTest::newRow("empty name") << ""
                                << "Unknown picture file extension (.)";
    QTest::newRow("no extension") << "arena"
                                  << "Unknown picture file extension (.)";
    QTest::newRow("a picture type we do not read") << "arena.tif"
                                                   << "Unknown picture file extension (.tif)";
    QTest::newRow("an icon") << "icon.ico"
                             << "Can only modify an image if it contains a bitmap";
    QTest::newRow("a metafile") << "drawing.wmf"
                                << "Can only modify an image if it contains a bitmap";
    QTest::newRow("a PNG cut short") << "cut.png" << invalid;
    QTest::newRow("missing file") << "missing.bmp" << open + Path("missing.bmp");
    QTest::newRow("a folder") << "folder.bmp" << open + Path("folder.bmp");
    QTest::newRow("not a bitmap inside") << "broken.bmp" << invalid;
    QTest::newRow("an icon named .bmp") << "icon.bmp" << invalid;
    QTest::newRow("cut short") << "cut.bmp" << invalid;
    QTest::newRow("too large") << "huge.bmp"
                               << "Bitmap image is too large (5000 x 5000 pixels)";
  }
  void mapFileThatCannotBeUsed() {
    QFETCH(QString, name);
    QFETCH(QString, message);
    const QString typed = name.isEmpty() ? QString() : Path(name);
    ChooseMapFile(typed);
    Play([](const TMessagePoint&) {});

    QCOMPARE(boxes_->Texts(), QStringList{message});
    QCOMPARE(boxes_->Shown[0].Title, QStringLiteral("Vortelle"));
    QCOMPARE(boxes_->Shown[0].Icon, QMessageBox::Critical);
    QCOMPARE(points_, 0);  // it ended at the first round start, before the banner
    ExpectMatchEndedByTheMap();

    // Nothing is lost: the field keeps the name, and the next match on a premade map plays.
    QCOMPARE(OptionForm->MapEdit->Text(), typed);
    QTest::mouseClick(SettingsForm->OptionBtn, Qt::LeftButton);
    QTest::mouseClick(OptionForm->RdioBtn1, Qt::LeftButton);
    QTest::mouseClick(OptionForm->BitBtn1, Qt::LeftButton);
    Play([](const TMessagePoint& p) {
      if (AtTickEnd(p, 3)) PostKey(Qt::Key_5, Qt::KeypadModifier);  // rider 2 turns back
    });
    QCOMPARE(boxes_->Shown.size(), 1);
    QCOMPARE(last_tick_, 4);
    QVERIFY(PlayForm->Labels().Visible(TPlayLabel::GameOverLbl));
    QVERIFY(SettingsForm->isVisible());
  }

  void mapFileDeletedBetweenRounds() {
    const QString file = Path("deleted.bmp");
    Write(file, GoodBitmap());
    SettingsForm->RoundsEdit->SetValue(3);
    ChooseMapFile(file);
    Play([&](const TMessagePoint& p) {
      if (AtTickEnd(p, 3)) {
        QFile::remove(file);
        PostKey(Qt::Key_5, Qt::KeypadModifier);  // the first round ends in its fourth tick
      }
    });
    QCOMPARE(boxes_->Texts(), QStringList{QStringLiteral("Cannot open file ") + file});
    QCOMPARE(last_round_, 0);  // the second round never showed its banner
    QCOMPARE(PlayForm->Labels().Caption(TPlayLabel::ScoreP1Lbl), std::string("10"));
    ExpectMatchEndedByTheMap();
  }

  void pictureMapPlays() {
    ChooseMapFile(Path("arena.png"));
    Play([](const TMessagePoint& p) {
      if (AtTickEnd(p, 3)) PostKey(Qt::Key_5, Qt::KeypadModifier);  // rider 2 turns back
    });
    QVERIFY(boxes_->Shown.isEmpty());
    QCOMPARE(last_tick_, 4);
    // The round's map is the picture, framed: its white pixel is where the file has it.
    const TPicture& map = PlayForm->Arena().MapPicture();
    QCOMPARE(map.Width, 120);
    QCOMPARE(map.Height, 90);
    QCOMPARE(map.Pixels[45 * 120 + 60], clWhite);
    QCOMPARE(map.Pixels[45 * 120 + 61], clBlack);
    QVERIFY(PlayForm->Labels().Visible(TPlayLabel::GameOverLbl));
  }

  void exportThatCannotBeWritten_data() {
    QTest::addColumn<QString>("why");
    QTest::newRow("a folder takes the name") << "folder";
    QTest::newRow("the current folder was removed") << "removed";
    QTest::newRow("a read-only folder") << "read-only";
  }
  void exportThatCannotBeWritten() {
    QFETCH(QString, why);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString old = QDir::currentPath();
    const QString here = dir.filePath("here");
    QVERIFY(QDir(dir.path()).mkdir("here"));
    QVERIFY(QDir::setCurrent(here));
    struct Restore {
      QString dir, here;
      ~Restore() {
        if (getuid() == 0 && geteuid() != 0 && seteuid(0) != 0) std::abort();
        QFile::setPermissions(here, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir::setCurrent(dir);
      }
    } restore{old, here};
    if (why == "folder") QVERIFY(QDir(here).mkdir("Cycles"));
    if (why == "removed") QVERIFY(QDir(here).removeRecursively());
    // Root writes into any folder: there the keys are typed by a user without those rights.
    const bool as_nobody = why == "read-only" && geteuid() == 0;
    if (why == "read-only") {
      const QFile::Permissions read_only = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                           QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
      QVERIFY(QFile::setPermissions(dir.path(), read_only | QFile::WriteOwner));
      QVERIFY(QFile::setPermissions(here, read_only));
    }

    PlayForm->close();  // back to the title window
    QVERIFY(QTest::qWaitForWindowExposed(MainForm));
    if (as_nobody) QCOMPARE(seteuid(kNobody), 0);
    QTest::keyClicks(MainForm, QStringLiteral("`pm0"));
    if (as_nobody) QCOMPARE(seteuid(0), 0);
    QCOMPARE(boxes_->Texts(), QStringList{QStringLiteral("Cannot create file Cycles")});
    QCOMPARE(boxes_->Shown[0].Icon, QMessageBox::Critical);
    QVERIFY(!QFileInfo(QDir(here).filePath("Cycles")).isFile());
    QVERIFY(MainForm->Label1->isVisible());
    QCOMPARE(MainForm->Label1->Caption(), QStringLiteral("pm0"));
    // The window goes on: the next keys start the sequence over, and New Game still works.
    QTest::keyClick(MainForm, Qt::Key_X);
    QCOMPARE(MainForm->Label1->Caption(), QStringLiteral("x"));
    QVERIFY(!MainForm->Label2->isVisible());
    MainForm->NewGame1->trigger();
    QVERIFY(PlayForm->isVisible() && SettingsForm->isVisible());
    QCOMPARE(boxes_->Shown.size(), 1);
  }

  void speedRatioText_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("ratio");
    QTest::addColumn<bool>("play");
    QTest::newRow("negative: no wait at all") << "-2000" << -2000 << true;
    QTest::newRow("beyond 32 bits reads as 0") << "99999999999" << 0 << true;
    QTest::newRow("below 32 bits reads as 0") << "-99999999999" << 0 << false;
    QTest::newRow("the largest whole number") << "2147483647" << 2147483647 << false;
    QTest::newRow("one past it reads as 0") << "2147483648" << 0 << false;
    QTest::newRow("empty reads as 0") << "" << 0 << false;
    QTest::newRow("letters are refused") << "7abc" << 7 << true;
  }
  void speedRatioText() {
    QFETCH(QString, typed);
    QFETCH(int, ratio);
    QFETCH(bool, play);
    SettingsForm->SpeedEdit->SetValue(1);  // the ratio is then the wait per tick in ms
    QTest::mouseClick(SettingsForm->OptionBtn, Qt::LeftButton);
    QVERIFY(QTest::qWaitForWindowActive(OptionForm));
    TCSpinEdit* edit = OptionForm->SpeedRatioEdit;
    Type(edit, edit->findChild<QLineEdit*>(), typed);
    QTest::mouseClick(OptionForm->BitBtn1, Qt::LeftButton);  // Done: the field loses the focus
    QCOMPARE(edit->text(), QString::number(ratio));
    QCOMPARE(SettingsForm->ReadMatchSettings().SpeedRatio, ratio);
    if (!play) return;

    int read = 1;
    qint64 slowest_tick = 0;
    QElapsedTimer clock;
    Play([&](const TMessagePoint& p) {
      if (p.Match == nullptr || p.Paused) return;
      read = p.Match->Settings().SpeedRatio;
      if (p.Match->Tick() > 1) slowest_tick = std::max(slowest_tick, clock.elapsed());
      clock.start();
      if (AtTickEnd(p, 3)) PostKey(Qt::Key_5, Qt::KeypadModifier);
    });
    QCOMPARE(read, ratio);
    QCOMPARE(last_tick_, 4);
    // At speed 1 a tick waits ratio ms; a negative ratio must not wait its size.
    QVERIFY2(slowest_tick < std::max(ratio, 0) + 1000, qPrintable(QString::number(slowest_tick)));
    QVERIFY(boxes_->Shown.isEmpty());
  }

  void settingsFieldsGivenText_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("value");
    QTest::newRow("players above 4") << "Players"
                                     << "9" << 4;
    QTest::newRow("players 0") << "Players"
                               << "0" << 1;
    QTest::newRow("players: letters leave the field as it was") << "Players"
                                                                << "x" << 2;
    QTest::newRow("rounds empty") << "Rounds"
                                  << "" << 1;
    QTest::newRow("rounds: a lone minus") << "Rounds"
                                          << "-" << 1;
    QTest::newRow("rounds beyond 32 bits read as the minimum") << "Rounds"
                                                               << "99999999999" << 1;
    QTest::newRow("speed 0") << "Speed"
                             << "0" << 1;
  }
  void settingsFieldsGivenText() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(int, value);
    TCSpinEdit* edit = field == "Players"  ? SettingsForm->PlayersEdit
                       : field == "Rounds" ? SettingsForm->RoundsEdit
                                           : SettingsForm->SpeedEdit;
    QVERIFY(QTest::qWaitForWindowActive(SettingsForm));
    Type(edit, edit->findChild<QLineEdit*>(), typed);
    TMatchSettings read;
    Play([&](const TMessagePoint& p) {
      if (p.Match != nullptr) read = p.Match->Settings();
      QMetaObject::invokeMethod(PlayForm, &QWidget::close, Qt::QueuedConnection);
    });
    const int got = field == "Players"  ? read.Players
                    : field == "Rounds" ? read.Rounds
                                        : read.Speed;
    QCOMPARE(got, value);
    QCOMPARE(edit->text(), QString::number(value));  // Go! took the focus and corrected it
    QVERIFY(boxes_->Shown.isEmpty());
  }
};

VORTELLE_GUI_TEST_MAIN(BadInputTest)
#include "bad_input_test.moc"
