/*
 * Types key sequences into the picture export and checks which stored picture is written, under
 * which name, and what the two labels show afterwards. The first tests replace the writer with a
 * callback that records or throws, so they touch no files. The fixture's tests write real bitmaps
 * into a temporary folder and read them back, both directly and through the hidden keys, and end
 * with places where no file can be created.
 */
#include "maps/picture_export.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <stdexcept>
#include <string>
#include <vector>

#include "bmp_builder.h"

namespace vortelle {
namespace {

struct Written {
  TStoredPicture picture;
  std::string file;
  bool operator==(const Written&) const = default;
};

// An export whose files are only recorded.
struct Recorder {
  std::vector<Written> written;
  // The callback holds this Recorder's address, so a Recorder has to stay where it was built and
  // must not be copied or moved.
  TPictureExport exporter{[this](TStoredPicture p, const QString& name) {
    written.push_back({p, name.toStdString()});
  }};
  void Type(const std::string& keys) {
    for (char c : keys) exporter.OnChar(c);
  }
};

TEST(PictureExport, KeySequences) {
  const struct {
    const char* name;
    std::string keys;
    std::vector<Written> written;
    // The labels and the caption are compared once, after the last key; states passed on the way
    // are not checked. In "`pm5pm2" the 5 empties the caption, and the row sees just the pm2 typed
    // after it.
    bool label1;
    std::string caption;
    bool label2;
  } cases[] = {
      {"off: nothing happens", "pm0", {}, false, "Print Picture", false},
      {"the backquote switches on and is the caption", "`", {}, true, "`", false},
      {"title picture", "`pm0", {{TStoredPicture::Title, "Cycles"}}, true, "pm0", true},
      {"logo", "`pm1", {{TStoredPicture::Logo, "Logo"}}, true, "pm1", true},
      {"border", "`pm2", {{TStoredPicture::Border, "Border"}}, true, "pm2", true},
      {"easter egg", "`pm3", {{TStoredPicture::EasterEgg, "EasterEgg"}}, true, "pm3", true},
      {"talvori", "`pm4", {{TStoredPicture::Talvori, "Talvori"}}, true, "pm4", true},
      {"a key after a save starts over",
       "`pm00",
       {{TStoredPicture::Title, "Cycles"}},
       true,
       "0",
       false},
      {"5 is no picture; then pm2 saves",
       "`pm5pm2",
       {{TStoredPicture::Border, "Border"}},
       true,
       "pm2",
       true},
      {"after pm5 the caption is empty", "`pm5", {}, true, "", false},
      {"capital P", "`Pm0", {}, true, "0", false},
      {"doubled p", "`ppm0", {}, true, "0", false},
      {"Ctrl+A after p keeps it",
       std::string("`p\x01m3"),
       {{TStoredPicture::EasterEgg, "EasterEgg"}},
       true,
       "pm3",
       true},
      {"backquote after a save keeps Picture Saved",
       "`pm1`",
       {{TStoredPicture::Logo, "Logo"}},
       false,
       "pm1",
       true},
      {"switched on again, Picture Saved goes",
       "`pm1``",
       {{TStoredPicture::Logo, "Logo"}},
       true,
       "`",
       false},
      {"off in the middle: typing does nothing", "`p`m0", {}, false, "p", false},
      {"on again over a p: the backquote empties it", "`p``m0", {}, true, "0", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new exporter for each row, so each starts switched off with the caption "Print Picture".
    Recorder r;
    r.Type(c.keys);
    EXPECT_EQ(r.written, c.written);
    EXPECT_EQ(r.exporter.Label1Visible(), c.label1);
    EXPECT_EQ(r.exporter.Label1Caption(), c.caption);
    EXPECT_EQ(r.exporter.Label2Visible(), c.label2);
  }
}

TEST(PictureExport, AFailedWriteShowsNoPictureSaved) {
  TPictureExport exporter([](TStoredPicture, const QString& name) {
    throw std::runtime_error("Cannot create file " + name.toStdString());
  });
  // Stops one key short of a save, so that the throwing callback is first reached by the '2'
  // inside the try block.
  for (char c : std::string("`pm")) exporter.OnChar(c);
  try {
    exporter.OnChar('2');
    ADD_FAILURE() << "the failure was swallowed";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create file Border");
  }
  // The caption still takes the last key although the write failed; the second label must wait for
  // a write that succeeds.
  EXPECT_TRUE(exporter.Label1Visible());
  EXPECT_EQ(exporter.Label1Caption(), "pm2");
  EXPECT_FALSE(exporter.Label2Visible());
}

// The leading :: is needed: inside vortelle, plain testing means vortelle::testing, the bitmap
// helpers' namespace. Each test gets its own folder, which is removed with the fixture.
class WriteStoredPictureTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
};

TEST_F(WriteStoredPictureTest, EachPictureKeepsItsSizeAndDepth) {
  const struct {
    TStoredPicture picture;
    int width, height, bits;
    // Colours the header must declare: 256 for the 8-bit picture, 0 for the 24-bit ones, which
    // store their colours in the pixels.
    std::uint32_t table;
  } cases[] = {
      {TStoredPicture::Title, 640, 480, 24, 0},   {TStoredPicture::Logo, 640, 480, 24, 0},
      {TStoredPicture::Border, 320, 250, 8, 256}, {TStoredPicture::EasterEgg, 480, 360, 24, 0},
      {TStoredPicture::Talvori, 719, 530, 24, 0},
  };
  for (const auto& c : cases) {
    // One name for all rows, so from the second picture on, each write has to replace an existing
    // file.
    const QString file = dir.filePath(QStringLiteral("Out"));
    WriteStoredPicture(c.picture, file);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const testing::TBmpInfo info = testing::ReadBmpInfo(f.readAll());
    EXPECT_EQ(info.Width, c.width);
    EXPECT_EQ(info.Height, c.height);
    EXPECT_EQ(info.BitCount, c.bits);
    EXPECT_EQ(info.ColorsUsed, c.table);
    // The header can be right while the rows are not, so the pixels are compared too. Talvori
    // tests row padding: 719 pixels of 3 bytes make 2157, stored as 2160. The format is named
    // because the file has no extension.
    const QImage back(file, "BMP");
    EXPECT_EQ(ToPicture(back).Pixels, ToPicture(StoredPicture(c.picture)).Pixels);
  }
}

TEST_F(WriteStoredPictureTest, TheHiddenKeysWriteIntoTheCurrentFolder) {
  const QString before = QDir::currentPath();
  // The current folder belongs to the whole process, so it is put back right after the keys are
  // typed, before the checks and before the temporary folder is removed.
  ASSERT_TRUE(QDir::setCurrent(dir.path()));
  testing::WriteFile(dir.filePath(QStringLiteral("Border")), "old");  // replaced
  TPictureExport exporter;
  for (char c : std::string("`pm2")) exporter.OnChar(c);
  QDir::setCurrent(before);
  EXPECT_TRUE(exporter.Label2Visible());
  // Exactly one entry: the picture took the old file's place, with no extension added and nothing
  // else left beside it.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Border")});
  EXPECT_EQ(QImage(dir.filePath(QStringLiteral("Border")), "BMP").size(), QSize(320, 250));
}

TEST_F(WriteStoredPictureTest, UnwritablePlacesThrowCannotCreateFile) {
  // Tests may run as root, who writes into read-only folders: use places nobody can write.
  testing::WriteFile(dir.filePath(QStringLiteral("plain")), "x");
  QDir(dir.path()).mkdir(QStringLiteral("Logo"));
  // The first path needs a folder where a plain file stands; the second names an existing folder.
  // Neither can be opened as a file, whatever the user's rights.
  const QString under_file = dir.filePath(QStringLiteral("plain/Cycles"));
  const QString folder = dir.filePath(QStringLiteral("Logo"));
  for (const QString& name : {under_file, folder}) {
    SCOPED_TRACE(name.toStdString());
    try {
      WriteStoredPicture(TStoredPicture::Logo, name);
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot create file " + name.toStdString());
    }
  }
  EXPECT_TRUE(QFileInfo(folder).isDir());
  // Just "plain" and "Logo" remain, so the failed writes left nothing behind.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 2);
}

}  // namespace
}  // namespace vortelle
