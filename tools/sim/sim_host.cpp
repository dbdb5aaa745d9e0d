/*
 * Acts as the host of a headless match, with a virtual clock in place of real time. The match
 * reports to it at each tick's end and each round's end. Totals are kept with or without a trace,
 * while a broken invariant leaves as an exception.
 */
#include "sim/sim_host.h"

#include <cmath>
#include <stdexcept>

#include "maps/place_map.h"

namespace vortelle::sim {

std::string FormatRoundLine(int round, int ticks, int winner, const std::array<float, 4>& scores,
                            std::uint64_t hash) {
  char buf[256];
  // Nine significant digits are enough to tell any two float scores apart.
  const int n = std::snprintf(
      buf, sizeof buf, "round %d ticks %d winner %d scores %.9g %.9g %.9g %.9g arena %016llx",
      round, ticks, winner, double(scores[0]), double(scores[1]), double(scores[2]),
      double(scores[3]), (unsigned long long)hash);
  return std::string(buf, std::size_t(n));
}

// A start of 4294967295 plus 1000 ms of waits gives 4294967296, which the narrowing turns into 0.
std::uint32_t TSimHost::CalendarSeconds() {
  // Wraps like a 32-bit clock would rather than overflow the conversion.
  return std::uint32_t(std::uint64_t(std::floor(t_ms_ / 1000.0)));
}

void TSimHost::PlaceMap(TArena& arena, const TMatchSettings& settings) {
  // The qualifier matters: a bare name would find this method and recurse without end.
  vortelle::PlaceMap(arena, settings);
}

void TSimHost::OnTickEnd(const TMatch& match) {
  if (checked_board_ == nullptr) return;
  if (const char* broken = watch_.AfterTick(match, *checked_board_))
    throw std::runtime_error("invariant broken in round " + std::to_string(match.RoundIndex() + 1) +
                             ", tick " + std::to_string(match.Tick()) + ": " + broken);
}

void TSimHost::OnRoundOver(const TMatch& match) {
  if (checked_board_ != nullptr) watch_.AfterRound(match);
  ++totals_.Rounds;
  totals_.Ticks += match.Tick();
  const int w = match.Winner();
  // Each round lands in one bucket, so Wins and NoWinner add up to Rounds.
  if (w >= 1 && w <= 4)
    ++totals_.Wins[std::size_t(w - 1)];
  else
    ++totals_.NoWinner;
  if (trace_ == nullptr) return;
  std::array<float, 4> scores{};
  for (int r = 0; r < 4; ++r) scores[std::size_t(r)] = match.Rider(r).Score;
  const std::string line =
      FormatRoundLine(match.RoundIndex() + 1, match.Tick(), w, scores, ArenaHash(match.Arena()));
  std::fprintf(trace_, "%s\n", line.c_str());
}

}  // namespace vortelle::sim
