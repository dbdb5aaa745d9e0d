#include "sim/sim_run.h"

#include "engine/labels.h"
#include "input/control_board.h"

namespace vortelle::sim {

TSimTotals RunSim(const TSimOptions& options, std::FILE* trace) {
  TArena arena(options.Width, options.Height);
  TPlayLabels labels(arena, nullptr);  // labels keep their state but put nothing on the arena
  TControlBoard board;
  TSimHost host(options.Seed, options.Width, options.Trace ? trace : nullptr);
  if (options.Check) host.CheckInvariants(board);
  TMatch match(host, arena, labels, board, options.Settings);
  match.Run();
  return host.Totals();
}

void PrintSummary(std::FILE* out, const TSimTotals& t, double seconds) {
  std::fprintf(out, "rounds: %lld\n", t.Rounds);
  std::fprintf(out, "ticks: %lld\n", t.Ticks);
  std::fprintf(out, "wins: %lld %lld %lld %lld\n", t.Wins[0], t.Wins[1], t.Wins[2], t.Wins[3]);
  std::fprintf(out, "no_winner: %lld\n", t.NoWinner);
  std::fprintf(out, "seconds: %.6f\n", seconds);
  std::fprintf(out, "ticks_per_second: %.0f\n", seconds > 0.0 ? double(t.Ticks) / seconds : 0.0);
}

}  // namespace vortelle::sim
