// A user's map file, as the game loads it at every round start: any bytes, under a .bmp name
// and under a .png name (where PNG, JPEG, GIF and bitmap contents are told apart), either load
// as a picture that the round can frame and stretch, or give one of the messages.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/arena.h"
#include "maps/bmp_check.h"
#include "maps/picture_check.h"
#include "maps/place_map.h"

namespace {

void LoadAs(const std::uint8_t* data, std::size_t size, const char* extension) {
  const std::string path =
      "/tmp/vortelle-fuzz-" + std::to_string(getpid()) + "." + std::string(extension);
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    std::abort();
  }
  // Nothing of a run stays in the temporary folder.
  struct TRemoved {
    const std::string& path;
    ~TRemoved() { std::remove(path.c_str()); }
  } removed{path};
  try {
    const vortelle::TPicture picture = vortelle::LoadMapFile(path);
    // Anything that loads is a real picture within the loader's pixel budget.
    if (picture.Width <= 0 || picture.Height <= 0 ||
        std::int64_t(picture.Width) * picture.Height > vortelle::kMaxMapPixels ||
        picture.Pixels.size() != std::size_t(picture.Width) * std::size_t(picture.Height))
      std::abort();
    vortelle::TArena arena(120, 90);
    arena.Clear();
    arena.SetMapPicture(picture);
    for (int x = 0; x < picture.Width; ++x) arena.WriteMapPixel(x, 0, vortelle::clBlue);
    arena.ComposeMap();
  } catch (const std::runtime_error& e) {
    if (std::string(e.what()).empty()) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vortelle::LimitMapDecoding();  // as the game does at start-up
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  LoadAs(data, size, "bmp");
  // A bitmap under a picture's name takes the bitmap's way again: no need to load it twice.
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (vortelle::PictureFormatOf(bytes) != vortelle::TPictureFormat::Bmp) LoadAs(data, size, "png");
  return 0;
}
