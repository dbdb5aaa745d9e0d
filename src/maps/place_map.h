#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "engine/arena.h"
#include "engine/picture.h"
#include "engine/settings.h"
#include "maps/stored_pictures.h"

namespace vortelle {

// Puts the round's map into the arena's map layer: the custom file (read again every round)
// when settings.MapChoice is -2, otherwise the premade picture named by the lower-cased text of
// settings.PremadeMap; any other text leaves the blank map. A custom file that cannot be used
// throws std::runtime_error with the message to show the player.
void PlaceMap(TArena& arena, const TMatchSettings& settings);

// The premade map that a map box text names ("Border", "LOGO", ...), if any.
std::optional<TStoredPicture> PremadeMapFor(std::string_view text);

// Reads a user's map file as packed colours: a Windows bitmap (.bmp), or a PNG, JPEG or GIF
// picture (.png, .jpg, .jpeg, .gif). Throws std::runtime_error with one of
// "Unknown picture file extension (.<ext>)", "Cannot open file <name>",
// "Bitmap image is not valid", "Bitmap image is too large (<w> x <h> pixels)" or, for an icon
// or a metafile (.ico, .cur, .emf, .wmf), "Can only modify an image if it contains a bitmap".
TPicture LoadMapFile(const std::string& file_name);

// The same in two steps, for replays that keep the file's bytes: reading (the name's messages)
// and decoding (the picture's messages; the name says what kind of picture the bytes must be).
std::string ReadMapFileBytes(const std::string& file_name);
TPicture DecodeMapBytes(const std::string& file_name, const std::string& bytes);

// Bounds the memory Qt's picture readers may take for one picture; called once at start-up.
void LimitMapDecoding();

}  // namespace vortelle
