#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vortelle::record {

// The bytes every stream is written in, on file and on the wire. All integers are
// little-endian; a varint is LEB128 in its shortest form, a signed number is zigzag-mapped,
// a text is a varint length and its bytes.

// Why bytes could not be read; the readers turn it into their message.
struct TBadBytes : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] inline void Bad(const std::string& why) {
  throw TBadBytes(why);
}

class TWriter {
 public:
  void Byte(std::uint8_t b) { out_.push_back(char(b)); }
  void Varint(std::uint64_t v) {
    while (v >= 0x80) {
      Byte(std::uint8_t(v | 0x80));
      v >>= 7;
    }
    Byte(std::uint8_t(v));
  }
  void Signed(std::int64_t v) { Varint((std::uint64_t(v) << 1) ^ std::uint64_t(v >> 63)); }
  void Fixed(std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) Byte(std::uint8_t(v >> (8 * i)));
  }
  void Bytes(std::string_view s) {
    Varint(s.size());
    out_.append(s);
  }
  std::string& Out() { return out_; }

 private:
  std::string out_;
};

// Reads what TWriter wrote; the first fault throws TBadBytes with the reason. Only the shortest
// form of a number is accepted, so that whatever is read writes back to the same bytes.
class TReader {
 public:
  explicit TReader(std::string_view in) : in_(in) {}

  std::size_t Left() const { return in_.size() - pos_; }
  bool AtEnd() const { return pos_ == in_.size(); }

  std::uint8_t Byte() {
    if (pos_ >= in_.size()) Bad("it ends too early (cut short?)");
    return std::uint8_t(in_[pos_++]);
  }
  std::uint64_t Varint() {
    std::uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      const std::uint8_t b = Byte();
      if (shift == 63 && b > 1) Bad("a number is too large");
      if (shift > 0 && b == 0) Bad("a number is not in its shortest form");
      v |= std::uint64_t(b & 0x7F) << shift;
      if ((b & 0x80) == 0) return v;
    }
    Bad("a number is too large");
  }
  std::int64_t Signed() {
    const std::uint64_t u = Varint();
    return std::int64_t(u >> 1) ^ -std::int64_t(u & 1);
  }
  std::uint64_t Fixed(int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= std::uint64_t(Byte()) << (8 * i);
    return v;
  }
  std::string_view Raw(std::size_t n) {
    if (n > Left()) Bad("it ends too early (cut short?)");
    const std::string_view s = in_.substr(pos_, n);
    pos_ += n;
    return s;
  }
  std::string Text(const char* what, std::size_t limit) {
    const std::uint64_t n = Varint();
    if (n > limit) Bad(std::string(what) + " is too long (" + std::to_string(n) + " bytes)");
    return std::string(Raw(std::size_t(n)));
  }
  // A signed number that must lie within [lo, hi].
  std::int64_t Ranged(const char* what, std::int64_t lo, std::int64_t hi) {
    const std::int64_t v = Signed();
    if (v < lo || v > hi) Bad(std::string(what) + " out of range (" + std::to_string(v) + ")");
    return v;
  }
  std::uint64_t Count(const char* what, std::uint64_t hi) {
    const std::uint64_t v = Varint();
    if (v > hi) Bad(std::string("too many ") + what + " (" + std::to_string(v) + ")");
    return v;
  }
  // A count of items of at least min_bytes each: no more than hi, nor than the bytes left hold.
  std::uint64_t Items(const char* what, std::uint64_t hi, std::size_t min_bytes) {
    const std::uint64_t v = Count(what, hi);
    if (v > Left() / min_bytes) Bad("it ends too early (cut short?)");
    return v;
  }
  bool Flag(const char* what) {
    const std::uint8_t b = Byte();
    if (b > 1) Bad(std::string(what) + " is neither 0 nor 1");
    return b == 1;
  }

 private:
  std::string_view in_;
  std::size_t pos_ = 0;
};

}  // namespace vortelle::record
