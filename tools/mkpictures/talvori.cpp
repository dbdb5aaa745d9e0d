// The "Talvori" map: a screenshot of an old desktop program, the Talvori fractal explorer, in
// its dark colour scheme. A white one-pixel edge, a title bar, menus, grey edit fields and
// buttons, white and coloured text, an overview of the Mandelbrot set and, in the middle, a
// Julia set in blues and greens. Text is drawn without smoothing, as the screens of its day did.
#include <QFont>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common.h"
#include "pictures.h"

namespace mkpictures {

namespace {

constexpr int kW = 719, kH = 530;
constexpr std::int64_t kNonBlack = 143651;
constexpr std::int64_t kColours = 177;
const QRect kJulia(QPoint(147, 198), QPoint(443, 494));
const QRect kStatus(QPoint(300, 506), QPoint(380, 517));  // the yellow line's pixels
constexpr int kStatusPixels = 138;

const QRgb kGrey = qRgb(0xC0, 0xC0, 0xC0), kDark = qRgb(0x80, 0x80, 0x80);
const QRgb kNavy = qRgb(0, 0, 128);
// The Julia set shown: Douady's rabbit, over the square -kR .. kR.
const std::complex<double> kC(-0.123, 0.745);
constexpr double kR = 1.45;

QFont UiFont(int px, bool bold = false) {
  QFont f(QStringLiteral("Liberation Sans"));
  f.setPixelSize(px);
  f.setBold(bold);
  f.setStyleStrategy(QFont::NoAntialias);
  return f;
}

void Text(QImage& image, int x, int baseline, const QString& text, QRgb colour, const QFont& font) {
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setRenderHint(QPainter::TextAntialiasing, false);
  p.setFont(font);
  p.setPen(QColor::fromRgb(colour));
  p.drawText(x, baseline, text);
}

void Fill(QImage& image, const QRect& r, QRgb c) {
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) image.setPixel(x, y, c);
}

// The raised or sunken edge of the controls of the time: light on one side, shadow on the other.
void Bevel(QImage& image, const QRect& r, bool sunken) {
  const QRgb light = sunken ? kDark : kWhite, shadow = sunken ? kWhite : kDark;
  for (int x = r.left(); x <= r.right(); ++x) {
    image.setPixel(x, r.top(), light);
    image.setPixel(x, r.bottom(), shadow);
  }
  for (int y = r.top(); y <= r.bottom(); ++y) {
    image.setPixel(r.left(), y, light);
    image.setPixel(r.right(), y, shadow);
  }
}

void Button(QImage& image, const QRect& r, const QString& caption) {
  Fill(image, r, kGrey);
  Bevel(image, r, false);
  Bevel(image, r.adjusted(1, 1, -1, -1), false);
  const QFont f = UiFont(11);
  const int w = QFontMetrics(f).horizontalAdvance(caption);
  Text(image, r.left() + (r.width() - w) / 2, r.top() + r.height() / 2 + 4, caption,
       qRgb(16, 16, 16), f);
}

void Edit(QImage& image, const QRect& r, const QString& value) {
  Fill(image, r, kGrey);
  Bevel(image, r, true);
  Text(image, r.left() + 4, r.top() + r.height() / 2 + 4, value, qRgb(16, 16, 16), UiFont(11));
}

struct Palette {
  std::vector<QRgb> colours;
  QRgb At(double t) const {  // t in [0, 1]
    const int n = int(colours.size());
    return colours[std::size_t(std::clamp(int(t * n), 0, n - 1))];
  }
};

// Deep sea blue through blue and teal to green and a pale spring green.
Palette SeaPalette(int n) {
  struct Stop {
    double t, r, g, b;
  };
  const Stop stops[] = {{0.0, 4, 14, 58},
                        {0.25, 16, 52, 170},
                        {0.5, 0, 130, 168},
                        {0.75, 30, 176, 88},
                        {1.0, 170, 236, 150}};
  Palette p;
  for (int i = 0; i < n; ++i) {
    const double t = n == 1 ? 0 : double(i) / (n - 1);
    int k = 0;
    while (k < 3 && t > stops[k + 1].t) ++k;
    const double f = (t - stops[k].t) / (stops[k + 1].t - stops[k].t);
    p.colours.push_back(qRgb(Clamp255(stops[k].r + f * (stops[k + 1].r - stops[k].r)),
                             Clamp255(stops[k].g + f * (stops[k + 1].g - stops[k].g)),
                             Clamp255(stops[k].b + f * (stops[k + 1].b - stops[k].b))));
  }
  return p;
}

// Escape value of a point: a smooth iteration count, or infinity inside the set.
double Escape(std::complex<double> z, std::complex<double> c, int max_iter) {
  for (int n = 0; n < max_iter; ++n) {
    z = z * z + c;
    const double m = std::norm(z);
    if (m > 256.0) return std::max(0.0, n + 1 - std::log2(std::log2(m) / 2.0));
  }
  return HUGE_VAL;
}

// The yellow status line under the picture; its wording and size were chosen so that its
// pixels fill exactly the box they should.
void StatusLine(QImage& image) {
  const QString text = QStringLiteral("Time:    (1.1 s)");
  const QFont font = UiFont(13);
  QImage probe = BlackCanvas(200, 40);
  Text(probe, 10, 25, text, kYellow, font);
  const QRect box = ColourBox(probe, kYellow);
  if (box.size() != kStatus.size() || CountColour(probe, kYellow) != kStatusPixels) {
    std::fprintf(stderr, "mkpictures: the status line has %lld pixels in %dx%d\n",
                 static_cast<long long>(CountColour(probe, kYellow)), box.width(), box.height());
    std::exit(1);
  }
  Text(image, kStatus.left() - (box.left() - 10), kStatus.top() - (box.top() - 25), text, kYellow,
       font);
}

QImage Draw(int palette_size, std::int64_t* fractal_black_for) {
  QImage image = BlackCanvas(kW, kH);
  const Palette pal = SeaPalette(palette_size);

  // Title bar with the program's icon and the three caption buttons.
  Fill(image, QRect(QPoint(1, 1), QPoint(kW - 2, 19)), kNavy);
  for (int y = 0; y < 14; ++y)  // the icon: a little Julia set
    for (int x = 0; x < 14; ++x) {
      const double e = Escape({(x - 6.5) / 4.5, (y - 6.5) / 4.5}, kC, 64);
      image.setPixel(4 + x, 3 + y, std::isinf(e) ? kNavy : pal.At(std::min(1.0, e / 24.0)));
    }
  image.setPixel(11, 9, kLime);  // the icon's highlights
  image.setPixel(10, 10, kAqua);
  Text(image, 24, 15, QStringLiteral("Talvori - Julia Explorer  [julia3.tlv]"), kWhite,
       UiFont(12, true));
  for (int i = 0; i < 3; ++i) {
    const QRect b(QPoint(kW - 56 + i * 17, 4), QPoint(kW - 56 + i * 17 + 15, 17));
    Fill(image, b, kGrey);
    Bevel(image, b, false);
    const QRgb ink = qRgb(16, 16, 16);
    if (i == 0)
      Fill(image, QRect(QPoint(b.left() + 4, b.bottom() - 4), QPoint(b.left() + 9, b.bottom() - 3)),
           ink);
    if (i == 1) {
      Bevel(image, QRect(QPoint(b.left() + 3, b.top() + 3), QPoint(b.right() - 4, b.bottom() - 3)),
            false);
      for (int x = b.left() + 3; x <= b.right() - 4; ++x)
        image.setPixel(x, b.top() + 3, ink), image.setPixel(x, b.top() + 4, ink);
      for (int y = b.top() + 3; y <= b.bottom() - 3; ++y)
        image.setPixel(b.left() + 3, y, ink), image.setPixel(b.right() - 4, y, ink);
      for (int x = b.left() + 3; x <= b.right() - 4; ++x) image.setPixel(x, b.bottom() - 3, ink);
    }
    if (i == 2)
      for (int k = 0; k < 7; ++k) {
        image.setPixel(b.left() + 4 + k, b.top() + 3 + k, ink);
        image.setPixel(b.left() + 5 + k, b.top() + 3 + k, ink);
        image.setPixel(b.left() + 10 - k, b.top() + 3 + k, ink);
        image.setPixel(b.left() + 11 - k, b.top() + 3 + k, ink);
      }
  }

  // Menu bar.
  const QFont ui = UiFont(11);
  int mx = 8;
  for (const char* m : {"File", "Edit", "View", "Fractal", "Palette", "Help"}) {
    Text(image, mx, 34, QString::fromLatin1(m), kWhite, ui);
    mx += QFontMetrics(ui).horizontalAdvance(QString::fromLatin1(m)) + 16;
  }
  for (int x = 4; x <= kW - 5; ++x) image.setPixel(x, 40, kDark);

  // Parameters down the left side.
  const char* labels[] = {
      "Real part:", "Imaginary:", "Zoom:", "Iterations:", "Bailout:", "Palette:"};
  const char* values[] = {"-0.123", "0.745", "1.100", "256", "16", "Sea"};
  for (int i = 0; i < 6; ++i) {
    const int top = 56 + i * 44;
    Text(image, 12, top, QString::fromLatin1(labels[i]), kWhite, ui);
    Edit(image, QRect(QPoint(12, top + 6), QPoint(112, top + 24)), QString::fromLatin1(values[i]));
  }
  const char* buttons[] = {"Draw", "Zoom in", "Zoom out", "Reset", "Save..."};
  for (int i = 0; i < 5; ++i)
    Button(image, QRect(QPoint(12, 330 + i * 32), QPoint(112, 352 + i * 32)),
           QString::fromLatin1(buttons[i]));

  // Above the picture: what it shows.
  Text(image, 147, 62, QStringLiteral("Julia set"), qRgb(120, 220, 140), UiFont(16, true));
  Text(image, 147, 84, QStringLiteral("c = -0.123 + 0.745 i"), kWhite, ui);
  Text(image, 147, 102, QStringLiteral("Region  -1.45 .. 1.45  x  -1.45 .. 1.45"), kWhite, ui);
  Text(image, 147, 120, QStringLiteral("Colours by escape time, smoothed"), qRgb(150, 190, 255),
       ui);
  // The palette as a strip.
  for (int x = 0; x < 297; ++x)
    for (int y = 0; y < 12; ++y) image.setPixel(147 + x, 150 + y, pal.At(x / 296.0));
  Bevel(image, QRect(QPoint(146, 149), QPoint(444, 162)), true);
  Text(image, 147, 182, QStringLiteral("0"), kWhite, ui);
  Text(image, 424, 182, QStringLiteral("256"), kWhite, ui);
  Bevel(image, kJulia.adjusted(-1, -1, 1, 1), true);

  // The overview: the Mandelbrot set, with a cross where c lies.
  const QRect over(QPoint(480, 72), QPoint(659, 187));
  Text(image, 480, 62, QStringLiteral("Overview"), qRgb(120, 220, 140), UiFont(12, true));
  for (int y = over.top(); y <= over.bottom(); ++y)
    for (int x = over.left(); x <= over.right(); ++x) {
      const double re = -2.2 + 3.2 * (x - over.left()) / over.width();
      const double im = -1.0 + 2.0 * (y - over.top()) / over.height();
      const double e = Escape({0, 0}, {re, im}, 96);
      image.setPixel(x, y, std::isinf(e) ? kBlack : pal.At(std::min(1.0, std::sqrt(e / 40.0))));
    }
  Bevel(image, over.adjusted(-1, -1, 1, 1), true);
  const int cx = over.left() + int((kC.real() + 2.2) / 3.2 * over.width());
  const int cy = over.top() + int((kC.imag() + 1.0) / 2.0 * over.height());
  for (int d = 3; d <= 7; ++d) {
    image.setPixel(cx + d, cy, kWhite), image.setPixel(cx - d, cy, kWhite);
    image.setPixel(cx, cy + d, kWhite), image.setPixel(cx, cy - d, kWhite);
  }
  const char* info[] = {"Points:  88209", "Inside:  by depth", "Time:  2.1 s", "Memory:  348 K"};
  for (int i = 0; i < 4; ++i)
    Text(image, 480, 214 + i * 18, QString::fromLatin1(info[i]), kWhite, ui);
  const char* right_buttons[] = {"About", "Exit"};
  for (int i = 0; i < 2; ++i)
    Button(image, QRect(QPoint(480, 426 + i * 32), QPoint(580, 448 + i * 32)),
           QString::fromLatin1(right_buttons[i]));
  Text(image, 480, 330, QStringLiteral("Talvori 2.3  (C) T. Kallio"), qRgb(150, 190, 255), ui);

  StatusLine(image);
  // The window's white edge: every edge pixel of the map is solid.
  for (int x = 0; x < kW; ++x) image.setPixel(x, 0, kWhite), image.setPixel(x, kH - 1, kWhite);
  for (int y = 0; y < kH; ++y) image.setPixel(0, y, kWhite), image.setPixel(kW - 1, y, kWhite);

  // The Julia set last: how many of its pixels stay black is chosen so that the whole picture
  // has the wanted number of coloured pixels; the deepest points go black first.
  std::int64_t others = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (!kJulia.contains(x, y) && (image.pixel(x, y) & 0xFFFFFFu) != 0) ++others;
  const std::int64_t n = std::int64_t(kJulia.width()) * kJulia.height();
  const std::int64_t black = n - (kNonBlack - others);
  std::vector<std::pair<double, int>> depth;
  for (int y = 0; y < kJulia.height(); ++y)
    for (int x = 0; x < kJulia.width(); ++x) {
      const std::complex<double> z(-kR + 2 * kR * (x + 0.5) / kJulia.width(),
                                   -kR + 2 * kR * (y + 0.5) / kJulia.height());
      double e = Escape(z, kC, 256);
      // Inside points rank by how close they lie to the middle.
      if (std::isinf(e)) e = 1e6 - std::abs(z);
      depth.push_back({e, y * kJulia.width() + x});
    }
  std::vector<std::pair<double, int>> sorted = depth;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](auto& a, auto& b) { return a.first > b.first; });
  std::vector<std::uint8_t> is_black(static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < black && i < n; ++i)
    is_black[std::size_t(sorted[std::size_t(i)].second)] = 1;
  for (const auto& [e, i] : depth) {
    const int x = kJulia.left() + i % kJulia.width(), y = kJulia.top() + i / kJulia.width();
    if (is_black[std::size_t(i)]) continue;
    const double t = std::min(1.0, std::pow(std::clamp(e, 0.0, 256.0) / 60.0, 0.6));
    image.setPixel(x, y, pal.At(t));
  }
  if (fractal_black_for) *fractal_black_for = black;
  if (qEnvironmentVariableIsSet("MKPICTURES_DEBUG"))
    std::fprintf(stderr, "talvori: others %lld, fractal black %lld\n",
                 static_cast<long long>(others), static_cast<long long>(black));

  return image;
}

}  // namespace

QImage DrawTalvori() {
  // The palette's length is chosen so that the picture has the wanted number of colours.
  QImage best;
  std::int64_t best_diff = -1;
  for (int size = 120; size <= 200; ++size) {
    std::int64_t black = 0;
    QImage image = Draw(size, &black);
    NudgeGameColours(image, [&](int x, int y, QRgb c) {
      return (c == kYellow && kStatus.contains(x, y)) || (c == kLime && x == 11 && y == 9) ||
             (c == kAqua && x == 10 && y == 10);
    });
    const std::int64_t diff = std::abs(CountColours(image) - kColours);
    if (best_diff < 0 || diff < best_diff) best_diff = diff, best = image;
    if (diff == 0) break;
  }
  return best;
}

}  // namespace mkpictures
