#pragma once
#include <QImage>
#include <QPainterPath>
#include <QRect>
#include <cstdint>
#include <functional>
#include <vector>

namespace mkpictures {

// The colours the game gives a meaning to, as Qt colours (red first).
inline constexpr QRgb kYellow = 0xFFFFFF00u;   // rider 1
inline constexpr QRgb kLime = 0xFF00FF00u;     // rider 2
inline constexpr QRgb kFuchsia = 0xFFFF00FFu;  // rider 3
inline constexpr QRgb kAqua = 0xFF00FFFFu;     // rider 4
inline constexpr QRgb kFrame = 0xFF0000FFu;    // the frame's blue
inline constexpr QRgb kBlack = 0xFF000000u;
inline constexpr QRgb kWhite = 0xFFFFFFFFu;

bool IsGameColour(QRgb c);

// A small deterministic generator, the same on every machine (std distributions are not).
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : s_(seed) {}
  std::uint64_t Next();
  double Uniform();  // [0, 1)
  double Range(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
  int Int(int lo, int hi);  // [lo, hi]
  double Gauss();

 private:
  std::uint64_t s_;
};

// A black 24-bit canvas (kept as RGB32 in memory; saved as 24 bits per pixel).
QImage BlackCanvas(int w, int h);

// Pixels whose exact colour the game reads as a rider's or the frame's, where the drawing did
// not mean them to be (allowed(x, y, colour) says where it did), are moved one step away.
void NudgeGameColours(QImage& image, const std::function<bool(int, int, QRgb)>& allowed);

// A filled path as a coverage mask (0..255) of the given size, with antialiasing; grow > 0
// also strokes its outline with a pen that wide, making the shape bolder.
std::vector<std::uint8_t> Coverage(const QPainterPath& path, int w, int h, double grow = 0);

// The pixel bounding box of a mask (value >= threshold).
QRect MaskBox(const std::vector<std::uint8_t>& mask, int w, int h, int threshold);

std::int64_t CountColour(const QImage& image, QRgb c, const QRect& within = QRect());
std::int64_t CountNonBlack(const QImage& image);
std::int64_t CountColours(const QImage& image);
QRect ColourBox(const QImage& image, QRgb c);

// Saves as a Windows bitmap; exits with a message when it cannot.
void Save(const QImage& image, const QString& path);

double Clamp01(double v);
int Clamp255(double v);

}  // namespace mkpictures

namespace mkpictures {

// Brings the number of distinct colours of the picture to target by changing single pixels
// inside region by one step or to a neighbour's colour. Black and the game's colours are
// neither made nor taken away. Returns false if it could not.
bool AdjustColourCount(QImage& image, std::int64_t target, const std::vector<std::uint8_t>& region,
                       Rng& rng);

}  // namespace mkpictures
