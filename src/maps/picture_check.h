#pragma once
#include <string_view>

namespace vortelle {

// The kinds of picture file a custom map may hold besides a Windows bitmap, told by their first
// bytes (the name's extension only says that a picture is meant).
enum class TPictureFormat { None, Bmp, Png, Jpeg, Gif };

TPictureFormat PictureFormatOf(std::string_view data);

// Whether a PNG, JPEG or GIF file's structure runs whole to its end mark (IEND, EOI, the GIF
// trailer) with every length inside the data. Qt's JPEG and GIF readers turn a file that is cut
// short into a whole picture, filling what is missing themselves; a file that stops early must
// give the player a message instead. A JPEG of more than a hundred scans is refused too: no
// real picture has that many, and each one costs a whole decoding pass.
bool PictureComplete(TPictureFormat format, std::string_view data);

}  // namespace vortelle
