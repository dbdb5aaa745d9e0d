#pragma once
#include <QImage>

#include "engine/picture.h"

namespace vortelle {

// The five pictures the program carries: the title window's background and four maps.
enum class TStoredPicture { Title, Logo, Border, EasterEgg, Talvori };

// The stored picture, loaded from the program's resources on first use and never changed.
// Title, Logo, EasterEgg and Talvori are 24-bit pictures (QImage::Format_RGB32); Border is an
// 8-bit picture with a 256-entry colour table (QImage::Format_Indexed8).
const QImage& StoredPicture(TStoredPicture which);

// A picture of any depth as packed colours (0x00BBGGRR). Alpha is ignored; a null image
// gives an empty picture.
TPicture ToPicture(const QImage& image);

}  // namespace vortelle
