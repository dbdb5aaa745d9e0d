#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/arena.h"
#include "engine/host.h"
#include "engine/invariants.h"
#include "engine/match.h"
#include "record/arena_hash.h"

namespace vortelle::sim {

// The arena's hash that the trace prints and replays store.
using record::ArenaHash;

// "round <n> ticks <t> winner <w> scores <s1> <s2> <s3> <s4> arena <hash>", no newline.
std::string FormatRoundLine(int round, int ticks, int winner, const std::array<float, 4>& scores,
                            std::uint64_t hash);

// What a run adds up over its rounds.
struct TSimTotals {
  long long Rounds = 0;
  long long Ticks = 0;
  std::array<long long, 4> Wins{};
  long long NoWinner = 0;
};

// A play window that is always visible and never gets a key, on a virtual clock, so that the
// start second fixes the whole match. Waits take no real time.
class TSimHost : public IMatchHost {
 public:
  TSimHost(std::uint32_t start_seconds, int client_width, std::FILE* trace)
      : t_ms_(double(start_seconds) * 1000.0), play_width_(client_width), trace_(trace) {}

  void ProcessMessages() override {}
  void Sleep(int ms) override { t_ms_ += double(ms); }
  void PaceWait(double ms) override {
    if (ms > 0.0) t_ms_ += ms;
  }
  std::uint32_t CalendarSeconds() override;
  bool PlayVisible() override { return true; }
  int PlayWidth() override { return play_width_; }  // no window frame around a headless arena
  void SetSettingsVisible(bool) override {}
  void PlaceMap(TArena& arena, const TMatchSettings& settings) override;
  void OnTickEnd(const TMatch& match) override;
  void OnRoundOver(const TMatch& match) override;

  // From now on every tick's end is checked against the engine's invariants; the first one
  // broken throws std::runtime_error saying which, in which round and tick.
  void CheckInvariants(const TControlBoard& board) { checked_board_ = &board; }

  double ClockMs() const { return t_ms_; }
  const TSimTotals& Totals() const { return totals_; }

 private:
  double t_ms_;
  int play_width_;
  std::FILE* trace_;  // null: no trace
  TSimTotals totals_;
  const TControlBoard* checked_board_ = nullptr;  // null: no checks
  TInvariantWatch watch_;
};

}  // namespace vortelle::sim
