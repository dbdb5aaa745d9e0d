// A user's map file, as the game loads it at every round start: any bytes under a .bmp name
// either load as a picture that the round can frame and stretch, or give one of the messages.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "engine/arena.h"
#include "maps/bmp_check.h"
#include "maps/place_map.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = "/tmp/vortelle-fuzz-" + std::to_string(getpid()) + ".bmp";
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    std::abort();
  }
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
  return 0;
}
