#include "screens/play_layout.h"

namespace vortelle {

TPlayLayout PlayLayout(int w, int h, TLayoutCause cause) {
  const int score_gap = cause == TLayoutCause::NewGame ? 75 : 77;
  TPlayLayout l;
  l.Label4 = w - 135;
  l.ScoreP4Lbl = l.Label4 + score_gap;
  l.Label3 = w - w / 3 - 90;
  l.ScoreP3Lbl = l.Label3 + score_gap;
  // Computed in floating point and truncated toward zero.
  l.Label2 = int(double(w) - 0.625 * double(w) - 60.0);
  l.ScoreP2Lbl = l.Label2 + 77;
  // Made to fill the client area, then 30 shorter and 11 narrower, then moved to 5, 26.
  l.ImageLeft = 5;
  l.ImageTop = 26;
  l.ImageWidth = w - 11;
  l.ImageHeight = h - 30;
  return l;
}

}  // namespace vortelle
