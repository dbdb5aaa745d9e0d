// Remembered settings: the file's values and their checks, and the windows put back as the
// player left them.
#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

#include "engine/match.h"
#include "gui_main.h"
#include "input/key_table.h"
#include "platform/controls.h"
#include "platform/message.h"
#include "platform/spin_edit.h"
#include "prefs/prefs.h"
#include "prefs/remembered.h"
#include "screens/about.h"
#include "screens/forms.h"
#include "screens/key.h"
#include "screens/keys.h"
#include "screens/main.h"
#include "screens/options.h"
#include "screens/play.h"
#include "screens/settings.h"

using namespace vortelle;

namespace {

// The windows' first-start values and ranges, written out so that the file checks can run on
// their own.
TPrefs Defaults() {
  TPrefs p;
  for (std::size_t r = 0; r < 4; ++r) {
    p.Kind[r] = {QStringLiteral("Human"), -1};
    p.Difficulty[r] = {QStringLiteral("Select"), -1};
  }
  return p;
}

TPrefLimits Limits(int difficulty_entries = 3) {
  TPrefLimits l;
  l.Players = {1, 4};
  l.Rounds = {1, 999999};
  l.Speed = {1, 999};
  l.SpeedRatio = {0, 0};
  l.MapEntries = 5;
  l.BulletsEntries = 2;
  l.StrengthEntries = 3;
  l.KindEntries = {2, 2, 2, 2};
  l.DifficultyEntries.fill(difficulty_entries);
  return l;
}

// Values unlike the defaults in every field.
TPrefs Good() {
  TPrefs p = Defaults();
  p.Players = 4;
  p.Rounds = 25;
  p.Speed = 120;
  p.OtherMap = true;
  p.Map = {QStringLiteral("Talvori"), 2};
  p.MapFile = QStringLiteral("/home/someone/maps/a map.bmp");
  p.Bullets = {QStringLiteral("On"), 1};
  p.Strength = {QStringLiteral("Strong"), 2};
  p.StrengthEnabled = true;
  p.SpeedRatio = 250;
  p.Kind[1] = {QStringLiteral("Computer"), 1};
  p.Difficulty[1] = {QStringLiteral("Hard"), 2};
  p.Kind[2] = {QStringLiteral("computer"), -1};
  p.Difficulty[2] = {QStringLiteral("Easy"), 0};
  p.Sound = false;
  p.FullScreen = true;
  p.TitleSize = QSize(640, 400);
  p.TitlePlace = QPoint(100, 80);
  p.TitleMaximized = false;
  p.Keys = LaptopKeys();
  p.Keys.Pause = 'Y';
  p.Colours = TPalette::ColourSafe;
  return p;
}

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& text) {
  const QString path = dir.filePath(name);
  QFile f(path);
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write(text);
  return path;
}

// The good values as the program writes them, with one line of one group replaced by a raw
// line ("Key=text" as a person might type it).
QByteArray GoodFileWith(const QTemporaryDir& dir, const QString& group, const QByteArray& line) {
  const QString path = dir.filePath(QStringLiteral("good.ini"));
  QFile::remove(path);
  {
    QSettings s(path, QSettings::IniFormat);
    SavePrefs(s, Good());
  }
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  QList<QByteArray> lines = f.readAll().split('\n');
  const QByteArray key = line.left(line.indexOf('=') + 1);
  bool in_group = false, replaced = false;
  for (QByteArray& l : lines) {
    if (l.startsWith('[')) in_group = l == "[" + group.toUtf8() + "]";
    if (in_group && !key.isEmpty() && l.startsWith(key)) {
      l = line;
      replaced = true;
    }
  }
  if (!replaced) {
    // A key the program never writes (the version is written under General).
    for (qsizetype i = 0; i < lines.size(); ++i)
      if (lines[i] == "[" + group.toUtf8() + "]") {
        lines.insert(i + 1, line);
        replaced = true;
        break;
      }
  }
  if (!replaced) lines << "[" + group.toUtf8() + "]" << line;
  return lines.join('\n');
}

TPrefs Load(const QString& path, const TPrefLimits& limits = Limits()) {
  QSettings s(path, QSettings::IniFormat);
  return LoadPrefs(s, Defaults(), limits);
}

using Mutation = std::function<void(TPrefs&)>;

}  // namespace

Q_DECLARE_METATYPE(Mutation)

class RememberedTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  QString file_;

  std::unique_ptr<QSettings> File() {
    return std::make_unique<QSettings>(file_, QSettings::IniFormat);
  }
  // The program's start: fresh windows, then the remembered values.
  std::unique_ptr<TRemembered> Start() {
    CreateForms();
    SettingsForm->Host().SetSleepScale(0.0);
    return std::make_unique<TRemembered>(File());
  }
  void Stop(std::unique_ptr<TRemembered>& r) {
    r.reset();
    DestroyForms();
  }

 private slots:
  // Other parts keep their groups in the user's settings file; here that file is file_.
  void initTestCase() {
    QVERIFY(dir_.isValid());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir_.path());
  }
  void init() {
    QVERIFY(dir_.isValid());
    file_ = dir_.filePath(QStringLiteral("vortelle/vortelle.ini"));
    QFile::remove(file_);
    SetErrorSink([](const QString& m) { QFAIL(qPrintable(QStringLiteral("message: ") + m)); });
  }
  void cleanup() {
    // The keys and colours outlive the windows, as in the program; the next test starts anew.
    SetActiveKeys(ClassicKeys());
    SetActivePalette(TPalette::Classic);
    SetErrorSink({});
  }

  // --- The file on its own -------------------------------------------------------------------

  void aBadValueFallsBackAlone_data() {
    QTest::addColumn<QString>("group");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<Mutation>("expected");  // applied to the good values
    const TPrefs d = Defaults();
    auto row = [](const char* name, const char* group, const char* line, Mutation m) {
      QTest::newRow(name) << QString::fromLatin1(group) << QByteArray(line) << m;
    };
    row("players below", "Settings", "Players=0", [d](TPrefs& p) { p.Players = d.Players; });
    row("players above", "Settings", "Players=5", [d](TPrefs& p) { p.Players = d.Players; });
    row("players text", "Settings", "Players=four", [d](TPrefs& p) { p.Players = d.Players; });
    row("players fraction", "Settings", "Players=2.5", [d](TPrefs& p) { p.Players = d.Players; });
    row("players list", "Settings", "Players=3, 4", [d](TPrefs& p) { p.Players = d.Players; });
    row("players empty", "Settings", "Players=", [d](TPrefs& p) { p.Players = d.Players; });
    row("players variant", "Settings", "Players=@Variant(\\0\\0\\0\\x6@\\b\\0\\0\\0\\0\\0\\0)",
        [d](TPrefs& p) { p.Players = d.Players; });
    row("rounds above", "Settings", "Rounds=1000000", [d](TPrefs& p) { p.Rounds = d.Rounds; });
    row("rounds highest", "Settings", "Rounds=999999", [](TPrefs& p) { p.Rounds = 999999; });
    row("speed negative", "Settings", "Speed=-1", [d](TPrefs& p) { p.Speed = d.Speed; });
    row("ratio beyond int", "Options", "SpeedRatio=99999999999",
        [d](TPrefs& p) { p.SpeedRatio = d.SpeedRatio; });
    // No bounds on the ratio: any whole number is what the player may have typed.
    row("ratio negative", "Options", "SpeedRatio=-700", [](TPrefs& p) { p.SpeedRatio = -700; });
    // The About window's extra "Logo" entries are gone after a restart; the text stays.
    row("map index of an added Logo", "Options", "MapIndex=6",
        [d](TPrefs& p) { p.Map.Index = d.Map.Index; });
    row("map index below none", "Options", "MapIndex=-2",
        [d](TPrefs& p) { p.Map.Index = d.Map.Index; });
    row("difficulty index past the list", "Options", "Difficulty2Index=3",
        [d](TPrefs& p) { p.Difficulty[1].Index = d.Difficulty[1].Index; });
    row("bullets text list", "Options", "Bullets=On, Off",
        [d](TPrefs& p) { p.Bullets.Text = d.Bullets.Text; });
    row("kind with a tab", "Options", "Player2=Com\\tputer",
        [d](TPrefs& p) { p.Kind[1].Text = d.Kind[1].Text; });
    row("typed kind", "Options", "Player4=Robot", [](TPrefs& p) { p.Kind[3].Text = "Robot"; });
    row("map source", "Options", "OtherMap=maybe", [d](TPrefs& p) { p.OtherMap = d.OtherMap; });
    row("strength switch", "Options", "StrengthEnabled=1",
        [d](TPrefs& p) { p.StrengthEnabled = d.StrengthEnabled; });
    row("sound upper case", "Game", "Sound=FALSE", [d](TPrefs& p) { p.Sound = d.Sound; });
    row("full screen word", "Game", "FullScreen=yes",
        [d](TPrefs& p) { p.FullScreen = d.FullScreen; });
    row("title width zero", "TitleWindow", "Width=0", [](TPrefs& p) { p.TitleSize.reset(); });
    row("title top text", "TitleWindow", "Top=high", [](TPrefs& p) { p.TitlePlace.reset(); });
    row("title left far", "TitleWindow", "Left=200000", [](TPrefs& p) { p.TitlePlace.reset(); });
    // The keys are one value: one bad key gives the classic table back.
    row("key used twice", "Keys", "Player1Up=74", [d](TPrefs& p) { p.Keys = d.Keys; });
    row("key is Esc", "Keys", "Pause=27", [d](TPrefs& p) { p.Keys = d.Keys; });
    row("key is F11", "Keys", "Player3Fire=122", [d](TPrefs& p) { p.Keys = d.Keys; });
    row("key as a letter", "Keys", "Player2Fire=B", [d](TPrefs& p) { p.Keys = d.Keys; });
    row("key past the codes", "Keys", "Player4Down=256", [d](TPrefs& p) { p.Keys = d.Keys; });
    row("key moved", "Keys", "Player2Fire=86", [](TPrefs& p) { p.Keys.Rider[1][4] = 'V'; });
    row("colours unknown", "Game", "Colours=Rainbow", [d](TPrefs& p) { p.Colours = d.Colours; });
    row("colours classic", "Game", "Colours=Classic",
        [](TPrefs& p) { p.Colours = TPalette::Classic; });
    // Longer than a line edit holds.
    QTest::newRow("map file too long")
        << QStringLiteral("Options") << "MapFile=" + QByteArray(40000, 'x')
        << Mutation([d](TPrefs& p) { p.MapFile = d.MapFile; });
    // A later version's file: what this version knows is read as usual.
    row("newer version", "General", "Version=9", [](TPrefs&) {});
    row("stray lines", "Options", "\x01\xff garbage\n=\n;", [](TPrefs&) {});
  }
  void aBadValueFallsBackAlone() {
    QFETCH(QString, group);
    QFETCH(QByteArray, line);
    QFETCH(Mutation, expected);
    const QString path =
        WriteFile(dir_, QStringLiteral("case.ini"), GoodFileWith(dir_, group, line));
    TPrefs want = Good();
    expected(want);
    const TPrefs got = Load(path);
    QVERIFY(got == want);
  }

  // The difficulty index is checked against the box's entries, however many there are.
  void theListLengthDecides() {
    const QString path = WriteFile(dir_, QStringLiteral("case.ini"),
                                   GoodFileWith(dir_, "Options", "Difficulty2Index=3"));
    QCOMPARE(Load(path, Limits(3)).Difficulty[1].Index, -1);
    QCOMPARE(Load(path, Limits(4)).Difficulty[1].Index, 3);
  }

  void whatCannotBeReadIsTheDefaults_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("directory");
    QTest::newRow("no file") << QByteArray() << false;
    QByteArray noise;
    for (int i = 0; i < 4096; ++i) noise.append(char((i * 7919 + 13) % 256));
    QTest::newRow("noise") << noise << false;
    QTest::newRow("a folder in its place") << QByteArray() << true;
    QTest::newRow("only a header") << QByteArray("[Settings]\n") << false;
  }
  void whatCannotBeReadIsTheDefaults() {
    QFETCH(QByteArray, content);
    QFETCH(bool, directory);
    const QString path = dir_.filePath(QStringLiteral("unreadable.ini"));
    QDir(path).removeRecursively();
    QFile::remove(path);
    if (directory)
      QVERIFY(QDir().mkpath(path));
    else if (!content.isEmpty())
      WriteFile(dir_, QStringLiteral("unreadable.ini"), content);
    QVERIFY(Load(path) == Defaults());
  }

  void textsSurviveTheFile_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("comma") << QStringLiteral("On, Off");
    QTest::newRow("quotes") << QStringLiteral("\"Hard\"");
    QTest::newRow("at sign") << QStringLiteral("@Variant(x)");
    QTest::newRow("ini syntax") << QStringLiteral("[a]=b;c#d");
    QTest::newRow("spaces") << QStringLiteral("  Hard  ");
    QTest::newRow("backslashes") << QStringLiteral("C:\\maps\\x.bmp");
    QTest::newRow("not ascii") << QStringLiteral("Schwer \u00fc\u4e2d\U0001F600");
  }
  void textsSurviveTheFile() {
    QFETCH(QString, text);
    TPrefs p = Good();
    p.Map.Text = text;
    p.MapFile = text;
    p.Difficulty[3].Text = text;
    {
      QSettings s(file_, QSettings::IniFormat);
      SavePrefs(s, p);
    }
    QVERIFY(Load(file_) == p);
  }

  void theVersionIsNeverLowered_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<int>("after");
    QTest::newRow("none") << QByteArray() << kPrefsVersion;
    QTest::newRow("older") << QByteArray("Version=0\n") << kPrefsVersion;
    QTest::newRow("damaged") << QByteArray("Version=x\n") << kPrefsVersion;
    QTest::newRow("newer") << QByteArray("Version=7\n") << 7;
  }
  void theVersionIsNeverLowered() {
    QFETCH(QByteArray, before);
    QFETCH(int, after);
    const QString path = WriteFile(dir_, QStringLiteral("version.ini"), before);
    {
      QSettings s(path, QSettings::IniFormat);
      SavePrefs(s, Good());
    }
    QSettings s(path, QSettings::IniFormat);
    QCOMPARE(s.value(QStringLiteral("Version")).toString(), QString::number(after));
  }

  // --- The windows -------------------------------------------------------------------------

  // With no file the windows are as they are made, and the defaults are read from them.
  void noFileIsTheFirstStart() {
    CreateForms();
    TRemembered probe(
        std::make_unique<QSettings>(dir_.filePath("none/none.ini"), QSettings::IniFormat));
    const TPrefs made = probe.Current();
    QVERIFY(made == Defaults());
    QVERIFY(probe.Defaults() == Defaults());
    QVERIFY(!QFile::exists(dir_.filePath("none/none.ini")));
    QCOMPARE(SettingsForm->ReadMatchSettings().PremadeMap, std::string("Blank"));
    QVERIFY(!OptionForm->BStrengthCBox->isEnabled());
    QVERIFY(MainForm->Sound1->isChecked());
    QVERIFY(!PlayForm->FullScreen());
    DestroyForms();
  }

  // What a player did in the windows comes back after a restart, control by control, and no
  // handler runs while it is put back.
  void aRestartBringsBackWhatThePlayerLeft() {
    auto r = Start();
    TOptionForm& o = *OptionForm;
    SettingsForm->PlayersEdit->setFocus();
    QTest::keyClick(SettingsForm->PlayersEdit, Qt::Key_Up);  // 3
    SettingsForm->RoundsEdit->SetValue(35);
    // Bullets: "On" chosen, then "xyz" typed: the strength box stays enabled.
    o.BulletsCBox->setFocus();
    QTest::keyClick(o.BulletsCBox, Qt::Key_Down);
    QTest::keyClick(o.BulletsCBox, Qt::Key_Down);
    QCOMPARE(o.BulletsCBox->ItemIndex(), 1);
    o.BulletsCBox->lineEdit()->selectAll();
    QTest::keyClicks(o.BulletsCBox->lineEdit(), QStringLiteral("xyz"));
    QCOMPARE(o.BulletsCBox->ItemIndex(), -1);
    QVERIFY(o.BStrengthCBox->isEnabled());
    // Rider 2: "Computer" chosen from the list, then double-clicked back to "Human": the entry
    // stays chosen while the text says Human.
    o.PlayerCBox[1]->setFocus();
    QTest::keyClick(o.PlayerCBox[1], Qt::Key_Down);
    QTest::keyClick(o.PlayerCBox[1], Qt::Key_Down);
    QTest::mouseDClick(o.PlayerCBox[1]->lineEdit(), Qt::LeftButton);
    QCOMPARE(o.PlayerCBox[1]->Text(), QStringLiteral("Human"));
    QCOMPARE(o.PlayerCBox[1]->ItemIndex(), 1);
    // Rider 3: double-clicked to "Computer", difficulty typed.
    QTest::mouseDClick(o.PlayerCBox[2]->lineEdit(), Qt::LeftButton);
    o.DifficultCBox[2]->lineEdit()->selectAll();
    QTest::keyClicks(o.DifficultCBox[2]->lineEdit(), QStringLiteral("Medium"));
    // The other map, typed.
    QTest::mouseClick(o.RdioBtn2, Qt::LeftButton);
    QTest::keyClicks(o.MapEdit, QStringLiteral("/tmp/m.bmp"));
    MainForm->Sound1->trigger();
    PlayForm->SetFullScreen(true);
    r->SaveNow();
    const TPrefs left = r->Current();
    const TMatchSettings match_left = SettingsForm->ReadMatchSettings();
    Stop(r);
    QVERIFY(QFile::exists(file_));

    CreateForms();
    int handlers = 0;
    for (TComboBox* b : {OptionForm->BulletsCBox, OptionForm->PlayerCBox[1],
                         OptionForm->PlayerCBox[2], OptionForm->ComboBox1})
      b->OnChange = [&handlers] { ++handlers; };
    r = std::make_unique<TRemembered>(File());
    QCOMPARE(handlers, 0);
    QVERIFY(r->Current() == left);
    const TMatchSettings match_back = SettingsForm->ReadMatchSettings();
    QCOMPARE(match_back.Players, 3);
    QCOMPARE(match_back.Rounds, 35);
    QCOMPARE(match_back.BulletsIndex, -1);
    QCOMPARE(match_back.KindText, match_left.KindText);
    QCOMPARE(match_back.DifficultyText, match_left.DifficultyText);
    QCOMPARE(match_back.DifficultyIndex, match_left.DifficultyIndex);
    QCOMPARE(match_back.MapChoice, kCustomMapChoice);
    QCOMPARE(match_back.CustomMapFile, std::string("/tmp/m.bmp"));
    QCOMPARE(OptionForm->BulletsCBox->Text(), QStringLiteral("xyz"));
    QVERIFY(OptionForm->BStrengthCBox->isEnabled());
    QCOMPARE(OptionForm->BStrengthCBox->Color(), clWindow);
    QCOMPARE(OptionForm->PlayerCBox[1]->ItemIndex(), 1);
    QVERIFY(!OptionForm->DifficultCBox[1]->isEnabled());
    QVERIFY(OptionForm->DifficultCBox[2]->isEnabled());
    QCOMPARE(OptionForm->DifficultCBox[2]->Color(), clWindow);
    QVERIFY(OptionForm->MapEdit->isEnabled());
    QVERIFY(!OptionForm->ComboBox1->isEnabled());
    QVERIFY(OptionForm->LoadBtn->isEnabled());
    QVERIFY(!MainForm->Sound1->isChecked());
    QVERIFY(PlayForm->FullScreen());
    Stop(r);
  }

  // The About window's extra "Logo" entries are not kept: the list is five long again and the
  // chosen one comes back as its text.
  void addedLogoEntriesAreNotRemembered() {
    auto r = Start();
    for (int i = 0; i < 3; ++i) AboutForm->Image4Click();
    QCOMPARE(OptionForm->ComboBox1->count(), 8);
    OptionForm->ComboBox1->setFocus();
    for (int i = 0; i < 7; ++i) QTest::keyClick(OptionForm->ComboBox1, Qt::Key_Down);
    QCOMPARE(OptionForm->ComboBox1->ItemIndex(), 6);
    r->SaveNow();
    Stop(r);
    r = Start();
    QCOMPARE(OptionForm->ComboBox1->count(), 5);
    QCOMPARE(OptionForm->ComboBox1->ItemIndex(), -1);
    QCOMPARE(OptionForm->ComboBox1->Text(), QStringLiteral("Logo"));
    QCOMPARE(SettingsForm->ReadMatchSettings().PremadeMap, std::string("Logo"));
    Stop(r);
  }

  // A remote rider belongs to the network game hosted at the time: the file says Human, and
  // the next start offers no "Remote".
  void aRemoteRiderIsRememberedAsHuman() {
    auto r = Start();
    OptionForm->OfferRemote(true);
    TComboBox* kind = OptionForm->PlayerCBox[2];
    kind->setFocus();
    for (int i = 0; i < 3; ++i) QTest::keyClick(kind, Qt::Key_Down);
    QCOMPARE(kind->Text(), QStringLiteral("Remote"));
    QCOMPARE(OptionForm->RemoteRiders(), std::uint8_t(0b0100));
    r->SaveNow();
    QCOMPARE(r->Current().Kind[2].Text, QStringLiteral("Human"));
    QFile f(file_);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    QVERIFY2(!text.toLower().contains("remote"), text.constData());
    f.close();
    Stop(r);
    r = Start();
    QCOMPARE(OptionForm->PlayerCBox[2]->Text(), QStringLiteral("Human"));
    QCOMPARE(OptionForm->PlayerCBox[2]->count(), 2);
    Stop(r);
  }

  // One bad value in the file: that control is as at the first start, the rest as remembered.
  void aDamagedValueLeavesTheRest() {
    QDir().mkpath(QFileInfo(file_).path());
    QFile::copy(
        WriteFile(dir_, QStringLiteral("src.ini"), GoodFileWith(dir_, "Settings", "Speed=fast")),
        file_);
    auto r = Start();
    QCOMPARE(SettingsForm->SpeedEdit->Value(), 60);
    QCOMPARE(SettingsForm->PlayersEdit->Value(), 4);
    QCOMPARE(OptionForm->BStrengthCBox->Text(), QStringLiteral("Strong"));
    QVERIFY(!MainForm->Sound1->isChecked());
    Stop(r);
  }

  void restoreDefaultsIsTheFirstStart() {
    QDir().mkpath(QFileInfo(file_).path());
    // A rider given to a game controller that is not connected.
    QFile::copy(WriteFile(dir_, QStringLiteral("src.ini"),
                          GoodFileWith(dir_, "Controllers", "0123456789abcdef0123456789abcdef=2")),
                file_);
    QVERIFY(QSettings(file_, QSettings::IniFormat).childGroups().contains("Controllers"));
    auto r = Start();
    QVERIFY(!(r->Current() == r->Defaults()));
    MainForm->RestoreDefaults1->trigger();
    TPrefs now = r->Current();
    QVERIFY(now == r->Defaults());
    QVERIFY(!QSettings(file_, QSettings::IniFormat).childGroups().contains("Controllers"));
    QVERIFY(!OptionForm->BStrengthCBox->isEnabled());
    QCOMPARE(OptionForm->BStrengthCBox->Color(), clSilver);
    QVERIFY(OptionForm->ComboBox1->isEnabled());
    QVERIFY(!OptionForm->DifficultCBox[1]->isEnabled());
    QVERIFY(MainForm->Sound1->isChecked());
    // And the file says so at the next start.
    Stop(r);
    r = Start();
    QVERIFY(r->Current() == r->Defaults());
    Stop(r);
  }

  // The keys chosen in the Keys window and the palette come back after a restart, and go with
  // Restore Defaults.
  void keysAndColoursComeBack() {
    auto r = Start();
    MainForm->Keys1->trigger();
    QVERIFY(KeysForm != nullptr);
    QTest::mouseClick(KeysForm->LaptopBtn, Qt::LeftButton);
    QTest::mouseClick(KeysForm->KeyBtn[0][std::size_t(TKeyAction::Left)], Qt::LeftButton);
    QTest::keyClick(KeysForm, Qt::Key_Q);
    MainForm->ColoursSafe1->trigger();
    TKeyBindings chosen = LaptopKeys();
    chosen.Rider[0][std::size_t(TKeyAction::Left)] = 'Q';
    QCOMPARE(ActiveKeyTable().Keys() == chosen, true);
    // Written a moment later, without SaveNow.
    QTRY_VERIFY(QSettings(file_, QSettings::IniFormat).value("Keys/Player1Left").toInt() == 'Q');
    QCOMPARE(QSettings(file_, QSettings::IniFormat).value("Game/Colours").toString(),
             QStringLiteral("ColourBlindSafe"));
    Stop(r);
    // A new program: nothing of the last one but the file.
    SetActiveKeys(ClassicKeys());
    SetActivePalette(TPalette::Classic);
    r = Start();
    QVERIFY(ActiveKeyTable().Keys() == chosen);
    QVERIFY(MainForm->ColoursSafe1->isChecked());
    QCOMPARE(ActivePalette(), TPalette::ColourSafe);
    KeyForm->show();
    QCOMPARE(KeyForm->KeyText(0, 1), QStringLiteral("q"));
    KeyForm->hide();
    MainForm->RestoreDefaults1->trigger();
    QVERIFY(ActiveKeyTable().Keys() == ClassicKeys());
    QVERIFY(MainForm->ColoursClassic1->isChecked());
    QCOMPARE(ActivePalette(), TPalette::Classic);
    QVERIFY(r->Current() == r->Defaults());
    Stop(r);
    SetActiveKeys(LaptopKeys());
    r = Start();
    QVERIFY(ActiveKeyTable().Keys() == ClassicKeys());
    QCOMPARE(ActivePalette(), TPalette::Classic);
    Stop(r);
  }

  // A folder that cannot be written: the values stay in the windows, nothing else happens.
  void anUnwritableFolderCostsOnlyTheRemembering() {
    const QString blocker = WriteFile(dir_, QStringLiteral("blocker"), "a file, not a folder");
    CreateForms();
    auto file = std::make_unique<QSettings>(blocker + QStringLiteral("/vortelle/vortelle.ini"),
                                            QSettings::IniFormat);
    QSettings* seen = file.get();
    auto r = std::make_unique<TRemembered>(std::move(file));
    SettingsForm->SpeedEdit->SetValue(200);
    r->SaveNow();
    QCOMPARE(seen->status(), QSettings::AccessError);
    QCOMPARE(SettingsForm->SpeedEdit->Value(), 200);
    Stop(r);
  }

  // The title window's size and place come back when they fit a screen; a place on no screen
  // is forgotten for the centre, a damaged size for the size the window is made with.
  void theTitleWindowComesBackWhereItWas_data() {
    QTest::addColumn<QByteArray>("geometry");
    QTest::addColumn<QSize>("size");    // empty: the first-start size
    QTest::addColumn<QPoint>("place");  // (-1, -1): centred
    QTest::addColumn<bool>("maximized");
    QTest::newRow("on the screen") << QByteArray("Left=100\nTop=80\nWidth=640\nHeight=400")
                                   << QSize(640, 400) << QPoint(100, 80) << false;
    QTest::newRow("on no screen") << QByteArray("Left=5000\nTop=80\nWidth=640\nHeight=400")
                                  << QSize(640, 400) << QPoint(-1, -1) << false;
    QTest::newRow("no width") << QByteArray("Left=100\nTop=80\nWidth=0\nHeight=400") << QSize()
                              << QPoint(100, 80) << false;
    QTest::newRow("maximized") << QByteArray(
                                      "Left=100\nTop=80\nWidth=640\nHeight=400\n"
                                      "Maximized=true")
                               << QSize(640, 400) << QPoint(100, 80) << true;
  }
  void theTitleWindowComesBackWhereItWas() {
    QFETCH(QByteArray, geometry);
    QFETCH(QSize, size);
    QFETCH(QPoint, place);
    QFETCH(bool, maximized);
    QDir().mkpath(QFileInfo(file_).path());
    WriteFile(dir_, QStringLiteral("vortelle/vortelle.ini"), "[TitleWindow]\n" + geometry + "\n");
    CreateForms();
    const QSize made = MainForm->size();
    auto r = std::make_unique<TRemembered>(File());
    MainForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(MainForm));
    QCOMPARE(MainForm->isMaximized(), maximized);
    if (!maximized) {
      QCOMPARE(MainForm->size(), size.isEmpty() ? made : size);
      if (place.x() >= 0) {
        QCOMPARE(MainForm->pos(), place);
      } else {
        const QPoint centre = MainForm->screen()->availableGeometry().center();
        QVERIFY((MainForm->frameGeometry().center() - centre).manhattanLength() <= 2);
      }
    }
    Stop(r);
  }

  // A change made while a match runs (F11 in a tick) is written after the match, so that no tick
  // waits for the disk.
  void nothingIsWrittenWhileAMatchRuns() {
    auto r = Start();
    SettingsForm->Host().SetCalendar([] { return 1000u; });
    MainForm->show();
    MainForm->NewGame1->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(PlayForm));
    auto says_full_screen = [this] {
      QFile f(file_);
      return f.open(QIODevice::ReadOnly) && f.readAll().contains("FullScreen=true");
    };
    QElapsedTimer clock;
    bool toggled = false, seen_during = false;
    int ticks = 0;
    // Two riders head on at the default pace: well over a second before they meet.
    SettingsForm->Host().SetMessageHook([&](const TMessagePoint& p) {
      if (p.Paused || p.Match == nullptr || p.Match->Tick() == 0) return;
      ++ticks;
      if (!toggled) {
        toggled = true;
        clock.start();
        PlayForm->ToggleFullScreen();
      } else if (clock.elapsed() > 1500 && SettingsForm->Board.QuitLbl != 'q') {
        seen_during = says_full_screen();
        SettingsForm->Board.QuitLbl = 'q';
      }
    });
    QTest::mouseClick(SettingsForm->GoBtn, Qt::LeftButton);
    SettingsForm->Host().SetMessageHook({});
    QVERIFY(toggled);
    QVERIFY2(clock.elapsed() >= 1500, qPrintable(QStringLiteral("ticks: %1").arg(ticks)));
    QVERIFY(!seen_during);
    QTRY_VERIFY_WITH_TIMEOUT(says_full_screen(), 3000);
    Stop(r);
  }

  // A change is written by itself a moment later, without SaveNow.
  void aChangeIsWrittenWhenItHappens() {
    auto r = Start();
    SettingsForm->SpeedEdit->SetValue(77);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(file_), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(
        QSettings(file_, QSettings::IniFormat).value(QStringLiteral("Settings/Speed")).toString(),
        QStringLiteral("77"), 3000);
    Stop(r);
  }
};

VORTELLE_GUI_TEST_MAIN(RememberedTest)
#include "remembered_test.moc"
