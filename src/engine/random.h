#pragma once
#include <cstdint>

namespace vortelle {

// The runtime's linear congruential generator, reseeded every tick from the clock.
class TRandom {
 public:
  void Seed(std::uint32_t v) { s_ = v; }
  // 0 to 32767.
  int Draw() {
    s_ = s_ * 22695477u + 1u;
    return int((s_ >> 16) & 0x7FFFu);
  }
  std::uint32_t State() const { return s_; }

 private:
  std::uint32_t s_ = 0;
};

}  // namespace vortelle
