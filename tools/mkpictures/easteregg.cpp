// The "Easteregg" map: five painted eggs on black. The large upright egg carries a dark square
// label and a row of dots in exactly rider 4's aqua; four small eggs lie about, tilted.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common.h"
#include "pictures.h"

namespace mkpictures {

namespace {

constexpr int kW = 480, kH = 360;
constexpr double kPi = 3.14159265358979323846;

struct EggSpec {
  QRect box;     // the egg's pixels fill exactly this box
  double angle;  // of the long axis, from upright, in degrees (the narrow end turns with it)
  int pixels;    // how many pixels the egg has
  std::uint64_t seed;
};

const EggSpec kEggs[] = {
    {QRect(QPoint(184, 102), QPoint(275, 254)), 0.0, 10754, 11},
    {QRect(QPoint(76, 65), QPoint(103, 80)), 84.0, 290, 12},
    {QRect(QPoint(107, 199), QPoint(131, 220)), -38.0, 364, 13},
    {QRect(QPoint(398, 92), QPoint(419, 113)), 47.0, 370, 14},
    {QRect(QPoint(414, 252), QPoint(432, 266)), -64.0, 244, 15},
};

// The egg's shape in its own frame: v runs along the long axis from the narrow end (v = -1)
// to the broad end (v = 1), u across it; inside when below 1.
double EggF(double u, double v) {
  const double widen = 1.0 + 0.16 * v;
  return (u / widen) * (u / widen) + v * v;
}

struct Placed {
  double cx, cy, a, b, c, s;  // centre, half width, half length, cos and sin of the angle
  void Local(double x, double y, double& u, double& v) const {
    const double dx = x - cx, dy = y - cy;
    u = (dx * c + dy * s) / a;
    v = (-dx * s + dy * c) / b;
  }
};

// The extent of the outline of an egg of half length 1 and half width r, turned by angle.
QRectF Extent(double r, double c, double s) {
  double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
  for (int i = 0; i < 1440; ++i) {
    const double t = 2 * kPi * i / 1440;
    const double v = std::sin(t), u = r * std::cos(t) * (1.0 + 0.16 * v);
    const double x = u * c - v * s, y = u * s + v * c;
    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  }
  return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

// The egg's pixels: the wanted number of pixels of the box with the lowest shape value, each
// edge of the box reached.
std::vector<QPoint> EggPixels(const EggSpec& e, Placed& placed) {
  const double c = std::cos(e.angle * kPi / 180), s = std::sin(e.angle * kPi / 180);
  // The slenderness whose turned outline has the box's proportions.
  const double want = double(e.box.height()) / e.box.width();
  double best_r = 0.7, best_err = 1e9;
  for (double r = 0.35; r <= 1.0; r += 0.0025) {
    const QRectF ext = Extent(r, c, s);
    const double err = std::abs(ext.height() / ext.width() - want);
    if (err < best_err) best_err = err, best_r = r;
  }
  const QRectF ext = Extent(best_r, c, s);
  const double k = std::min(e.box.width() / ext.width(), e.box.height() / ext.height());
  placed = Placed{e.box.left() + e.box.width() / 2.0 - k * ext.center().x(),
                  e.box.top() + e.box.height() / 2.0 - k * ext.center().y(),
                  k * best_r,
                  k,
                  c,
                  s};

  struct Px {
    double f;
    QPoint at;
  };
  std::vector<Px> all;
  for (int y = e.box.top(); y <= e.box.bottom(); ++y)
    for (int x = e.box.left(); x <= e.box.right(); ++x) {
      double u, v;
      placed.Local(x + 0.5, y + 0.5, u, v);
      all.push_back({EggF(u, v), QPoint(x, y)});
    }
  std::stable_sort(all.begin(), all.end(), [](const Px& a, const Px& b) { return a.f < b.f; });
  // Each edge of the box gets its most central pixel first.
  std::vector<QPoint> out;
  const auto index = [&](QPoint q) {
    return std::size_t((q.y() - e.box.top()) * e.box.width() + (q.x() - e.box.left()));
  };
  std::vector<std::uint8_t> chosen(std::size_t(e.box.width() * e.box.height()));
  for (int edge = 0; edge < 4; ++edge)
    for (const Px& p : all) {
      const QPoint q = p.at;
      const bool on = edge == 0   ? q.x() == e.box.left()
                      : edge == 1 ? q.x() == e.box.right()
                      : edge == 2 ? q.y() == e.box.top()
                                  : q.y() == e.box.bottom();
      if (!on) continue;
      if (!chosen[index(q)]) chosen[index(q)] = 1, out.push_back(q);
      break;
    }
  for (const Px& p : all) {
    if (int(out.size()) >= e.pixels) break;
    if (!chosen[index(p.at)]) chosen[index(p.at)] = 1, out.push_back(p.at);
  }
  return out;
}

struct Rgb {
  double r, g, b;
};

Rgb Mix(Rgb a, Rgb b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Paint: bands across the egg with zigzags and dots, in blues, greens, yellows and reds.
Rgb Paint(int egg, double u, double v, Rng& rng) {
  static const Rgb palettes[5][4] = {
      {{28, 70, 190}, {236, 200, 40}, {40, 150, 70}, {200, 40, 36}},
      {{210, 52, 40}, {250, 214, 70}, {30, 90, 200}, {60, 170, 90}},
      {{40, 160, 80}, {30, 60, 170}, {240, 190, 50}, {190, 40, 60}},
      {{236, 196, 46}, {200, 50, 44}, {50, 110, 210}, {70, 180, 110}},
      {{60, 120, 220}, {80, 190, 100}, {220, 60, 50}, {250, 220, 90}},
  };
  const Rgb* pal = palettes[egg];
  const double zig = 0.07 * std::sin(u * 9.0 + egg);
  const double t = (v + 1.0) / 2.0 + zig;  // 0 at the narrow end
  const int band = std::clamp(int(t * 7.0), 0, 6);
  Rgb base = pal[band % 4];
  // A thin light line between bands.
  const double frac = t * 7.0 - std::floor(t * 7.0);
  if (frac < 0.07 || frac > 0.93) base = Mix(base, {250, 246, 232}, 0.7);
  // Dots in the middle band of the small eggs.
  if (egg > 0 && band == 3 && std::fmod(std::abs(u * 6.0 + 10), 1.0) < 0.3)
    base = pal[(band + 1) % 4];
  (void)rng;
  return base;
}

}  // namespace

QImage DrawEasterEgg() {
  QImage image = BlackCanvas(kW, kH);
  std::vector<std::uint8_t> region(std::size_t(kW) * kH);
  std::vector<std::uint8_t> dots(std::size_t(kW) * kH);
  int total = 0;
  for (int n = 0; n < 5; ++n) {
    const EggSpec& e = kEggs[n];
    Placed placed{};
    const std::vector<QPoint> pixels = EggPixels(e, placed);
    Rng rng(e.seed);
    // Light from the upper left and in front.
    const double lx = -0.45, ly = -0.55, lz = 0.70;
    for (const QPoint& q : pixels) {
      double u, v;
      placed.Local(q.x() + 0.5, q.y() + 0.5, u, v);
      const double f = std::min(1.0, EggF(u, v));
      const double nz = std::sqrt(1.0 - f);
      // The surface normal in picture axes, from the shape's gradient.
      const double gu = u, gv = v;
      const double nx = gu * placed.c - gv * placed.s, ny = gu * placed.s + gv * placed.c;
      const double len = std::sqrt(nx * nx + ny * ny + nz * nz) + 1e-9;
      const double lambert = std::max(0.0, (nx * lx + ny * ly + nz * lz) / len);
      const double highlight = std::pow(std::max(0.0, lambert), 24.0);
      Rgb c = Paint(n, u, v, rng);
      const double shade = 0.28 + 0.78 * lambert;
      const double grain = 1.0 + 0.05 * rng.Gauss();
      c = {c.r * shade * grain + 150 * highlight, c.g * shade * grain + 150 * highlight,
           c.b * shade * grain + 150 * highlight};
      image.setPixel(q, qRgb(std::max(Clamp255(c.r), 6), std::max(Clamp255(c.g), 6),
                             std::max(Clamp255(c.b), 6)));
      region[std::size_t(q.y()) * kW + std::size_t(q.x())] = 1;
    }
    total += int(pixels.size());
  }

  // The large egg's label: a dark square, a little lighter at its rim.
  const QRect label(QPoint(219, 190), QPoint(240, 211));
  Rng rng(7);
  for (int y = label.top(); y <= label.bottom(); ++y)
    for (int x = label.left(); x <= label.right(); ++x) {
      const bool rim =
          x == label.left() || x == label.right() || y == label.top() || y == label.bottom();
      const int k = rim ? 52 : 26 + rng.Int(0, 6);
      image.setPixel(x, y, qRgb(k / 2 + 4, k / 2 + 2, k + 8));
    }
  // Ten aqua dots, five pixels each, across the large egg's shoulder.
  int aqua = 0;
  for (int i = 0; i < 10; ++i) {
    const int cx = 197 + i * 7, cy = 150 + int(std::lround(3 * std::sin(i * 1.1)));
    for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
      image.setPixel(cx + dx, cy + dy, kAqua);
      dots[std::size_t(cy + dy) * kW + std::size_t(cx + dx)] = 1;
      ++aqua;
    }
  }
  NudgeGameColours(image, [&](int x, int y, QRgb c) {
    return c == kAqua && dots[std::size_t(y) * kW + std::size_t(x)];
  });
  std::vector<std::uint8_t> paintable = region;
  for (std::size_t i = 0; i < dots.size(); ++i)
    if (dots[i]) paintable[i] = 0;
  if (!AdjustColourCount(image, 7350, paintable, rng))
    std::fprintf(stderr, "mkpictures: egg colours: %lld\n",
                 static_cast<long long>(CountColours(image)));
  if (total != 12022 || aqua != 50) {
    std::fprintf(stderr, "mkpictures: eggs hold %d pixels, %d aqua\n", total, aqua);
    std::exit(1);
  }
  return image;
}

}  // namespace mkpictures
