/*
 * Reads a text of network faults into rates, then draws the fate of one datagram at a time from
 * them. ParseImpairment gives up at the first bad item, and Decide takes its chances from the
 * caller's generator, so the same seed and rates give the same run of decisions.
 */
#include "net/impair.h"

#include <charconv>

namespace vortelle::net {

namespace {

bool ParseRate(std::string_view s, double& out) {
  double v = 0.0;
  const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || res.ec != std::errc{} || res.ptr != s.data() + s.size()) return false;
  // Put as a negated range so that a NaN, which from_chars can read, fails as well.
  if (!(v >= 0.0 && v <= 1.0)) return false;
  out = v;
  return true;
}

bool ParseMs(std::string_view s, int& out) {
  int v = 0;
  const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || res.ec != std::errc{} || res.ptr != s.data() + s.size()) return false;
  if (v < 0 || v > 10000) return false;
  out = v;
  return true;
}

}  // namespace

std::optional<TImpairment> ParseImpairment(std::string_view text, std::string& error) {
  TImpairment im;
  error.clear();
  if (text.empty()) {
    error = "no rates given";
    return std::nullopt;
  }
  bool more = true;
  while (more) {
    const std::size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    more = comma != std::string_view::npos;
    // A trailing comma leaves one empty item, which has no '=' and is refused; a key given twice
    // keeps its last value.
    text = more ? text.substr(comma + 1) : std::string_view{};
    const std::size_t eq = item.find('=');
    const std::string_view key = item.substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? std::string_view{} : item.substr(eq + 1);
    bool ok = false;
    if (eq == std::string_view::npos)
      ok = false;
    else if (key == "loss")
      ok = ParseRate(value, im.Loss);
    else if (key == "dup")
      ok = ParseRate(value, im.Dup);
    else if (key == "delay")
      ok = ParseMs(value, im.DelayMs);
    else if (key == "jitter")
      ok = ParseMs(value, im.JitterMs);
    if (!ok) {
      error = "bad item '" + std::string(item) +
              "' (loss=P, dup=P with P from 0 to 1; delay=MS, jitter=MS from 0 to 10000)";
      return std::nullopt;
    }
  }
  return im;
}

TImpairDecision Decide(const TImpairment& im, TNetRandom& random) {
  TImpairDecision d;
  if (im.Loss > 0.0 && random.Unit() < im.Loss) {
    d.Drop = true;
    return d;
  }
  // Both ends count: delay 50 and jitter 20 wait 50 to 70 ms. A copy draws its own jitter, so it
  // may overtake the first.
  d.DelayMs = im.DelayMs + random.Below(im.JitterMs + 1);
  if (im.Dup > 0.0 && random.Unit() < im.Dup) {
    d.Duplicate = true;
    d.DuplicateDelayMs = im.DelayMs + random.Below(im.JitterMs + 1);
  }
  return d;
}

}  // namespace vortelle::net
