// The title picture: a grey perspective grid, a floor and a ceiling that meet at a bright
// horizon across the middle, on a ground that is near black but for the far corners.
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "common.h"
#include "pictures.h"

namespace mkpictures {

namespace {

constexpr int kW = 640, kH = 480;
constexpr double kHorizon = 239.5;  // between rows 239 and 240
// How many pixels stay pure black: the darkest corners, far from the horizon's glow.
constexpr int kPureBlack = 307200 - 289296;

QColor Grey(double v) {
  const int g = Clamp255(v * 255);
  return QColor(g, g, g);
}

// One half of the grid (floor below the horizon), drawn into a grey canvas; the ceiling is
// the same grid mirrored and dimmed.
void DrawGrid(QPainter& p, double dim) {
  p.setRenderHint(QPainter::Antialiasing, true);
  const double cx = kW / 2.0;
  // Rails running into the distance: x - cx = i * s * d, d the distance below the horizon.
  const double s = 0.26;
  for (int i = -40; i <= 40; ++i) {
    const double d_end = kH - kHorizon + 1;
    QLinearGradient fade(0, kHorizon, 0, kHorizon + d_end);
    fade.setColorAt(0.0, QColor(0, 0, 0));
    fade.setColorAt(0.08, Grey(0.45 * dim));
    fade.setColorAt(1.0, Grey(0.95 * dim));
    p.setPen(QPen(QBrush(fade), 1.15));
    p.drawLine(QPointF(cx, kHorizon), QPointF(cx + i * s * d_end, kHorizon + d_end));
  }
  // Cross lines at evenly spaced depths: distance below the horizon d = k / (n + phase).
  const double k = 230.0;
  for (int n = 0; n < 200; ++n) {
    const double d = k / (n + 0.62);
    if (d < 2.2) break;
    const double t = std::min(1.0, d / 240.0);
    const double b = dim * (0.30 + 0.68 * std::sqrt(t));
    p.setPen(QPen(Grey(b), 0.9 + 0.8 * t));
    p.drawLine(QPointF(-10, kHorizon + d), QPointF(kW + 10, kHorizon + d));
  }
}

}  // namespace

QImage DrawTitle() {
  // Lines: floor and ceiling drawn separately, the ceiling mirrored onto the top half.
  QImage floor(kW, kH, QImage::Format_RGB32);
  floor.fill(kBlack);
  {
    QPainter p(&floor);
    DrawGrid(p, 1.0);
  }
  QImage ceiling(kW, kH, QImage::Format_RGB32);
  ceiling.fill(kBlack);
  {
    QPainter p(&ceiling);
    DrawGrid(p, 0.78);
  }
  ceiling = ceiling.mirrored(false, true);

  std::vector<double> v(std::size_t(kW) * kH);
  for (int y = 0; y < kH; ++y) {
    const double d = std::abs(y + 0.5 - (kHorizon + 0.5));
    for (int x = 0; x < kW; ++x) {
      const double line = y >= kHorizon ? qRed(floor.pixel(x, y)) : qRed(ceiling.pixel(x, y));
      // The ground: a faint haze that thickens toward the horizon and fades into the corners.
      const double dx = (x + 0.5 - kW / 2.0) / (kW / 2.0);
      const double dy = d / (kH / 2.0);
      const double haze = 2.0 + 16.0 * std::exp(-d / 70.0) + 6.0 * (1.0 - dx * dx) - 5.0 * dy * dy;
      const double glow =
          250.0 * std::exp(-d / 1.6) + 120.0 * std::exp(-d / 9.0) + 45.0 * std::exp(-d / 40.0);
      const double lit = haze + glow;
      v[std::size_t(y) * kW + std::size_t(x)] = lit + line * (1.0 - std::min(lit, 255.0) / 255.0);
    }
  }

  // The darkest pixels become pure black, exactly as many as the picture should have; every
  // other pixel keeps at least the lowest grey.
  std::vector<int> order(v.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return v[std::size_t(a)] < v[std::size_t(b)]; });
  std::vector<int> grey(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) grey[i] = std::max(1, Clamp255(v[i]));
  for (int i = 0; i < kPureBlack; ++i) grey[std::size_t(order[std::size_t(i)])] = 0;

  QImage image(kW, kH, QImage::Format_RGB32);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const int g = grey[std::size_t(y) * kW + std::size_t(x)];
      image.setPixel(x, y, qRgb(g, g, g));
    }
  return image;
}

}  // namespace mkpictures
