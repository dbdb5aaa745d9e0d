/*
 * Works out which controls a computer rider would hold now and appends only those that differ from
 * the board, so a rider that keeps its heading and fire state adds nothing. The heading is chosen
 * first and then handed to the fire decision. The preferred headings carry over between calls
 * within a round and start afresh when the round index changes.
 */
#include "net/pilot.h"

#include "computer/fire.h"
#include "computer/steer.h"
#include "engine/players.h"

namespace vortelle::net {

namespace {
constexpr int kHard = 2;
// Row r lists the rider indices other than r: row 1 gives 0, 2 and 3.
constexpr std::array<std::array<int, 3>, 4> kOthers{{{1, 2, 3}, {0, 2, 3}, {0, 1, 3}, {0, 1, 2}}};
}  // namespace

TStandInPilot::TStandInPilot() {
  for (int r = 0; r < kMaxPlayers; ++r) preferred_[std::size_t(r)] = kPlayers[std::size_t(r)].InitialPreferred;
}

void TStandInPilot::Steer(const TMatch& match, const TControlBoard& board, std::uint8_t riders,
                          std::uint32_t point, std::vector<record::TBoardChange>& out) {
  if (riders == 0) return;
  if (match.RoundIndex() != round_) {
    round_ = match.RoundIndex();
    for (int r = 0; r < kMaxPlayers; ++r) preferred_[std::size_t(r)] = kPlayers[std::size_t(r)].InitialPreferred;
  }
  // Reseeding from the point keeps the choices independent of how many numbers earlier calls drew;
  // the unsigned product simply wraps.
  random_.Seed(point * 2654435761u + 12345u);
  const TArena& arena = match.Arena();
  const int players = match.Settings().Players;
  for (int r = 0; r < kMaxPlayers; ++r) {
    if (((riders >> r) & 1) == 0 || !TakesPart(r, players)) continue;
    const TRiderState& s = match.Rider(r);
    if (s.Crashed != 0) continue;
    const TPlayerConst& p = kPlayers[std::size_t(r)];
    const char heading = ComputerSteer(arena, random_, r, s.X, s.Y, kHard, preferred_);
    if (heading != board.DirectPLbl[std::size_t(r)])
      out.push_back(record::TBoardChange{record::TBoardField(r), std::uint8_t(heading)});
    if (!match.Settings().BulletsOn()) continue;
    std::array<TPoint, 3> others;
    for (std::size_t i = 0; i < 3; ++i) {
      const TRiderState& o = match.Rider(kOthers[std::size_t(r)][i]);
      others[i] = {o.X, o.Y};
    }
    const bool fire = ComputerFire(arena, r, s.X, s.Y, others, kHard, heading) == 1;
    const char want = fire ? p.Fire : 'b';
    // Headings use fields 0 to 3 and fire 4 to 7, so rider index 2 fires through field 6.
    if (want != board.BulletLbl[std::size_t(r)])
      out.push_back(record::TBoardChange{record::TBoardField(4 + r), std::uint8_t(want)});
  }
}

}  // namespace vortelle::net
