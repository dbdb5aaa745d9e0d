#pragma once
#include <QImage>

namespace mkpictures {

QImage DrawBorder();     // 320 x 250, 8 bits with a 256-entry colour table
QImage DrawTitle();      // 640 x 480, grey only
QImage DrawLogo();       // 640 x 480
QImage DrawEasterEgg();  // 480 x 360
QImage DrawTalvori();    // 719 x 530

}  // namespace mkpictures
