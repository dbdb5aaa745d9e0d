#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vortelle::net {

// A bad network on purpose, for tests: datagrams are dropped, delayed, jittered and duplicated
// at these rates. Matches must come out the same, only slower.
struct TImpairment {
  double Loss = 0.0;  // 0 to 1
  double Dup = 0.0;   // 0 to 1
  int DelayMs = 0;
  int JitterMs = 0;   // each datagram waits DelayMs plus 0 to JitterMs more
  bool Any() const { return Loss > 0.0 || Dup > 0.0 || DelayMs > 0 || JitterMs > 0; }
};

// "loss=P,delay=MS,jitter=MS,dup=P", any subset in any order. Empty error on success.
std::optional<TImpairment> ParseImpairment(std::string_view text, std::string& error);

// A small seeded generator (splitmix64): the same seed gives the same impairment.
class TNetRandom {
 public:
  explicit TNetRandom(std::uint64_t seed) : s_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double Unit() { return double(Next() >> 11) * (1.0 / 9007199254740992.0); }  // [0, 1)
  int Below(int n) { return n <= 0 ? 0 : int(Next() % std::uint64_t(n)); }

 private:
  std::uint64_t s_;
};

// What happens to one datagram: dropped, or delivered after DelayMs, and maybe once more.
struct TImpairDecision {
  bool Drop = false;
  int DelayMs = 0;
  bool Duplicate = false;
  int DuplicateDelayMs = 0;
};
TImpairDecision Decide(const TImpairment& impairment, TNetRandom& random);

}  // namespace vortelle::net
