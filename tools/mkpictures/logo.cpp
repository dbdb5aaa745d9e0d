// The maker's picture, also the "Logo" map: the monogram "QA" and the "S" of "Software" in
// large serif capitals of exactly rider 4's aqua, a small portrait photograph at the lower left
// and a little flag near the top, on black. The About window shows the part from (48, 32) on
// and writes "oftware" in aqua at picture (400, 192), right after the "S".
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common.h"
#include "pictures.h"

namespace mkpictures {

namespace {

constexpr int kW = 640, kH = 480;
constexpr int kLetterPixels = 39014;
const QRect kMonogramBox(QPoint(54, 35), QPoint(459, 423));  // "Q" and "A", touching
const QRect kSBox(QPoint(297, 64), QPoint(401, 217));
const QRect kPhotoBox(QPoint(60, 264), QPoint(180, 397));
const QRect kFlagBox(QPoint(349, 37), QPoint(364, 53));

using Mask = std::vector<std::uint8_t>;

std::size_t At(int x, int y) {
  return std::size_t(y) * kW + std::size_t(x);
}

// The glyph's outline scaled so that its pixels (coverage of half or more) fill exactly box.
QPainterPath FitGlyph(const QFont& font, const QString& text, const QRect& box, double grow) {
  QPainterPath glyph;
  glyph.addText(0, 0, font, text);
  const QRectF br = glyph.boundingRect();
  QRectF target(box.x(), box.y(), box.width(), box.height());
  QPainterPath fitted;
  for (int i = 0; i < 60; ++i) {
    QTransform t;
    t.translate(target.x(), target.y());
    t.scale(target.width() / br.width(), target.height() / br.height());
    t.translate(-br.x(), -br.y());
    fitted = t.map(glyph);
    const QRect got = MaskBox(Coverage(fitted, kW, kH, grow), kW, kH, 128);
    if (got == box) return fitted;
    const double k = 0.6;
    target.setLeft(target.left() - k * (got.left() - box.left()));
    target.setTop(target.top() - k * (got.top() - box.top()));
    target.setRight(target.right() - k * (got.right() - box.right()));
    target.setBottom(target.bottom() - k * (got.bottom() - box.bottom()));
  }
  std::fprintf(stderr, "mkpictures: cannot fit \"%s\" into its box\n", qPrintable(text));
  std::exit(1);
}

bool Touch(const Mask& a, const Mask& b) {
  for (int y = 1; y < kH - 1; ++y)
    for (int x = 1; x < kW - 1; ++x) {
      if (a[At(x, y)] < 128) continue;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if (b[At(x + dx, y + dy)] >= 128) return true;
    }
  return false;
}

// Letters: which pixels are exactly aqua. The pixel count is brought to kLetterPixels by
// taking or giving back the edge pixels the outline covers most or least, never the ones that
// set a letter's box.
Mask Letters() {
  QFont serif(QStringLiteral("Liberation Serif"));
  serif.setPixelSize(400);

  // The "Q" keeps the top left corner and stays clear of the "S"; the "A" keeps the bottom
  // right corner and widens to the left until it touches the Q's tail. The strokes' weight is
  // chosen so that the letters come nearest to the wanted number of pixels.
  Mask best;
  long best_diff = 1L << 40;
  for (double grow = 0; grow <= 3.01; grow += 0.25) {
    const QPainterPath s = FitGlyph(serif, QStringLiteral("S"), kSBox, grow);
    const Mask s_cov = Coverage(s, kW, kH, grow);
    const QRect q_box(QPoint(54, 35), QPoint(286, 35 + (286 - 54) * 100 / 89));
    const QPainterPath q = FitGlyph(serif, QStringLiteral("Q"), q_box, grow);
    const Mask q_cov = Coverage(q, kW, kH, grow);
    for (int a_left = 250; a_left >= 150; a_left -= 2) {
      const QPainterPath a =
          FitGlyph(serif, QStringLiteral("A"), QRect(QPoint(a_left, 232), QPoint(459, 423)), grow);
      const Mask a_cov = Coverage(a, kW, kH, grow);
      if (!Touch(q_cov, a_cov)) continue;
      Mask cov(std::size_t(kW) * kH);
      long n = 0;
      for (std::size_t i = 0; i < cov.size(); ++i) {
        cov[i] = std::max({q_cov[i], a_cov[i], s_cov[i]});
        if (cov[i] >= 128) ++n;
      }
      if (qEnvironmentVariableIsSet("MKPICTURES_DEBUG"))
        std::fprintf(stderr, "logo: grow %.2f a_left %d: %ld\n", grow, a_left, n);
      const long diff = std::labs(n - kLetterPixels);
      if (diff < best_diff) {
        best_diff = diff;
        best = cov;
      }
      break;
    }
  }
  if (best.empty()) {
    std::fprintf(stderr, "mkpictures: the logo's letters never touch\n");
    std::exit(1);
  }

  // Bring the count to the exact number through the edge pixels.
  Mask on(best.size());
  long n = 0;
  for (std::size_t i = 0; i < best.size(); ++i) n += (on[i] = best[i] >= 128);
  const auto on_box_edge = [](int x, int y) {
    for (const QRect& r : {kMonogramBox, kSBox})
      if (r.contains(x, y) && (x == r.left() || x == r.right() || y == r.top() || y == r.bottom()))
        return true;
    return false;
  };
  std::vector<std::pair<int, std::size_t>> edge;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const std::uint8_t c = best[At(x, y)];
      if (c == 0 || c == 255 || on_box_edge(x, y)) continue;
      edge.push_back({c, At(x, y)});
    }
  if (n < kLetterPixels) {
    std::stable_sort(edge.begin(), edge.end(), [](auto& a, auto& b) { return a.first > b.first; });
    for (auto& [c, i] : edge)
      if (n < kLetterPixels && !on[i]) on[i] = 1, ++n;
  } else {
    std::stable_sort(edge.begin(), edge.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& [c, i] : edge)
      if (n > kLetterPixels && on[i]) on[i] = 0, --n;
  }
  if (n != kLetterPixels) {
    std::fprintf(stderr, "mkpictures: the logo's letters hold %ld pixels\n", n);
    std::exit(1);
  }
  return on;
}

// A small studio portrait: a man with glasses in a dark jacket before a blue-grey backdrop,
// with film grain. Every pixel is a colour, none black.
QImage Portrait(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient back(0, 0, 0, h);
    back.setColorAt(0, QColor(92, 104, 122));
    back.setColorAt(1, QColor(38, 44, 58));
    p.fillRect(QRectF(0, 0, w, h), back);
    QRadialGradient spot(w * 0.55, h * 0.35, w * 0.55);
    spot.setColorAt(0, QColor(170, 178, 190, 170));
    spot.setColorAt(1, QColor(170, 178, 190, 0));
    p.fillRect(QRectF(0, 0, w, h), spot);

    const double cx = w * 0.5;
    // Jacket and shirt.
    QPainterPath body;
    body.moveTo(cx - 62, h + 2);
    body.cubicTo(cx - 58, h - 32, cx - 40, h - 40, cx - 14, h - 46);
    body.lineTo(cx + 14, h - 46);
    body.cubicTo(cx + 40, h - 40, cx + 58, h - 32, cx + 62, h + 2);
    body.closeSubpath();
    QLinearGradient jacket(cx - 60, 0, cx + 60, 0);
    jacket.setColorAt(0, QColor(30, 32, 44));
    jacket.setColorAt(0.4, QColor(62, 64, 80));
    jacket.setColorAt(1, QColor(24, 26, 36));
    p.setPen(Qt::NoPen);
    p.setBrush(jacket);
    p.drawPath(body);
    QPainterPath shirt;
    shirt.moveTo(cx - 15, h - 46);
    shirt.lineTo(cx + 15, h - 46);
    shirt.lineTo(cx, h + 2);
    shirt.closeSubpath();
    p.setBrush(QColor(226, 228, 222));
    p.drawPath(shirt);
    QPainterPath tie;
    tie.moveTo(cx - 4, h - 40);
    tie.lineTo(cx + 4, h - 40);
    tie.lineTo(cx + 6, h - 8);
    tie.lineTo(cx, h + 2);
    tie.lineTo(cx - 6, h - 8);
    tie.closeSubpath();
    p.setBrush(QColor(128, 34, 40));
    p.drawPath(tie);

    // Neck, ears, face.
    const QColor skin(214, 168, 134), shade(168, 120, 92);
    p.setBrush(shade);
    p.drawRoundedRect(QRectF(cx - 11, h - 66, 22, 26), 6, 6);
    const double fy = h * 0.40;  // face centre
    p.setBrush(QColor(196, 148, 114));
    p.drawEllipse(QPointF(cx - 26, fy + 2), 5, 9);
    p.drawEllipse(QPointF(cx + 26, fy + 2), 5, 9);
    QRadialGradient face(cx - 8, fy - 10, 40);
    face.setColorAt(0, QColor(238, 198, 166));
    face.setColorAt(0.6, skin);
    face.setColorAt(1, shade);
    p.setBrush(face);
    p.drawEllipse(QPointF(cx, fy), 25, 33);

    // Hair, parted on the left.
    QPainterPath hair;
    hair.moveTo(cx - 27, fy + 2);
    hair.cubicTo(cx - 32, fy - 30, cx - 14, fy - 42, cx + 4, fy - 40);
    hair.cubicTo(cx + 24, fy - 40, cx + 33, fy - 26, cx + 27, fy + 2);
    hair.cubicTo(cx + 24, fy - 14, cx + 18, fy - 22, cx + 6, fy - 24);
    hair.cubicTo(cx - 6, fy - 20, cx - 20, fy - 22, cx - 27, fy + 2);
    QLinearGradient hair_shade(0, fy - 42, 0, fy);
    hair_shade.setColorAt(0, QColor(92, 64, 42));
    hair_shade.setColorAt(1, QColor(52, 34, 24));
    p.setBrush(hair_shade);
    p.drawPath(hair);

    // Eyes, brows, glasses, nose, mouth.
    p.setBrush(QColor(250, 246, 240));
    p.drawEllipse(QPointF(cx - 10, fy - 2), 4.2, 2.4);
    p.drawEllipse(QPointF(cx + 10, fy - 2), 4.2, 2.4);
    p.setBrush(QColor(70, 92, 110));
    p.drawEllipse(QPointF(cx - 9.5, fy - 2), 2.2, 2.2);
    p.drawEllipse(QPointF(cx + 10.5, fy - 2), 2.2, 2.2);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(70, 48, 36), 1.6));
    p.drawLine(QPointF(cx - 16, fy - 9), QPointF(cx - 5, fy - 10));
    p.drawLine(QPointF(cx + 5, fy - 10), QPointF(cx + 16, fy - 9));
    p.setPen(QPen(QColor(44, 40, 40), 1.1));
    p.drawRoundedRect(QRectF(cx - 18, fy - 8, 14, 11), 3, 3);
    p.drawRoundedRect(QRectF(cx + 4, fy - 8, 14, 11), 3, 3);
    p.drawLine(QPointF(cx - 4, fy - 4), QPointF(cx + 4, fy - 4));
    p.setPen(QPen(shade.darker(115), 1.2));
    p.drawLine(QPointF(cx + 1, fy + 2), QPointF(cx + 3, fy + 10));
    p.drawLine(QPointF(cx + 3, fy + 10), QPointF(cx - 2, fy + 11));
    p.setPen(QPen(QColor(150, 82, 76), 1.6));
    p.drawArc(QRectF(cx - 9, fy + 11, 18, 8), 200 * 16, 140 * 16);
  }
  // Grain and a soft darkening toward the corners, as an old print has.
  Rng rng(1995);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const QRgb c = img.pixel(x, y);
      const double dx = (x - w / 2.0) / (w / 2.0), dy = (y - h / 2.0) / (h / 2.0);
      const double v = 1.0 - 0.22 * (dx * dx + dy * dy) / 2.0;
      const double g = 5.0 * rng.Gauss();
      const int r = std::max(3, Clamp255(qRed(c) * v + g));
      const int gg = std::max(3, Clamp255(qGreen(c) * v + g));
      const int b = std::max(3, Clamp255(qBlue(c) * v + g));
      img.setPixel(x, y, qRgb(r, gg, b));
    }
  return img;
}

// A flag on its pole, 16 x 17 pixels; its canton holds the picture's only frame blue.
void Flag(QImage& image) {
  const QRect& f = kFlagBox;
  // The pole, with a gilt knob on top.
  for (int y = f.top() + 1; y <= f.bottom(); ++y) image.setPixel(f.left(), y, qRgb(150, 136, 110));
  image.setPixel(f.left(), f.top(), qRgb(230, 196, 80));
  // Ten stripes, red and white, 15 pixels long, from the row under the knob.
  const int top = f.top() + 1;
  for (int row = 0; row < 10; ++row)
    for (int x = f.left() + 1; x <= f.right(); ++x)
      image.setPixel(x, top + row, row % 2 == 0 ? qRgb(200, 30, 44) : qRgb(250, 250, 250));
  // The canton: 8 x 6 of pure blue with nine white stars.
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool star =
          (y == 1 || y == 3 || y == 5) && x >= 1 && x <= 6 && x % 2 == (y == 3 ? 0 : 1);
      image.setPixel(f.left() + 1 + x, top + y, star ? kWhite : kFrame);
    }
}

}  // namespace

QImage DrawLogo() {
  QImage image = BlackCanvas(kW, kH);
  const Mask letters = Letters();
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (letters[At(x, y)]) image.setPixel(x, y, kAqua);

  const QImage photo = Portrait(kPhotoBox.width(), kPhotoBox.height());
  for (int y = 0; y < photo.height(); ++y)
    for (int x = 0; x < photo.width(); ++x)
      image.setPixel(kPhotoBox.left() + x, kPhotoBox.top() + y, photo.pixel(x, y));
  Flag(image);
  NudgeGameColours(image, [&](int x, int y, QRgb c) {
    if (c == kAqua) return letters[At(x, y)] != 0;
    return c == kFrame && kFlagBox.contains(x, y);
  });
  return image;
}

}  // namespace mkpictures
