#pragma once
#include <QFont>
#include <QStringList>

namespace vortelle {

// "MS Sans Serif" and "Times New Roman" do not exist on Linux. Liberation Sans and Liberation
// Serif take their places; they are carried inside the program so that every machine draws the
// same pixels. Returns one message per font that could not be loaded; the program then falls
// back to the system's sans-serif and serif fonts.
QStringList LoadFonts();

// The windows' font at a pixel height (a form height of -13 is SansFont(13)).
QFont SansFont(int pixel_height);
// The spin edits' font.
QFont SerifFont(int pixel_height);

// The play window's labels: their font, and the name a replay stores for it.
QFont PlayLabelFont();
inline constexpr const char* kPlayLabelFontName = "Liberation Sans 19px";

}  // namespace vortelle
