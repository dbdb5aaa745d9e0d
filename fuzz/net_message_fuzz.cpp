// Datagrams as they might come off the network, fed to the network message decoder. Whatever it
// accepts must be canonical: written again, it gives the same bytes, so nothing can smuggle
// state past the checks in a second spelling of the same message.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "net/messages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const vortelle::net::TDecoded d = vortelle::net::Decode(bytes);
  if (d.Message.has_value() == !d.Error.empty()) {
    std::fprintf(stderr, "decoded and refused at once, or neither\n");
    std::abort();
  }
  if (d.Message && vortelle::net::Encode(*d.Message) != bytes) {
    std::fprintf(stderr, "an accepted message is not written back the same\n");
    std::abort();
  }
  return 0;
}
