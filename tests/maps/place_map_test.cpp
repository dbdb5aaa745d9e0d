#include "maps/place_map.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "bmp_builder.h"
#include "engine/colors.h"
#include "maps/bmp_check.h"
#include "support/scripted_host.h"

namespace vortelle {
namespace {

using testing::MakeBmp;
using testing::TBmpLayout;
using testing::WriteFile;

// The round's set-up as the match does it: clear, place the map, frame it, show it.
void SetUpRound(TArena& arena, const TMatchSettings& settings) {
  arena.Clear();
  PlaceMap(arena, settings);
  const int w = arena.MapPictureWidth(), h = arena.MapPictureHeight();
  for (int x = 0; x < w; ++x)
    arena.WriteMapPixel(x, 0, clBlue), arena.WriteMapPixel(x, h - 1, clBlue);
  for (int y = 0; y < h; ++y)
    arena.WriteMapPixel(0, y, clBlue), arena.WriteMapPixel(w - 1, y, clBlue);
  arena.ComposeMap();
}

TMatchSettings Premade(const std::string& text) {
  TMatchSettings s;
  s.MapChoice = 1;
  s.PremadeMap = text;
  return s;
}

TMatchSettings Custom(const QString& file) {
  TMatchSettings s;
  s.MapChoice = kCustomMapChoice;
  s.CustomMapFile = file.toStdString();
  return s;
}

std::string LoadError(const QString& file) {
  try {
    LoadMapFile(file.toStdString());
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "loaded";
}

// A 24-bit picture of w x h in one colour, as a bitmap file's bytes; gap bytes of filler lie
// between the headers and the rows.
QByteArray Plain24(int w, int h, QRgb colour, int gap = 0) {
  TBmpLayout s;
  s.Width = w;
  s.Height = h;
  s.Gap = gap;
  for (int y = 0; y < h; ++y) {
    QByteArray row;
    for (int x = 0; x < w; ++x) {
      row.append(char(qBlue(colour)));
      row.append(char(qGreen(colour)));
      row.append(char(qRed(colour)));
    }
    while (row.size() % 4) row.append('\0');
    s.Rows.push_back(row);
  }
  return MakeBmp(s);
}

// A picture of 40 x 30: black, with a white square at x 10 to 19, y 5 to 14, in a format Qt
// writes ("PNG", "JPEG"); a progressive JPEG comes in several scans.
QByteArray SquarePicture(const char* format, bool progressive = false) {
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(Qt::black);
  for (int y = 5; y < 15; ++y)
    for (int x = 10; x < 20; ++x) image.setPixel(x, y, qRgb(255, 255, 255));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setQuality(100);
  writer.setProgressiveScanWrite(progressive);
  EXPECT_TRUE(writer.write(image));
  return bytes;
}

// The start-of-scan segments of a JPEG file (a marker 0xFF 0xDA after a segment's end; inside
// the entropy-coded data a 0xFF is always followed by 0x00 or a restart marker).
int JpegScans(const QByteArray& jpeg) {
  return int(jpeg.count(QByteArray::fromHex("ffda")));
}

// A progressive JPEG whose last scan (a refinement) comes again and again before the end mark:
// a file of a few kilobytes that asks the decoder for one pass per scan.
QByteArray JpegWithScans(const QByteArray& progressive, int scans) {
  const qsizetype last = progressive.lastIndexOf(QByteArray::fromHex("ffda"));
  const QByteArray scan = progressive.mid(last, progressive.size() - 2 - last);
  QByteArray out = progressive.left(progressive.size() - 2);  // without the end mark
  for (int n = JpegScans(progressive); n < scans; ++n) out += scan;
  return out + QByteArray::fromHex("ffd9");
}

// The same picture as a GIF (Qt writes none): a two-colour table and LZW codes of 9 bits, with
// a clear code often enough that the code width never grows.
QByteArray SquareGif() {
  QByteArray b("GIF89a");
  b += QByteArray::fromHex("28001e00" "80" "0000");  // 40 x 30, a table of 2 colours
  b += QByteArray::fromHex("000000" "ffffff");
  b += QByteArray::fromHex("2c" "00000000" "28001e00" "00");  // one image over the screen
  b += char(8);                                            // LZW minimum code size
  QByteArray codes;
  std::uint32_t bits = 0;
  int count = 0;
  const auto put = [&](std::uint32_t code) {
    bits |= code << count;
    count += 9;
    while (count >= 8) {
      codes += char(bits & 0xFF);
      bits >>= 8;
      count -= 8;
    }
  };
  put(256);  // clear
  int since_clear = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      if (++since_clear == 200) put(256), since_clear = 1;
      put(x >= 10 && x < 20 && y >= 5 && y < 15 ? 1 : 0);
    }
  put(257);  // end
  if (count > 0) codes += char(bits & 0xFF);
  for (qsizetype at = 0; at < codes.size(); at += 255) {
    const QByteArray block = codes.mid(at, 255);
    b += char(block.size());
    b += block;
  }
  b += char(0);
  b += char(0x3B);  // trailer
  return b;
}

TEST(PlaceMap, PremadeMapsAreChosenByTheLowerCasedText) {
  const struct {
    const char* text;
    std::optional<TStoredPicture> want;
  } cases[] = {
      {"Border", TStoredPicture::Border},
      {"BORDER", TStoredPicture::Border},
      {"logo", TStoredPicture::Logo},
      {"TalVori", TStoredPicture::Talvori},
      {"Easteregg", TStoredPicture::EasterEgg},
      {"Blank", std::nullopt},
      {"", std::nullopt},
      {" border", std::nullopt},
      {"Borders", std::nullopt},
      {"Easter egg", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(PremadeMapFor(c.text), c.want);
    TArena arena(300, 200);
    arena.Clear();
    PlaceMap(arena, Premade(c.text));
    if (c.want) {
      const TPicture want = ToPicture(StoredPicture(*c.want));
      EXPECT_EQ(arena.MapPictureWidth(), want.Width);
      EXPECT_EQ(arena.MapPictureHeight(), want.Height);
      EXPECT_EQ(arena.MapPicture().Pixels, want.Pixels);
    } else {  // the blank map stays: black, the map rectangle's size
      EXPECT_EQ(arena.MapPictureWidth(), arena.MapRectWidth());
      EXPECT_EQ(arena.MapPictureHeight(), arena.MapRectHeight());
      EXPECT_EQ(
          std::count(arena.MapPicture().Pixels.begin(), arena.MapPicture().Pixels.end(), clBlack),
          std::ptrdiff_t(arena.MapPicture().Pixels.size()));
    }
  }
}

TEST(PlaceMap, EveryMapIsFramedInTheCopyAndTheStoredPictureStaysAsItWas) {
  QTemporaryDir dir;
  const QString custom = WriteFile(dir.filePath("map.bmp"), Plain24(40, 30, qRgb(255, 255, 255)));
  const TMatchSettings maps[] = {Premade("Blank"),   Premade("Border"),    Premade("Logo"),
                                 Premade("Talvori"), Premade("Easteregg"), Custom(custom)};
  for (const TMatchSettings& s : maps) {
    SCOPED_TRACE(s.MapChoice == kCustomMapChoice ? "custom" : s.PremadeMap);
    for (int round = 0; round < 2; ++round) {
      TArena arena(420, 330);  // a map rectangle of 409 x 300: every picture is stretched
      SetUpRound(arena, s);
      const int l = TArena::kMapLeft, t = TArena::kMapTop;
      const int r = l + arena.MapRectWidth() - 1, b = t + arena.MapRectHeight() - 1;
      for (int x = l; x <= r; ++x) {
        ASSERT_EQ(arena.Read(x, t), clBlue) << x;
        ASSERT_EQ(arena.Read(x, b), clBlue) << x;
      }
      for (int y = t; y <= b; ++y) {
        ASSERT_EQ(arena.Read(l, y), clBlue) << y;
        ASSERT_EQ(arena.Read(r, y), clBlue) << y;
      }
    }
  }
  // The frame went into copies only.
  EXPECT_EQ(ToPicture(StoredPicture(TStoredPicture::Talvori)).At(0, 0), clWhite);
  EXPECT_EQ(ToPicture(StoredPicture(TStoredPicture::Border)).At(0, 0), clBlack);
  TArena arena(420, 330);
  arena.Clear();
  PlaceMap(arena, Premade("Border"));
  EXPECT_EQ(arena.MapPicture().At(0, 0), clBlack);
}

TEST(PlaceMap, AMapOfTheRectanglesSizeIsShownPixelForPixel) {
  TArena arena(320 + 11, 250 + 30);
  SetUpRound(arena, Premade("border"));
  const TPicture border = ToPicture(StoredPicture(TStoredPicture::Border));
  for (int y = 1; y < 249; ++y)
    for (int x = 1; x < 319; ++x)
      ASSERT_EQ(arena.Read(TArena::kMapLeft + x, TArena::kMapTop + y), border.At(x, y));
}

TEST(PlaceMap, CustomFileIsReadAgainEveryRound) {
  QTemporaryDir dir;
  const QString file = dir.filePath("Arena.BMP");
  WriteFile(file, Plain24(8, 8, qRgb(255, 0, 0)));
  TArena arena(200, 150);
  arena.Clear();
  PlaceMap(arena, Custom(file));
  EXPECT_EQ(arena.MapPicture().At(3, 3), clRed);

  WriteFile(file, Plain24(5, 4, qRgb(0, 255, 0)));  // replaced between rounds
  arena.Clear();
  PlaceMap(arena, Custom(file));
  EXPECT_EQ(arena.MapPictureWidth(), 5);
  EXPECT_EQ(arena.MapPicture().At(3, 3), clLime);

  QFile::remove(file);  // deleted between rounds
  arena.Clear();
  EXPECT_THROW(PlaceMap(arena, Custom(file)), std::runtime_error);
}

// Within a match: a file deleted during round 1 ends the match at round 2's start.
TEST(PlaceMap, DeletedFileEndsTheMatchAtTheNextRoundStart) {
  QTemporaryDir dir;
  const QString file = dir.filePath("gone.bmp");
  WriteFile(file, Plain24(20, 20, qRgb(0, 0, 0)));
  testing::Rig rig;
  rig.settings = Custom(file);
  rig.settings.Players = 1;
  rig.settings.Rounds = 3;
  int placed = 0;
  rig.host.place_map = [&](TArena& a, const TMatchSettings& s) {
    PlaceMap(a, s);
    ++placed;
  };
  rig.host.script = [&](const testing::MessagePoint& p, testing::ScriptedHost&) {
    if (p.round == 1) QFile::remove(file);
  };
  try {
    rig.Run();
    ADD_FAILURE() << "the match went on without its map";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file " + file.toStdString());
  }
  EXPECT_EQ(placed, 1);
}

TEST(LoadMapFile, ReadsEveryDepthOfAWindowsBitmap) {
  QTemporaryDir dir;
  // Each file is 2 x 2: top row blue, aqua; bottom row yellow, black.
  const auto rows = [](QByteArray bottom, QByteArray top) {
    return std::vector<QByteArray>{bottom, top};
  };
  const std::vector<std::uint32_t> table = {0x000000, 0x0000FF, 0x00FFFF, 0xFFFF00};  // 0x00RRGGBB
  const QByteArray p4 = QByteArray::fromHex("30000000"), p4top = QByteArray::fromHex("12000000");
  struct Case {
    const char* name;
    TBmpLayout layout;
    // Top left, top right, bottom left; the bottom right is black. Qt widens 16-bit channels
    // by shifting: 5 bits of 31 become 248, 6 bits of 63 become 252.
    TColor want[3] = {clBlue, clAqua, clYellow};
  };
  std::vector<Case> cases;
  {
    TBmpLayout s;
    s.Width = 2, s.Height = 2, s.BitCount = 1;
    s.Table = {0x000000, 0x0000FF};
    // One bit a pixel holds two colours: top row blue, bottom row black.
    s.Rows = rows(QByteArray::fromHex("00000000"), QByteArray::fromHex("c0000000"));
    cases.push_back({"1-bit", s, {clBlue, clBlue, clBlack}});
  }
  {
    TBmpLayout s;
    s.Width = 2, s.Height = 2, s.BitCount = 4, s.Table = table;
    s.Rows = rows(p4, p4top);
    cases.push_back({"4-bit", s});
  }
  {
    TBmpLayout s;
    s.Width = 2, s.Height = 2, s.BitCount = 8, s.Table = table;
    s.Rows = rows(QByteArray::fromHex("03000000"), QByteArray::fromHex("01020000"));
    cases.push_back({"8-bit", s});
  }
  {
    TBmpLayout s;  // the header's offset puts the rows 40 bytes after the colour table
    s.Width = 2, s.Height = 2, s.BitCount = 8, s.Table = table, s.Gap = 40;
    s.Rows = rows(QByteArray::fromHex("03000000"), QByteArray::fromHex("01020000"));
    cases.push_back({"8-bit, rows after a gap", s});
  }
  {
    TBmpLayout s;  // 5-5-5: blue 0x001F, aqua 0x03FF, yellow 0x7FE0
    s.Width = 2, s.Height = 2, s.BitCount = 16;
    s.Rows = rows(QByteArray::fromHex("e07f0000"), QByteArray::fromHex("1f00ff03"));
    cases.push_back({"16-bit", s, {RGB(0, 0, 248), RGB(0, 248, 248), RGB(248, 248, 0)}});
  }
  {
    TBmpLayout s;  // 5-6-5 through bit fields: blue 0x001F, aqua 0x07FF, yellow 0xFFE0
    s.Width = 2, s.Height = 2, s.BitCount = 16, s.Compression = 3;
    s.Masks = {0xF800, 0x07E0, 0x001F};
    s.Rows = rows(QByteArray::fromHex("e0ff0000"), QByteArray::fromHex("1f00ff07"));
    cases.push_back({"16-bit fields", s, {RGB(0, 0, 248), RGB(0, 252, 248), RGB(248, 252, 0)}});
  }
  {
    TBmpLayout s;
    s.Width = 2, s.Height = 2, s.BitCount = 24;
    s.Rows = rows(QByteArray::fromHex("00ffff0000000000"), QByteArray::fromHex("ff0000ffff000000"));
    cases.push_back({"24-bit", s});
  }
  {
    TBmpLayout s;
    s.Width = 2, s.Height = -2, s.BitCount = 32;  // top row first
    s.Rows = {QByteArray::fromHex("ff000000ffff0000"), QByteArray::fromHex("00ffff0000000000")};
    cases.push_back({"32-bit top-down", s});
  }
  {
    TBmpLayout s;
    s.Width = 2, s.Height = 2, s.BitCount = 24, s.InfoSize = 12;
    s.Rows = rows(QByteArray::fromHex("00ffff0000000000"), QByteArray::fromHex("ff0000ffff000000"));
    cases.push_back({"OS/2 header", s});
  }
  {
    TBmpLayout s;  // run-length encoded: bottom row yellow, black; top row blue, aqua
    s.Width = 2, s.Height = 2, s.BitCount = 8, s.Compression = 1, s.Table = table;
    s.Data = QByteArray::fromHex("0103010000000101010200000001");
    cases.push_back({"RLE8", s});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = WriteFile(dir.filePath(QString::fromLatin1("d.bmp")), MakeBmp(c.layout));
    TPicture p;
    ASSERT_NO_THROW(p = LoadMapFile(file.toStdString()));
    ASSERT_EQ(p.Width, 2);
    ASSERT_EQ(p.Height, 2);
    EXPECT_EQ(p.At(0, 0), c.want[0]);
    EXPECT_EQ(p.At(1, 0), c.want[1]);
    EXPECT_EQ(p.At(0, 1), c.want[2]);
    EXPECT_EQ(p.At(1, 1), clBlack);
  }
}

// Pixels that a run-length encoded file skips are colour 0 of its table, whatever the memory
// held before: new memory is filled with junk meanwhile, so a reader that leaves them shows it.
TEST(LoadMapFile, PixelsSkippedByRunLengthCodesAreColourZero) {
  QTemporaryDir dir;
  TBmpLayout s;
  s.Width = 600, s.Height = 600, s.BitCount = 8, s.Compression = 1;
  s.Table.assign(256, 0xFFFFFF);  // colour 0 black, every other one white
  s.Table[0] = 0x000000;
  s.Data = QByteArray::fromHex("05010001");  // five white pixels, then the end of the picture
  const QString file = WriteFile(dir.filePath(QStringLiteral("rle.bmp")), MakeBmp(s));
  mallopt(M_PERTURB, 0x55);
  const TPicture p = LoadMapFile(file.toStdString());
  mallopt(M_PERTURB, 0);
  ASSERT_EQ(p.Width, 600);
  EXPECT_EQ(std::count(p.Pixels.begin(), p.Pixels.end(), clWhite), 5);
  EXPECT_EQ(std::count(p.Pixels.begin(), p.Pixels.end(), clBlack), 600 * 600 - 5);
}

TEST(LoadMapFile, BadFilesGiveAClearMessage) {
  QTemporaryDir dir;
  const auto path = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
  const QByteArray good = Plain24(16, 16, qRgb(255, 255, 255));
  // Rows that start 64 bytes after the headers: the bytes after the headers would hold the
  // rows, but the bytes after the offset do not.
  const QByteArray gapped = Plain24(16, 16, qRgb(255, 255, 255), 64);
  TBmpLayout header;  // a header that claims 100000 x 100000 in a file of a few bytes
  header.Width = 100000, header.Height = 100000;
  TBmpLayout zero_width;
  zero_width.Width = 0;
  TBmpLayout bad_bits;
  bad_bits.BitCount = 7;
  bad_bits.Rows.assign(3, QByteArray(4, '\0'));
  TBmpLayout no_planes;
  no_planes.Planes = 0;
  no_planes.Rows.assign(3, QByteArray(12, '\0'));
  TBmpLayout huge;  // valid, but 5000 x 5000 pixels: more than a map needs
  huge.Width = 5000, huge.Height = 5000, huge.BitCount = 1, huge.Table = {0, 0xFFFFFF};
  huge.Rows.assign(5000, QByteArray(628, '\0'));
  TBmpLayout table_too_big;
  table_too_big.BitCount = 8;
  table_too_big.Table.assign(300, 0);
  table_too_big.Rows.assign(3, QByteArray(4, '\0'));

  QDir(dir.path()).mkdir(QStringLiteral("folder.bmp"));
  WriteFile(path("empty.bmp"), {});
  WriteFile(path("short.bmp"), good.left(good.size() - 10));  // the last row cut short
  WriteFile(path("headeronly.bmp"), good.left(30));
  WriteFile(path("gapshort.bmp"), gapped.left(gapped.size() - 10));
  // All rows missing, with as many bytes of filler as they would need before the end.
  const QByteArray filler = Plain24(16, 16, qRgb(255, 255, 255), 16 * 48);
  WriteFile(path("gapnorows.bmp"), filler.left(filler.size() - 16 * 48));
  WriteFile(path("png.bmp"), [] {
    QByteArray bytes;
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::white);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
  }());
  WriteFile(path("absurd.bmp"), MakeBmp(header));
  WriteFile(path("zero.bmp"), MakeBmp(zero_width));
  WriteFile(path("bits.bmp"), MakeBmp(bad_bits));
  WriteFile(path("planes.bmp"), MakeBmp(no_planes));
  WriteFile(path("huge.bmp"), MakeBmp(huge));
  WriteFile(path("table.bmp"), MakeBmp(table_too_big));
  WriteFile(path("picture.tiff"), good);
  WriteFile(path("noext"), good);

  const std::string invalid = "Bitmap image is not valid";
  const struct {
    QString file;
    std::string message;
  } cases[] = {
      {QString(), "Unknown picture file extension (.)"},
      {path("picture.tiff"), "Unknown picture file extension (.tiff)"},
      {path("noext"), "Unknown picture file extension (.)"},
      {path("folder.bmp") + "/inside", "Unknown picture file extension (.)"},
      {path("missing.bmp"), "Cannot open file " + path("missing.bmp").toStdString()},
      {path("folder.bmp"), "Cannot open file " + path("folder.bmp").toStdString()},
      {path("empty.bmp"), invalid},
      {path("short.bmp"), invalid},
      {path("headeronly.bmp"), invalid},
      {path("gapshort.bmp"), invalid},
      {path("gapnorows.bmp"), invalid},
      {path("png.bmp"), invalid},
      {path("absurd.bmp"), invalid},
      {path("zero.bmp"), invalid},
      {path("bits.bmp"), invalid},
      {path("planes.bmp"), invalid},
      {path("table.bmp"), invalid},
      {path("huge.bmp"), "Bitmap image is too large (5000 x 5000 pixels)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    EXPECT_EQ(LoadError(c.file), c.message);
  }
  // The same file whole loads, under any case of its extension.
  WriteFile(path("whole.BmP"), good);
  EXPECT_EQ(LoadError(path("whole.BmP")), "loaded");
  // And so does the one with the gap, its rows read from the offset.
  WriteFile(path("gap.bmp"), gapped);
  const TPicture whole = LoadMapFile(path("gap.bmp").toStdString());
  ASSERT_EQ(whole.Width, 16);
  EXPECT_EQ(std::count(whole.Pixels.begin(), whole.Pixels.end(), clWhite), 16 * 16);
}

TEST(LoadMapFile, ReadsPngJpegAndGifPictures) {
  QTemporaryDir dir;
  const struct {
    const char* name;
    QByteArray bytes;
    int tolerance;  // JPEG is lossy
  } cases[] = {
      {"square.png", SquarePicture("PNG"), 0},
      {"square.PNG", SquarePicture("PNG"), 0},
      {"square.jpg", SquarePicture("JPEG"), 24},
      {"square.JPEG", SquarePicture("JPEG"), 24},
      {"progressive.jpg", SquarePicture("JPEG", true), 24},
      {"hundred-scans.jpg", JpegWithScans(SquarePicture("JPEG", true), 100), 24},
      {"square.gif", SquareGif(), 0},
      {"bitmap-inside.png", Plain24(40, 30, qRgb(0, 0, 0)), 0},  // told by its content
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = WriteFile(dir.filePath(QString::fromLatin1(c.name)), c.bytes);
    const TPicture p = LoadMapFile(file.toStdString());
    ASSERT_EQ(p.Width, 40);
    ASSERT_EQ(p.Height, 30);
    const bool square = !std::string_view(c.name).starts_with("bitmap");
    const auto near = [&](TColor got, int want) {
      for (int shift : {0, 8, 16})
        if (std::abs(int((got >> shift) & 0xFF) - want) > c.tolerance) return false;
      return true;
    };
    EXPECT_TRUE(near(p.Pixels[std::size_t(10 * 40 + 15)], square ? 255 : 0));
    EXPECT_TRUE(near(p.Pixels[std::size_t(25 * 40 + 32)], 0));
    if (c.tolerance == 0) {
      EXPECT_EQ(std::count(p.Pixels.begin(), p.Pixels.end(), clWhite), square ? 100 : 0);
      EXPECT_EQ(std::count(p.Pixels.begin(), p.Pixels.end(), clBlack), square ? 1100 : 1200);
    }
  }
}

// Picture files that stop early or are damaged give the bitmap's message: Qt's JPEG and GIF
// readers would fill in what is missing and play the rest.
TEST(LoadMapFile, PicturesCutShortOrDamagedAreNotValid) {
  QTemporaryDir dir;
  const QByteArray png = SquarePicture("PNG"), jpeg = SquarePicture("JPEG"), gif = SquareGif();
  QByteArray png_damaged = png;
  png_damaged[png.indexOf("IDAT") + 10] = char(png_damaged[png.indexOf("IDAT") + 10] ^ 0x5A);
  QByteArray png_huge = png;  // the header claims 5000 x 5000 (and its checksum is fixed)
  {
    const qsizetype ihdr = png.indexOf("IHDR");
    png_huge.replace(ihdr + 4, 8, QByteArray::fromHex("0000138800001388"));
    const quint32 crc = [](const QByteArray& d) {
      quint32 c = 0xFFFFFFFFu;
      for (char ch : d) {
        c ^= std::uint8_t(ch);
        for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      }
      return c ^ 0xFFFFFFFFu;
    }(png_huge.mid(ihdr, 17));
    for (int i = 0; i < 4; ++i) png_huge[ihdr + 17 + i] = char((crc >> (24 - 8 * i)) & 0xFF);
  }
  const QByteArray gif_no_trailer = gif.left(gif.size() - 1);
  QByteArray jpeg_no_end = jpeg.left(jpeg.size() - 2) + QByteArray(64, '\0');
  const QByteArray progressive = SquarePicture("JPEG", true);
  ASSERT_GT(JpegScans(progressive), 1);

  const std::string invalid = "Bitmap image is not valid";
  const struct {
    const char* name;
    QByteArray bytes;
    std::string message;
  } cases[] = {
      {"empty.png", {}, invalid},
      {"signature.png", png.left(8), invalid},
      {"header.png", png.left(33), invalid},
      {"half.png", png.left(png.size() / 2), invalid},
      {"no-end.png", png.left(png.size() - 12), invalid},
      {"one-short.png", png.left(png.size() - 1), invalid},
      {"damaged.png", png_damaged, invalid},
      {"huge.png", png_huge, "Bitmap image is too large (5000 x 5000 pixels)"},
      {"header.jpg", jpeg.left(20), invalid},
      {"half.jpg", jpeg.left(jpeg.size() / 2), invalid},
      {"no-end.jpeg", jpeg.left(jpeg.size() - 2), invalid},
      {"zeros-for-end.jpg", jpeg_no_end, invalid},
      {"101-scans.jpg", JpegWithScans(progressive, 101), invalid},
      {"5000-scans.jpg", JpegWithScans(progressive, 5000), invalid},
      {"screen.gif", gif.left(13), invalid},
      {"half.gif", gif.left(gif.size() / 2), invalid},
      {"no-trailer.gif", gif_no_trailer, invalid},
      {"text.png", "not a picture at all", invalid},
      {"bitmap-cut.jpg", Plain24(40, 30, 0).left(200), invalid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LoadError(WriteFile(dir.filePath(QString::fromLatin1(c.name)), c.bytes)), c.message);
  }
}

TEST(LoadMapFile, IconsAndMetafilesCannotBeDrawnInto) {
  QTemporaryDir dir;
  const std::string message = "Can only modify an image if it contains a bitmap";
  for (const char* name : {"a.ico", "a.cur", "a.emf", "a.wmf", "a.ICO", "a.Wmf"}) {
    SCOPED_TRACE(name);
    // Whatever they hold: even a bitmap's bytes are taken as the type the name says.
    const QString file = WriteFile(dir.filePath(QString::fromLatin1(name)), Plain24(4, 4, 0));
    EXPECT_EQ(LoadError(file), message);
  }
  const QString missing = dir.filePath(QStringLiteral("missing.ico"));
  EXPECT_EQ(LoadError(missing), "Cannot open file " + missing.toStdString());
}

TEST(LoadMapFile, LeavesTheDecodersLimitAsStartUpSetIt) {
  QTemporaryDir dir;
  const QString bmp = WriteFile(dir.filePath(QStringLiteral("a.bmp")), Plain24(4, 4, 0));
  const QString png = WriteFile(dir.filePath(QStringLiteral("a.png")), SquarePicture("PNG"));
  const int before = QImageReader::allocationLimit();
  LimitMapDecoding();
  const int limit = QImageReader::allocationLimit();
  EXPECT_GE(std::int64_t(limit) * 1024 * 1024, kMaxMapPixels * 4);
  QImageReader::setAllocationLimit(limit + 7);
  EXPECT_EQ(LoadError(bmp), "loaded");
  EXPECT_EQ(LoadError(png), "loaded");
  EXPECT_EQ(QImageReader::allocationLimit(), limit + 7);
  QImageReader::setAllocationLimit(before);
}

TEST(PlaceMap, ABadCustomFileLeavesTheArenaUsable) {
  QTemporaryDir dir;
  TArena arena(200, 150);
  arena.Clear();
  EXPECT_THROW(PlaceMap(arena, Custom(dir.filePath("none.bmp"))), std::runtime_error);
  EXPECT_EQ(arena.MapPictureWidth(), arena.MapRectWidth());  // still the blank map
}

}  // namespace
}  // namespace vortelle
