/*
 * Draws text in white on black without antialiasing and turns the pixels into a mask of ones and
 * zeros. The mask is as wide as the caption's advance and as high as the fixed box, and the
 * scratch image is kept between calls.
 */
#include "platform/text_raster.h"

#include <QPainter>
#include <algorithm>

namespace vortelle {

namespace {

QFont Aliased(QFont font) {
  font.setStyleStrategy(QFont::NoAntialias);
  return font;
}

}  // namespace

TQtTextRaster::TQtTextRaster(const QFont& font, int box_height)
    : font_(Aliased(font)), metrics_(font_), box_height_(box_height) {}

void TQtTextRaster::Render(const std::string& text, TTextMask& out) {
  const QString caption = QString::fromUtf8(text.data(), qsizetype(text.size()));
  const int width = std::max(metrics_.horizontalAdvance(caption), 0);
  out.Width = width;
  out.Height = box_height_;
  out.Bits.assign(std::size_t(width) * std::size_t(box_height_), 0);
  if (width == 0) return;

  // Doubling keeps reallocation rare: a scratch 100 wide asked for 120 becomes 200. The spare
  // columns are never read.
  if (scratch_.width() < width || scratch_.height() != box_height_)
    scratch_ = QImage(std::max(width, 2 * scratch_.width()), box_height_, QImage::Format_RGB32);
  scratch_.fill(Qt::black);
  {
    QPainter p(&scratch_);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setFont(font_);
    p.setPen(Qt::white);
    // The y given is the baseline, so the ascent puts the top of the text at row 0.
    p.drawText(0, metrics_.ascent(), caption);
  }
  for (int y = 0; y < box_height_; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(scratch_.constScanLine(y));
    std::uint8_t* bits = out.Bits.data() + std::size_t(y) * std::size_t(width);
    // The top byte is masked off because an opaque black pixel has it set.
    for (int x = 0; x < width; ++x) bits[x] = (row[x] & 0xFFFFFFu) != 0 ? 1 : 0;
  }
}

}  // namespace vortelle
