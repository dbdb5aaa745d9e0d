#pragma once
#include <QFont>
#include <QFontMetrics>
#include <QImage>

#include "engine/text_mask.h"

namespace vortelle {

// Renders the play window's label captions for the arena: the caption in the label font with
// antialiasing off, so every text pixel is exactly the font colour, in a box as high as a label
// and as wide as the text.
class TQtTextRaster : public ITextRaster {
 public:
  explicit TQtTextRaster(const QFont& font, int box_height = 24);

  void Render(const std::string& text, TTextMask& out) override;

 private:
  QFont font_;
  QFontMetrics metrics_;
  int box_height_;
  QImage scratch_;  // grows to the widest caption so far and is reused
};

}  // namespace vortelle
