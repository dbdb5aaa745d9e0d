/*
 * Maps a release's version text to the fixed set of tuning numbers its Expert plays by. Two
 * constant rows hold those numbers, and a small table pairs each row with its version.
 * ExpertTuningOf and KeepsExpertOf both scan that table: the first hands out the matching row or
 * falls back to kExpertTuning, the second tells whether a match exists. Nothing here changes at
 * run time, so calls may come in any order. Editing a number in a row changes how replays tied to
 * that release play out.
 */
#include "computer/expert_releases.h"

namespace vortelle {

namespace {

// 1.0's Expert as it was; what came since is off.
constexpr TExpertTuning kExpert10{.FillBudget = 3000,
                                  .FillGrowth = 4,
                                  .FillGrowFactor = 4,
                                  .CoarseBlocks = 4000,
                                  .BulletGuard = 12,
                                  .RiderGuard = 24,
                                  .RefreshBlocks = 12,
                                  .FireClearAhead = 10,
                                  .SecureShare = 0.8,
                                  .SearchReplies = true,
                                  .AloneSearchEvery = 16,
                                  .SwitchMarginPermille = 20,
                                  .LaneRoomPct = 50,
                                  .FightWeight = 100,
                                  .OpenWeight = 300,
                                  .HugWeight = 10,
                                  .KeepWeight = 5,
                                  .DrawWeight = 1,
                                  .FightRange = 50,
                                  .FightRangeArea = 1500000,
                                  .DuelRange = 60,
                                  .DuelRadius = 60,
                                  .DuelWeight = 5,
                                  .DuelBudget = 4000,
                                  .AloneSlackPct = 3,
                                  .ContestSlackPct = 20,
                                  .ChamberAloneBudget = 0,
                                  .ChamberContestBudget = 0,
                                  .ChamberSlackPct = 0,
                                  .ChamberLocal = false,
                                  .ChamberContestArea = 0,
                                  .SearchMoves = 0,
                                  .SearchWork = 0,
                                  .RaceBudget = 0,
                                  .RaceSharedPct = 0,
                                  .HugFadingTrails = true,
                                  .BreakoutRoom = 0,
                                  .BreakoutGainPct = 0,
                                  .BreakoutEvery = 0,
                                  .BreakoutGainMin = 0,
                                  .PocketBudget = 0,
                                  .PocketWork = 0,
                                  .PocketMargin = 0,
                                  .PocketRange = 0,
                                  .PocketArea = 0,
                                  .PocketWithBullets = false,
                                  .BreakoutKeepsFrame = false,
                                  .BreakoutSpacing = 0};

// 1.1's Expert as it was; what came since is off.
constexpr TExpertTuning kExpert11{.FillBudget = 3000,
                                  .FillGrowth = 4,
                                  .FillGrowFactor = 4,
                                  .CoarseBlocks = 4000,
                                  .BulletGuard = 12,
                                  .RiderGuard = 24,
                                  .RefreshBlocks = 12,
                                  .FireClearAhead = 10,
                                  .SecureShare = 0.8,
                                  .SearchReplies = true,
                                  .AloneSearchEvery = 16,
                                  .SwitchMarginPermille = 20,
                                  .LaneRoomPct = 50,
                                  .FightWeight = 100,
                                  .OpenWeight = 300,
                                  .HugWeight = 10,
                                  .KeepWeight = 5,
                                  .DrawWeight = 1,
                                  .FightRange = 50,
                                  .FightRangeArea = 1500000,
                                  .DuelRange = 60,
                                  .DuelRadius = 60,
                                  .DuelWeight = 5,
                                  .DuelBudget = 4000,
                                  .AloneSlackPct = 3,
                                  .ContestSlackPct = 20,
                                  .ChamberAloneBudget = 3000,
                                  .ChamberContestBudget = 1000,
                                  .ChamberSlackPct = 3,
                                  .ChamberLocal = true,
                                  .ChamberContestArea = 1500000,
                                  .SearchMoves = 0,
                                  .SearchWork = 0,
                                  .RaceBudget = 400000,
                                  .RaceSharedPct = 30,
                                  .HugFadingTrails = false,
                                  .BreakoutRoom = 0,
                                  .BreakoutGainPct = 50,
                                  .BreakoutEvery = 4,
                                  .BreakoutGainMin = 64,
                                  .PocketBudget = 0,
                                  .PocketWork = 0,
                                  .PocketMargin = 0,
                                  .PocketRange = 0,
                                  .PocketArea = 0,
                                  .PocketWithBullets = false,
                                  .BreakoutKeepsFrame = false,
                                  .BreakoutSpacing = 0};

// Owns neither member: the version views a string literal and the tuning points at a constant of
// this file, both of which last as long as the program. An entry built from a temporary string or
// a local row would dangle.
struct TRelease {
  // Matched in full, character by character and case included: "1.1" is found, "1.1.0" or "v1.1"
  // is not.
  std::string_view Version;
  // Must not be null, since ExpertTuningOf dereferences it unchecked.
  const TExpertTuning* Tuning;
};
// Both lookups read this one table, so a new entry reaches them together. Versions should stay
// distinct: with a duplicate the first entry wins and the later one is never returned.
constexpr TRelease kReleases[] = {{"1.0", &kExpert10}, {"1.1", &kExpert11}};

}  // namespace

// The reference stays valid after the call, as it names a constant rather than a copy. For
// example, "1.1" fails on the first entry and matches the second, giving a RaceBudget of 400000;
// "1.0" gives 0, with which RaceRegions returns at once.
const TExpertTuning& ExpertTuningOf(std::string_view release) {
  for (const TRelease& r : kReleases)
    if (r.Version == release) return *r.Tuning;
  // An unknown version ends up here without any error, so a caller that has to tell it from a kept
  // one asks KeepsExpertOf.
  return kExpertTuning;
}

// True exactly for the versions that ExpertTuningOf answers from the table.
bool KeepsExpertOf(std::string_view release) {
  // The comparison has to stay the same as in ExpertTuningOf, or a version reported as kept could
  // still get the fallback tuning.
  for (const TRelease& r : kReleases)
    if (r.Version == release) return true;
  return false;
}

}  // namespace vortelle
