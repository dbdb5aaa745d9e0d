#pragma once

namespace vortelle {

// Why the play window is laid out: New Game places the scores of riders 3 and 4 two pixels
// nearer their names than every resize does.
enum class TLayoutCause { NewGame, Resize };

// Where the play window's score labels and map picture go for a client area of w x h.
struct TPlayLayout {
  int Label2 = 0, ScoreP2Lbl = 0;
  int Label3 = 0, ScoreP3Lbl = 0;
  int Label4 = 0, ScoreP4Lbl = 0;
  int ImageLeft = 0, ImageTop = 0, ImageWidth = 0, ImageHeight = 0;
};

TPlayLayout PlayLayout(int w, int h, TLayoutCause cause);

}  // namespace vortelle
