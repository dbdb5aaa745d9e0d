/*
 * Supplies the pixel work the map drawings share: seeded random numbers, antialiased masks, colour
 * counts and boxes, and saving as a bitmap. A drawing paints on a black canvas, then runs
 * NudgeGameColours, then AdjustColourCount. That order matters, because nudging can change how
 * many colours there are, while the adjustment makes no new game colour. Colours are compared with
 * the alpha byte forced to opaque or masked off, so alpha never makes two equal colours differ.
 * Random choices draw on the caller's Rng, so an extra or missing draw shifts every later one.
 */
#include "common.h"

#include <QImageWriter>
#include <QPainter>
#include <QSet>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace mkpictures {

bool IsGameColour(QRgb c) {
  c |= 0xFF000000u;
  return c == kYellow || c == kLime || c == kFuchsia || c == kAqua || c == kFrame;
}

std::uint64_t Rng::Next() {  // splitmix64
  // The sum is meant to wrap; as the step is odd, the state visits all 2^64 values before it
  // repeats.
  std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

double Rng::Uniform() {
  // The top 53 bits fill a double exactly, so the largest result is 1 - 2^-53 and never 1.
  return double(Next() >> 11) * (1.0 / 9007199254740992.0);
}

int Rng::Int(int lo, int hi) {
  // Needs hi >= lo: with hi = lo - 1 the divisor would be zero.
  return lo + int(Next() % std::uint64_t(hi - lo + 1));
}

double Rng::Gauss() {
  // Box-Muller; 1 - Uniform() lies in (0, 1], which keeps zero out of the logarithm. Each call
  // uses two draws, u first.
  const double u = 1.0 - Uniform(), v = Uniform();
  return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
}

QImage BlackCanvas(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(kBlack);
  return image;
}

void NudgeGameColours(QImage& image, const std::function<bool(int, int, QRgb)>& allowed) {
  for (int y = 0; y < image.height(); ++y) {
    // The cast needs a format of 32 bits per pixel, such as BlackCanvas gives.
    QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = line[x] | 0xFF000000u;
      if (!IsGameColour(c) || allowed(x, y, c)) continue;
      // Every such colour has a full channel: take one step off the first.
      if (qRed(c) == 255)
        line[x] = qRgb(254, qGreen(c), qBlue(c));
      else if (qGreen(c) == 255)
        line[x] = qRgb(qRed(c), 254, qBlue(c));
      else
        line[x] = qRgb(qRed(c), qGreen(c), 254);
    }
  }
}

std::vector<std::uint8_t> Coverage(const QPainterPath& path, int w, int h, double grow) {
  QImage img(w, h, QImage::Format_Grayscale8);
  img.fill(0);
  {
    // The painter's scope ends before the pixels are read, so its drawing is finished by then.
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (grow > 0)
      p.setPen(QPen(Qt::white, grow, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    else
      p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(path);
  }
  // Copied pixel by pixel because image rows are padded to four bytes, while the mask is packed
  // with w values to a row.
  std::vector<std::uint8_t> out(std::size_t(w) * std::size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      out[std::size_t(y) * std::size_t(w) + std::size_t(x)] = img.constScanLine(y)[x];
  return out;
}

QRect MaskBox(const std::vector<std::uint8_t>& mask, int w, int h, int threshold) {
  // The box starts inside out, so the first hit sets all four sides; x1 still at -1 means no hit
  // and gives a null rectangle.
  int x0 = w, y0 = h, x1 = -1, y1 = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (mask[std::size_t(y) * std::size_t(w) + std::size_t(x)] >= threshold) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
      }
  return x1 < 0 ? QRect() : QRect(QPoint(x0, y0), QPoint(x1, y1));
}

std::int64_t CountColour(const QImage& image, QRgb c, const QRect& within) {
  // A null rectangle stands for the whole picture; any other must lie inside it.
  const QRect r = within.isNull() ? image.rect() : within;
  std::int64_t n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if ((image.pixel(x, y) | 0xFF000000u) == (c | 0xFF000000u)) ++n;
  return n;
}

std::int64_t CountNonBlack(const QImage& image) {
  std::int64_t n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFFu) != 0) ++n;
  return n;
}

std::int64_t CountColours(const QImage& image) {
  QSet<QRgb> seen;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) seen.insert(image.pixel(x, y) | 0xFF000000u);
  return seen.size();
}

QRect ColourBox(const QImage& image, QRgb c) {
  int x0 = image.width(), y0 = image.height(), x1 = -1, y1 = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) | 0xFF000000u) == (c | 0xFF000000u)) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
      }
  return x1 < 0 ? QRect() : QRect(QPoint(x0, y0), QPoint(x1, y1));
}

void Save(const QImage& image, const QString& path) {
  QImageWriter writer(path, "bmp");
  if (!writer.write(image)) {
    std::fprintf(stderr, "mkpictures: cannot write %s: %s\n", qPrintable(path),
                 qPrintable(writer.errorString()));
    std::exit(1);
  }
}

double Clamp01(double v) {
  return v < 0 ? 0 : v > 1 ? 1 : v;
}
// The range is tested before rounding, so 254.5 rounds to 255 and 255.4 is cut to 255.
int Clamp255(double v) {
  return v < 0 ? 0 : v > 255 ? 255 : int(std::lround(v));
}

}  // namespace mkpictures

#include <QHash>

namespace mkpictures {

bool AdjustColourCount(QImage& image, std::int64_t target, const std::vector<std::uint8_t>& region,
                       Rng& rng) {
  const int w = image.width(), h = image.height();
  // Pixels per colour over the whole picture, not just region; the number of entries is the
  // current colour count, so no entry may stay at zero.
  QHash<QRgb, int> uses;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) ++uses[image.pixel(x, y) | 0xFF000000u];
  std::vector<int> order;
  for (int i = 0; i < w * h; ++i)
    if (region[std::size_t(i)]) order.push_back(i);
  // A Fisher-Yates shuffle driven by rng scatters the changes over region and repeats for the same
  // seed.
  for (std::size_t i = order.size(); i > 1; --i)
    std::swap(order[i - 1], order[std::size_t(rng.Int(0, int(i) - 1))]);
  const auto plain = [](QRgb c) { return (c & 0xFFFFFFu) != 0 && !IsGameColour(c); };
  if (qEnvironmentVariableIsSet("MKPICTURES_DEBUG")) {
    int dup = 0;
    for (int i : order) dup += uses.value(image.pixel(i % w, i / w) | 0xFF000000u) >= 2;
    std::fprintf(stderr, "colours: %lld, region %zu, shared %d\n",
                 static_cast<long long>(uses.size()), order.size(), dup);
  }

  // Later passes can succeed where earlier ones found no usable neighbour or free colour, since
  // the pixels around have changed.
  for (int pass = 0; pass < 8; ++pass)
    for (int i : order) {
      const std::int64_t have = uses.size();
      if (have == target) return true;
      const int x = i % w, y = i / w;
      const QRgb c = image.pixel(x, y) | 0xFF000000u;
      if (!plain(c)) continue;
      if (have > target && uses[c] == 1) {
        // Take a neighbour's colour: the unique colour disappears.
        for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
          const int nx = x + dx, ny = y + dy;
          // The neighbour must be in region too, so colours from outside it are not spread.
          if (nx < 0 || ny < 0 || nx >= w || ny >= h || !region[std::size_t(ny * w + nx)]) continue;
          const QRgb n = image.pixel(nx, ny) | 0xFF000000u;
          if (n == c || !plain(n)) continue;
          image.setPixel(x, y, n);
          uses.remove(c);
          ++uses[n];
          break;
        }
      } else if (have < target && uses[c] >= 2) {
        // One step in one channel to a colour not yet used.
        for (int k = 0; k < 18; ++k) {
          // Tries +1 on red, green and blue, then -1, then +2, -2, +3 and -3; k = 10 gives green -
          // 2.
          const int step = (k / 3 % 2 ? -1 : 1) * (k / 6 + 1), ch = k % 3;
          const QRgb n = qRgb(std::clamp(qRed(c) + (ch == 0 ? step : 0), 0, 255),
                              std::clamp(qGreen(c) + (ch == 1 ? step : 0), 0, 255),
                              std::clamp(qBlue(c) + (ch == 2 ? step : 0), 0, 255));
          // Clamping can give back c itself, as with +1 on a channel at 255; that try is skipped.
          if (n == c || !plain(n) || uses.contains(n)) continue;
          image.setPixel(x, y, n);
          // c had at least two pixels, so it survives and the count rises by exactly one.
          --uses[c];
          uses[n] = 1;
          break;
        }
      }
    }
  if (qEnvironmentVariableIsSet("MKPICTURES_DEBUG"))
    std::fprintf(stderr, "colours: %lld of %lld\n", static_cast<long long>(uses.size()),
                 static_cast<long long>(target));
  // The loop tests the count before each change, so a target reached by the very last change is
  // only seen here.
  return uses.size() == target;
}

}  // namespace mkpictures
