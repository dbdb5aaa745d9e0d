/*
 * Checks the stored pictures at three stages: the BMP header as it lies in the Qt resource, the
 * QImage that StoredPicture hands out, and the TPicture that ToPicture makes from it. The
 * parameterised test compares sizes, depths and colour counts with a table, and the tests named
 * after a picture then check where the paint lies. Count, NonBlack and Box do the scanning for
 * them, on packed TColor values. The last two tests leave the artwork aside and check that a
 * picture is loaded once and that ToPicture gives the same colours for several QImage formats.
 */
#include "maps/stored_pictures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRect>
#include <algorithm>
#include <vector>

#include "bmp_builder.h"
#include "engine/colors.h"

namespace vortelle {
namespace {

using testing::ReadBmpInfo;

// A null within, the default, means the whole picture, so QRect() cannot be passed to mean an
// empty area.
std::int64_t Count(const TPicture& p, TColor c, const QRect& within = QRect()) {
  std::int64_t n = 0;
  for (int y = 0; y < p.Height; ++y)
    for (int x = 0; x < p.Width; ++x)
      if (p.At(x, y) == c && (within.isNull() || within.contains(x, y))) ++n;
  return n;
}

std::int64_t NonBlack(const TPicture& p, const QRect& within = QRect()) {
  std::int64_t n = 0;
  for (int y = 0; y < p.Height; ++y)
    for (int x = 0; x < p.Width; ++x)
      if (p.At(x, y) != clBlack && (within.isNull() || within.contains(x, y))) ++n;
  return n;
}

// The box of all pixels of colour c, optionally only those inside within.
QRect Box(const TPicture& p, TColor c, const QRect& within = QRect()) {
  // Starts null, and united() with a null rectangle gives back the other one, so the first match
  // sets a 1 by 1 box. Matches at (3, 5) and (7, 6) give corners (3, 5) and (7, 6), both
  // inclusive; no match gives a null QRect.
  QRect box;
  for (int y = 0; y < p.Height; ++y)
    for (int x = 0; x < p.Width; ++x)
      if (p.At(x, y) == c && (within.isNull() || within.contains(x, y)))
        box = box.united(QRect(x, y, 1, 1));
  return box;
}

// The rows below fill this by position, so a field added or moved here shifts the meaning of their
// numbers.
struct StoredCase {
  TStoredPicture picture;
  const char* resource;
  int width, height, bits;
  std::uint32_t table;  // colour table entries in the file
  // The named colours need not add up to non_black: the logo has 39014 aqua and 39 blue out of
  // 55395, which leaves 16342 pixels of other colours.
  std::int64_t non_black, yellow, lime, fuchsia, aqua, blue;
};

class StoredPictureTest : public ::testing::TestWithParam<StoredCase> {};

TEST_P(StoredPictureTest, HasItsSizeDepthAndGameColours) {
  const StoredCase& c = GetParam();
  QFile file(QString::fromLatin1(c.resource));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.resource;
  const testing::TBmpInfo info = ReadBmpInfo(file.readAll());
  EXPECT_EQ(info.Width, c.width);
  EXPECT_EQ(info.Height, c.height);
  EXPECT_EQ(info.BitCount, c.bits);
  EXPECT_EQ(info.ColorsUsed, c.table);

  const QImage& image = StoredPicture(c.picture);
  ASSERT_EQ(image.width(), c.width);
  ASSERT_EQ(image.height(), c.height);
  // QImage may hold a 24-bit file at depth 32, so any depth but 8 is taken as 24 here. The exact
  // depth of the file is what BitCount checked above.
  EXPECT_EQ(image.depth() == 8 ? 8 : 24, c.bits);
  const TPicture p = ToPicture(image);
  EXPECT_EQ(NonBlack(p), c.non_black);
  EXPECT_EQ(Count(p, clYellow), c.yellow);
  EXPECT_EQ(Count(p, clLime), c.lime);
  EXPECT_EQ(Count(p, clFuchsia), c.fuchsia);
  EXPECT_EQ(Count(p, clAqua), c.aqua);
  EXPECT_EQ(Count(p, clBlue), c.blue);
}

// Without a name generator the cases are numbered in this order, /0 for Title to /4 for Talvori,
// and a row put in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    All, StoredPictureTest,
    ::testing::Values(StoredCase{TStoredPicture::Title, ":/vortelle/pictures/cycles.bmp", 640, 480,
                                 24, 0, 289296, 0, 0, 0, 0, 0},
                      StoredCase{TStoredPicture::Logo, ":/vortelle/pictures/logo.bmp", 640, 480, 24,
                                 0, 55395, 0, 0, 0, 39014, 39},
                      StoredCase{TStoredPicture::Border, ":/vortelle/pictures/border.bmp", 320, 250,
                                 8, 256, 10872, 0, 0, 0, 0, 1736},
                      StoredCase{TStoredPicture::EasterEgg, ":/vortelle/pictures/easteregg.bmp",
                                 480, 360, 24, 0, 12022, 0, 0, 0, 50, 0},
                      StoredCase{TStoredPicture::Talvori, ":/vortelle/pictures/talvori.bmp", 719,
                                 530, 24, 0, 143651, 138, 1, 0, 1, 0}));

TEST(BorderMap, IsExactlyTheEightOutlinedWalls) {
  const QImage& image = StoredPicture(TStoredPicture::Border);
  EXPECT_EQ(image.format(), QImage::Format_Indexed8);
  EXPECT_EQ(image.colorCount(), 256);
  // Both corners are inclusive, and the walls do not overlap, so a pixel gets its expected colour
  // from one wall at most.
  const QRect walls[] = {
      {QPoint(11, 11), QPoint(30, 100)},   {QPoint(11, 149), QPoint(30, 238)},
      {QPoint(288, 11), QPoint(307, 100)}, {QPoint(288, 149), QPoint(307, 238)},
      {QPoint(40, 11), QPoint(141, 19)},   {QPoint(178, 11), QPoint(279, 19)},
      {QPoint(40, 230), QPoint(141, 238)}, {QPoint(178, 230), QPoint(279, 238)},
  };
  const TPicture p = ToPicture(image);
  int white = 0, blue = 0, wrong = 0;
  for (int y = 0; y < p.Height; ++y)
    for (int x = 0; x < p.Width; ++x) {
      TColor want = clBlack;
      for (const QRect& w : walls)
        if (w.contains(x, y))
          want =
              x == w.left() || x == w.right() || y == w.top() || y == w.bottom() ? clBlue : clWhite;
      white += want == clWhite;
      blue += want == clBlue;
      // wrong goes up at each mismatch, but just the first five are printed, so a badly broken
      // picture does not flood the log.
      if (p.At(x, y) != want && ++wrong <= 5) ADD_FAILURE() << "pixel " << x << "," << y;
    }
  EXPECT_EQ(wrong, 0);
  // Four walls are 20 by 90 and four are 102 by 9. Their insides hold 4 * 18 * 88 + 4 * 100 * 7 =
  // 9136 pixels and their outlines 4 * 216 + 4 * 218 = 1736, together the 10872 non-black pixels
  // of the table.
  EXPECT_EQ(white, 9136);  // the table above agrees with the counts
  EXPECT_EQ(blue, 1736);
}

TEST(TalvoriMap, EdgeIsSolidAndYellowIsTheStatusLine) {
  const TPicture p = ToPicture(StoredPicture(TStoredPicture::Talvori));
  for (int x = 0; x < p.Width; ++x) {
    EXPECT_NE(p.At(x, 0), clBlack);
    EXPECT_NE(p.At(x, p.Height - 1), clBlack);
  }
  for (int y = 0; y < p.Height; ++y) {
    EXPECT_NE(p.At(0, y), clBlack);
    EXPECT_NE(p.At(p.Width - 1, y), clBlack);
  }
  // One yellow pixel anywhere else would stretch the box and fail this.
  EXPECT_EQ(Box(p, clYellow), QRect(QPoint(300, 506), QPoint(380, 517)));
}

TEST(LogoMap, LettersFlagAndPhotographLieInTheirPlaces) {
  const TPicture p = ToPicture(StoredPicture(TStoredPicture::Logo));
  const QRect monogram(QPoint(54, 35), QPoint(459, 423)), s(QPoint(297, 64), QPoint(401, 217));
  const QRect photo(QPoint(60, 264), QPoint(180, 397)), flag(QPoint(349, 37), QPoint(364, 53));
  // The "S" fills its own box, and the two touching letters theirs.
  EXPECT_EQ(Box(p, clAqua, s), s);
  // Box can keep to a rectangle but not leave one out, hence the loop. The "S" lies inside
  // monogram, so its pixels are skipped to show that the other letters reach all four sides by
  // themselves.
  QRect others;
  for (int y = 0; y < p.Height; ++y)
    for (int x = 0; x < p.Width; ++x)
      if (p.At(x, y) == clAqua && !s.contains(x, y)) others = others.united(QRect(x, y, 1, 1));
  EXPECT_EQ(others, monogram);
  EXPECT_EQ(Count(p, clAqua, photo) + Count(p, clAqua, flag), 0);
  // This is the logo's whole blue count in the table, so no blue lies outside the flag.
  EXPECT_EQ(Count(p, clBlue, flag), 39);
  EXPECT_EQ(Count(p, clBlack, photo), 0);  // the photograph is solid
  // The About window writes "oftware" at picture (400, 192) on: it must fall on black.
  EXPECT_EQ(NonBlack(p, QRect(QPoint(403, 192), QPoint(470, 211))), 0);
}

TEST(EasterEggMap, EggsAreTheOnlyPaintAndTheAquaIsOnTheLargeOne) {
  const TPicture p = ToPicture(StoredPicture(TStoredPicture::EasterEgg));
  const QRect eggs[] = {{QPoint(184, 102), QPoint(275, 254)},
                        {QPoint(76, 65), QPoint(103, 80)},
                        {QPoint(107, 199), QPoint(131, 220)},
                        {QPoint(398, 92), QPoint(419, 113)},
                        {QPoint(414, 252), QPoint(432, 266)}};
  // The boxes are disjoint, so no pixel is counted twice, and a sum equal to the table's 12022
  // means that nothing is painted outside them.
  std::int64_t inside = 0;
  for (const QRect& e : eggs) {
    inside += NonBlack(p, e);
    // Each egg reaches every side of its box.
    QRect box;
    // Box looks for a single colour, while an egg is any pixel that is not black.
    for (int y = e.top(); y <= e.bottom(); ++y)
      for (int x = e.left(); x <= e.right(); ++x)
        if (p.At(x, y) != clBlack) box = box.united(QRect(x, y, 1, 1));
    EXPECT_EQ(box, e);
  }
  EXPECT_EQ(inside, 12022);
  EXPECT_EQ(NonBlack(p, eggs[0]), 10754);
  EXPECT_EQ(Count(p, clAqua, eggs[0]), 50);
}

TEST(TitlePicture, IsGrey) {
  const QImage& image = StoredPicture(TStoredPicture::Title);
  int coloured = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = image.pixel(x, y);
      coloured += qRed(c) != qGreen(c) || qGreen(c) != qBlue(c);
    }
  EXPECT_EQ(coloured, 0);
}

// Loaded once: a second call neither decodes the file again nor copies or changes the pixels,
// and no two pictures share an image.
TEST(StoredPicture, IsLoadedOnceAndNeverChanged) {
  const TStoredPicture all[] = {TStoredPicture::Title, TStoredPicture::Logo, TStoredPicture::Border,
                                TStoredPicture::EasterEgg, TStoredPicture::Talvori};
  std::vector<qint64> keys;
  for (TStoredPicture which : all) {
    SCOPED_TRACE(int(which));
    const QImage& first = StoredPicture(which);
    // Key and address are saved before the second call. If both calls return the same object,
    // reading them from first afterwards would compare it with itself.
    const qint64 key = first.cacheKey();
    const uchar* bits = first.constBits();
    const QImage& again = StoredPicture(which);
    EXPECT_EQ(again.cacheKey(), key);
    EXPECT_EQ(again.constBits(), bits);
    // Looked up before its own key is added, or the count would be 1.
    EXPECT_EQ(std::count(keys.begin(), keys.end(), key), 0);
    keys.push_back(key);
  }
}

// Every depth Qt reads ends up as the same packed colours.
TEST(ToPicture, PacksEveryFormatRedInTheLowByte) {
  // Channels are 0 or 255, which RGB16 keeps exactly; a middle value would be rounded to 5 or 6
  // bits and no longer match.
  const QRgb colours[] = {qRgb(0, 0, 255), qRgb(255, 255, 0), qRgb(0, 0, 0), qRgb(255, 255, 255)};
  const TColor packed[] = {clBlue, clYellow, clBlack, clWhite};
  for (QImage::Format f :
       {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_RGB888, QImage::Format_RGB16,
        QImage::Format_ARGB32_Premultiplied, QImage::Format_Indexed8}) {
    QImage src(4, 1, QImage::Format_RGB32);
    for (int x = 0; x < 4; ++x) src.setPixel(x, 0, colours[x]);
    const QImage img = src.convertToFormat(f);
    const TPicture p = ToPicture(img);
    ASSERT_EQ(p.Width, 4);
    ASSERT_EQ(p.Height, 1);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(p.At(x, 0), packed[x]) << "format " << int(f);
  }
  // Two colours, one bit a pixel.
  QImage mono(3, 2, QImage::Format_Mono);
  mono.setColorTable({qRgb(0, 0, 0), qRgb(0, 255, 255)});
  // A new QImage has uninitialised pixels, so they are set to index 0 first.
  mono.fill(0);
  // In an indexed format setPixel takes a colour table index, here 1 for cyan. The pixel is in the
  // second row, so reading it back also depends on stepping over the padding that ends a scan
  // line.
  mono.setPixel(2, 1, 1);
  const TPicture m = ToPicture(mono);
  EXPECT_EQ(m.At(2, 1), clAqua);
  EXPECT_EQ(m.At(0, 0), clBlack);
  EXPECT_EQ(ToPicture(QImage()).Width, 0);
}

}  // namespace
}  // namespace vortelle
