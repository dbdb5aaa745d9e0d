#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "computer/expert_alphabeta.h"
#include "computer/expert_chambers.h"
#include "computer/expert_duel.h"
#include "computer/expert_pocket.h"
#include "computer/expert_search.h"
#include "engine/arena.h"
#include "engine/players.h"
#include "engine/random.h"

namespace vortelle {

// The steering index of the fourth difficulty, after Easy (0), Medium (1) and Hard (2).
inline constexpr int kExpertLevel = 3;

// What an Expert rider knows of the match besides the arena: every rider's head, who is still
// riding, and the bullets on the board.
struct TExpertView {
  int Round = 0;    // round index; a new one starts the search afresh
  int Tick = 0;     // of the round, 1 in its first tick
  int Players = 2;  // riders 0 to Players - 1 take part
  std::array<TPoint, 4> Heads{};
  std::array<bool, 4> Riding{};  // takes part and has not crashed
  bool BulletsOn = false;
  // Bullets strike anything but the frame and clear what they strike (the Strong setting).
  bool StrongBullets = false;
  struct Bullet {
    bool OnBoard = false;  // the rider's alive label
    bool Flying = false;   // launched and not yet struck
    char Heading = 0;      // one of its rider's letters
    TPoint Head{};
  };
  std::array<Bullet, 4> Bullets{};
};

// Work limits and weights, the only knobs of the Expert. Decisions depend on these and on the
// arena, never on time, so a seed still fixes a match.
struct TExpertTuning {
  int FillBudget;      // pixels one local flood fill may visit
  int FillGrowth;      // at a fork of regions it cannot tell apart, the budget grows this often
  int FillGrowFactor;  // and each time by this factor
  int CoarseBlocks;    // about how many blocks the territory grid has, whatever the arena size
  int BulletGuard;     // pixels ahead of a flying enemy bullet treated as taken
  int RiderGuard;      // pixels ahead of another rider's head, on its way, treated as taken
  int RefreshBlocks;   // blocks recounted per decision by the rolling refresh
  int FireClearAhead;  // free pixels needed ahead before firing, so its own dash flies off
  double SecureShare;  // share of the contested blocks it reaches first that ends the contest
  bool SearchReplies;  // the territory search weighs the nearest rider's replies to each way
  // Walled off alone, the territory search runs only every this many blocks' widths of ticks.
  int AloneSearchEvery;
  // The territory search leaves the way it pointed only for one better by this many thousandths
  // of the grid's blocks.
  int SwitchMarginPermille;
  // While contesting, a region reached only through a one-pixel lane counts this share of its
  // room, in percent.
  int LaneRoomPct;
  // Among the ways with room enough, a way scores:
  int FightWeight;  // per quarter turn nearer the territory search's way, while contesting
  int OpenWeight;   // for not being a one-pixel lane
  int HugWeight;    // per solid pixel around it
  int KeepWeight;   // for going on the way it went
  int DrawWeight;   // for its bit of the decision's draw, which settles what is left
  // In arenas of at least FightRangeArea pixels, where a block step is a long line that cuts its
  // own ground, the territory search pulls only while another head is within FightRange pixels.
  int FightRange;
  int FightRangeArea;
  // Within DuelRange pixels of another head, a best-reply search at the pixels in a square of
  // DuelRadius around the two weighs each way: DuelWeight per pixel of territory. 0: none.
  int DuelRange;
  int DuelRadius;
  int DuelWeight;
  int DuelBudget;  // pixels each of the duel's leaves may reach
  // Room estimates within this many percent of the best count alike: walled off alone, and
  // while others contest the ground.
  int AloneSlackPct;
  int ContestSlackPct;
  // The chambers of the region behind the ways (expert_chambers.h), over at most this many
  // pixels: a way from which one path visits fewer pixels than from the best, by more than
  // ChamberSlackPct percent, is left out. Walled off alone, and while others contest the
  // ground; 0: not weighed.
  int ChamberAloneBudget;
  int ChamberContestBudget;
  int ChamberSlackPct;
  // Only where one of the ways may cut its region (MayCut).
  bool ChamberLocal;
  // While contesting, only in arenas of fewer pixels than this (at 1920 x 1080 the ladder found
  // it weaker one against three).
  int ChamberContestArea;
  // Block steps each side takes in the territory search: 0 or 1, one each (TCoarseSearch); more,
  // an alpha-beta search deepened up to this many (TCoarseAlphaBeta), its deeper passes bounded
  // by SearchWork blocks visited in all.
  int SearchMoves;
  int SearchWork;
  // Where two or more ways lead into regions too big for the fills, their fills race side by
  // side over at most this many pixels until the smaller ones run dry (expert_race.cpp). 0: none.
  int RaceBudget;
  // In the race, a region another riding head opens onto counts this share of its pixels, in
  // percent. 100: as many as its own.
  int RaceSharedPct;
  // Whether a crashed rider's trail, wiped a pixel a tick, counts as solid for the wall hugging.
  bool HugFadingTrails;
  // With Strong bullets, walled into a region that a fill of BreakoutRoom pixels exhausts or
  // finds no free block in, it fires through a wall when the shot opens at least
  // BreakoutGainPct percent more room, and BreakoutGainMin pixels besides those the shot clears
  // (else it could eat its way through solid trail for ever); it looks every BreakoutEvery
  // ticks. BreakoutRoom 0: never.
  int BreakoutRoom;
  int BreakoutGainPct;
  int BreakoutEvery;
  int BreakoutGainMin;
  // While contesting, with another head within PocketRange pixels, a way is left out when its
  // region is a pocket the other heads can shut before the rider is out and another way leads
  // on (expert_pocket.h): the fronts of the race take PocketBudget pixels for the rider and
  // PocketWork for the others, who get PocketMargin ticks' head start. PocketBudget 0: never.
  int PocketBudget;
  int PocketWork;
  int PocketMargin;
  int PocketRange;
  // Only in arenas of fewer pixels than this (at 1016 x 700 the ladder found the Expert mirror
  // leaning further by seat).
  int PocketArea;
  // Whether it weighs pockets with bullets on too (with Strong bullets the ladder found it no
  // stronger).
  bool PocketWithBullets;
  // A breakout never clears a blue pixel (the frame): beyond the frame the labels' boxes show
  // black over any trail, so a rider that got in there could ride on for ever.
  bool BreakoutKeepsFrame;
  // A rider's breakouts lie at least this many ticks apart: more than the pixels one shot can
  // clear (7), so that riding from shot to shot uses more room than the shots open. 0: any.
  int BreakoutSpacing;
};

inline constexpr TExpertTuning kExpertTuning{.FillBudget = 3000,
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
                                             .BreakoutRoom = 8000,
                                             .BreakoutGainPct = 50,
                                             .BreakoutEvery = 4,
                                             .BreakoutGainMin = 64,
                                             .PocketBudget = 6000,
                                             .PocketWork = 48000,
                                             .PocketMargin = 0,
                                             .PocketRange = 100,
                                             .PocketArea = 500000,
                                             .PocketWithBullets = false,
                                             .BreakoutKeepsFrame = true,
                                             .BreakoutSpacing = 8};

// Work done by the last decision, for measurements.
struct TExpertWork {
  int FillPixels = 0;
  int CoarseBlocks = 0;
};

// The Expert riders of one match: a territory search on a coarse grid of blocks picks the way to
// go, and bounded flood fills over the pixels keep each move out of pockets and away from
// bullets. One object serves all four riders; its buffers follow the arena's size.
class TExpert {
 public:
  explicit TExpert(const TExpertTuning& tuning = kExpertTuning) : tuning_(tuning) {}

  // The heading of this tick for rider (0 to 3) at view.Heads[rider]. Takes exactly one draw,
  // as a Hard rider does, and, like Hard, leaves its heading in preferred[rider].
  char Steer(const TArena& arena, TRandom& random, int rider, const TExpertView& view,
             std::array<char, 4>& preferred);

  // 1 when the rider wants to fire along heading, else 0.
  int Fire(const TArena& arena, int rider, const TExpertView& view, char heading) const;

  // Sizes and touches the buffers for an arena of cw x ch, so that the first decision of a match
  // does not pay for them.
  void Reserve(int cw, int ch);

  const TExpertWork& LastWork() const { return work_; }

  // What one decision leaves for the next, for a match's saved state (expert_memory.cpp); the
  // fills' scratch is not part of it.
  struct TMemory;
  void Save(TMemory& out) const;
  void Restore(const TMemory& memory);

 private:
  struct Candidate {
    int dir = 0;
    int x = 0, y = 0;
    bool filled = false;
    bool exact = false;     // its region was filled to the end
    int region = -1;        // candidates with the same number lie in one region
    long room = 0;          // how many pixels the region behind it offers, estimated when big
    int hug = 0;            // solid pixels around it
    bool corridor = false;  // at most one free pixel onwards
    long duel = 0;          // territory near the heads after the rival's worst reply
  };
  struct RiderMind {
    int last_eval_tick = -1000000;
    int eval_block = -1;
    int want_dir = -1;  // the way the territory search points, -1 none
    bool separated = false;
    bool secure = false;     // it reaches most of the contested blocks first
    int heading = -1;        // the direction taken last tick
    bool rival_near = true;  // another head is within the fight's range
    // The tick of its last breakout.
    int breakout_tick = -1000000;
  };

  using Candidates = std::array<Candidate, 4>;

  // The phases of a decision, in order.
  bool RivalNear(int rider, const TExpertView& view) const;
  void ForbidBulletPaths(int rider, const TExpertView& view);
  void ForbidRiderReach(const TArena& arena, int rider, const TExpertView& view);
  void SearchIfDue(int rider, const TExpertView& view, int x, int y);
  int GatherWays(const TArena& arena, int x, int y, Candidates& cands);
  void MeasureRooms(const TArena& arena, Candidates& cands, int n);
  void RaceRegions(const TArena& arena, int rider, const TExpertView& view, Candidates& cands,
                   int n);  // expert_race.cpp
  void DescribeWays(const TArena& arena, const TExpertView& view, int x, int y, Candidates& cands,
                    int n) const;
  void DiscountLanes(const RiderMind& m, Candidates& cands, int n) const;
  void WeighChambers(const TArena& arena, const RiderMind& m, Candidates& cands, int n);
  void WeighPockets(const TArena& arena, int rider, const TExpertView& view, const RiderMind& m,
                    Candidates& cands, int n);
  bool WeighDuel(const TArena& arena, int rider, const TExpertView& view, Candidates& cands, int n);
  int Choose(const RiderMind& m, const Candidates& cands, int n, int draw, bool duel) const;
  long FloorRoom(const RiderMind& m, long best_room) const;

  void Prepare(const TArena& arena, int round);
  void RecountBlock(const TArena& arena, int bx, int by);
  void RecountAround(const TArena& arena, int x, int y);
  void RefreshCoarse(const TArena& arena, const TExpertView& view);
  void Evaluate(int rider, const TExpertView& view, int x, int y);
  void Fill(const TArena& arena, Candidate& c, Candidates& cands, int ncand, int budget,
            bool stop_when_shared);
  void Relabel();
  // Stamps the head and the pixels about to be taken with s, so no fill of that stamp enters them.
  void StampTaken(std::uint32_t s);
  // The first of k stamp values no pixel holds yet (every pixel is cleared when they run out).
  std::uint32_t NewStamps(std::uint32_t k);
  // A fresh stamp for a fill, the head and the pixels about to be taken already stamped.
  std::uint32_t NewFillStamp();
  bool Forbidden(int x, int y) const;
  // Strong shots, expert_breakout.cpp.
  void PassOwnShot(const TArena& arena, int rider, const TExpertView& view);
  int PlanBreakout(const TArena& arena, int rider, const TExpertView& view, const Candidates& cands,
                   int n, int chosen);
  long RoomUpTo(const TArena& arena, TPoint from, long enough, int budget);
  bool Passable(int x, int y) const {
    const int k =
        pass_step_.X != 0 ? (x - pass_from_.X) * pass_step_.X : (y - pass_from_.Y) * pass_step_.Y;
    return (pass_step_.X != 0 ? y == pass_from_.Y : x == pass_from_.X) && k >= 0 && k < pass_len_;
  }
  template <typename Self, typename Memory, typename F>
  static void EachRemembered(Self& self, Memory& memory, F f);  // expert_memory.cpp

  TExpertTuning tuning_;
  TExpertWork work_;
  int cw_ = 0, ch_ = 0;
  // Pixel scratch: a stamp per pixel marks this fill's visits, so nothing is cleared between.
  std::vector<std::uint32_t> stamp_;
  std::uint32_t stamp_now_ = 0;
  std::vector<std::uint32_t> queue_;
  std::array<std::vector<std::uint32_t>, 4> race_queue_;  // one per racing region
  // Coarse grid: solid pixels per block of block_ x block_ pixels.
  int block_ = 1, gw_ = 0, gh_ = 0;
  std::vector<std::uint16_t> count_;
  std::vector<int> block_of_x_, block_of_y_;  // block column of a pixel column, row of a row
  // Connected areas of free blocks, relabelled when a block turns free or solid.
  std::vector<int> comp_;
  std::vector<int> comp_size_;
  bool labels_dirty_ = true;
  std::vector<int> cqueue_;
  TCoarseSearch search_;
  TCoarseAlphaBeta alphabeta_;
  TPixelDuel duel_;
  TChamberEstimate chambers_;
  TPocketRace pockets_;
  int refresh_next_ = 0;
  int prepared_round_ = -1;
  bool round_start_ = true;
  TPoint head_{};  // the deciding rider's head, solid for its fills
  std::array<TPoint, 4> seen_heads_{};
  std::array<TPoint, 4> seen_bullets_{};
  std::array<TPoint, 4> head_step_{};  // each rider's last step, seen between decisions
  std::array<RiderMind, 4> minds_{};
  // Pixels a flying enemy bullet is about to cover, for this decision.
  std::array<TPoint, 128> forbidden_{};
  int nforbidden_ = 0;
  // Pixels its own Strong bullet will have cleared before it gets there, free for this
  // decision's fills: pass_len_ of them from pass_from_ on by pass_step_.
  TPoint pass_from_{}, pass_step_{};
  int pass_len_ = 0;
  std::array<bool, 4> fire_now_{};  // a shot planned by this tick's decision
};

struct TExpert::TMemory {
  std::vector<std::uint16_t> Count;
  int RefreshNext = 0;
  int PreparedRound = -1;
  bool RoundStart = true;
  std::array<TPoint, 4> SeenHeads{}, SeenBullets{}, HeadStep{};
  std::array<RiderMind, 4> Minds{};
  std::array<TPoint, 128> Forbidden{};
  int NForbidden = 0;
};

}  // namespace vortelle
