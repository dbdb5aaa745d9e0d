#pragma once
#include <QImage>

#include "engine/picture.h"

namespace vortelle {

// The five pictures the program carries: the title window's background and four maps.
enum class TStoredPicture { Title, Logo, Border, EasterEgg, Talvori };

// The stored picture, loaded from the program's resources on first use and never changed.
const QImage& StoredPicture(TStoredPicture which);

// A picture of any depth as packed colours (0x00BBGGRR).
TPicture ToPicture(const QImage& image);

}  // namespace vortelle
