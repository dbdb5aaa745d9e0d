// Going back within a round: a match restored to a saved tick and played on with the same
// steps ends exactly as the match played straight through.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <ostream>
#include <utility>
#include <string>
#include <vector>

#include "engine/match.h"
#include "input/key_table.h"
#include "record/arena_hash.h"
#include "support/scripted_host.h"

namespace vortelle {
namespace {

// Each character's one text pixel sits where its code says, so that "2" and "3" differ.
class GlyphRaster : public ITextRaster {
 public:
  void Render(const std::string& text, TTextMask& out) override {
    out.Width = int(text.size()) * 8;
    out.Height = 20;
    out.Bits.assign(std::size_t(out.Width) * 20, 0);
    for (std::size_t i = 0; i < text.size(); ++i) {
      const unsigned c = static_cast<unsigned char>(text[i]);
      out.Bits[(4 + c % 13) * std::size_t(out.Width) + 8 * i + c % 7] = 1;
    }
  }
};

// The arena as shown, labels included; quicker than the replays' hash, for every tick.
std::uint64_t QuickHash(const TArena& a) {
  std::uint64_t h = 0x9E3779B97F4A7C15ull;
  const TColor* p = a.Shown();
  const std::size_t n = std::size_t(a.ClientWidth()) * std::size_t(a.ClientHeight());
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
  return h;
}

// Steps that are a function of the message point alone, so that playing a point again gives
// the same input: a clock that moves every 150 points and rider 1's keys at points chosen by
// the seed. Going back sets the count back too.
class StepHost : public IMatchHost {
 public:
  StepHost(TControlBoard& board, unsigned seed, bool bullets_on)
      : board_(board), seed_(seed), bullets_on_(bullets_on) {}

  void ProcessMessages() override {
    ++point_;
    const unsigned h = (unsigned(point_) * 2654435761u) ^ seed_;
    if (h % 23 == 0) {
      static constexpr int kKeys[] = {'K', 'L', 'I', 'J', 'N'};
      FormKeyDown(board_, kKeys[(h >> 8) % 5], bullets_on_);
    }
  }
  void Sleep(int) override {}
  void PaceWait(double) override {}
  std::uint32_t CalendarSeconds() override { return 5000u + seed_ + unsigned(point_ / 150); }
  bool PlayVisible() override { return true; }
  int PlayWidth() override { return 256; }
  void SetSettingsVisible(bool) override {}
  void PlaceMap(TArena&, const TMatchSettings&) override {}
  // Every tick's arena, labels included: straight through it is kept, going back it is checked
  // against what was kept.
  void OnTickEnd(const TMatch& m) override {
    const std::pair<int, int> at{m.RoundIndex(), m.Tick()};
    const std::uint64_t hash = QuickHash(m.Arena());
    if (check == nullptr) {
      ticks[at] = hash;
    } else if (auto it = check->find(at); it == check->end() || it->second != hash) {
      if (first_wrong.empty())
        first_wrong = "round " + std::to_string(at.first + 1) + " tick " + std::to_string(at.second);
    }
  }
  void OnRoundOver(const TMatch& m) override {
    char buf[200];
    std::snprintf(buf, sizeof buf, "round %d: %d ticks, winner %d, %.2f %.2f %.2f %.2f, %016llx",
                  m.RoundIndex() + 1, m.Tick(), m.Winner(), double(m.Rider(0).Score),
                  double(m.Rider(1).Score), double(m.Rider(2).Score), double(m.Rider(3).Score),
                  static_cast<unsigned long long>(record::ArenaHash(m.Arena())));
    rounds.push_back(buf);
  }

  int point_ = 0;
  std::vector<std::string> rounds;
  std::map<std::pair<int, int>, std::uint64_t> ticks;
  const std::map<std::pair<int, int>, std::uint64_t>* check = nullptr;
  std::string first_wrong;

 private:
  TControlBoard& board_;
  unsigned seed_;
  bool bullets_on_;
};

struct Row {
  unsigned seed;
  int players;
  const char* kinds;  // per rider: h human, d hard, x expert
};

void PrintTo(const Row& row, std::ostream* os) {
  *os << "seed " << row.seed << ", " << row.kinds;
}

TMatchSettings SettingsOf(const Row& row) {
  TMatchSettings s;
  s.Players = row.players;
  s.Rounds = 2;
  s.BulletsIndex = 1;
  s.StrengthText = "Strong";
  for (int r = 0; r < row.players; ++r) {
    if (row.kinds[r] == 'h') continue;
    s.KindText[std::size_t(r)] = "Computer";
    s.DifficultyText[std::size_t(r)] = "Hard";
    s.DifficultyIndex[std::size_t(r)] = row.kinds[r] == 'x' ? kExpertLevel : 2;
  }
  return s;
}

struct Outcome {
  std::map<std::pair<int, int>, std::uint64_t> ticks;
  std::string first_wrong_tick;
  std::vector<std::string> rounds;
  std::uint64_t final_hash = 0;
  int restores = 0;
};

// Plays the match; going back (given the straight run to check each tick against), in each round at a tick chosen by the seed it saves, plays
// on some message points (never past the round's end), goes back, and does that once more
// before it plays on for good.
Outcome Play(const Row& row, const Outcome* straight) {
  const bool going_back = straight != nullptr;
  GlyphRaster raster;
  TArena arena(184, 140);
  TPlayLabels labels(arena, &raster);
  TControlBoard board;
  const TMatchSettings settings = SettingsOf(row);
  StepHost host(board, row.seed, settings.BulletsOn());
  if (going_back) host.check = &straight->ticks;
  TMatch match(host, arena, labels, board, settings);
  Outcome out;
  TMatchState saved;
  unsigned draw = row.seed;
  auto next = [&draw](unsigned n) {
    draw = draw * 1103515245u + 12345u;
    return (draw >> 16) % n;
  };
  int save_at = 1 + int(next(300));
  int saved_round = -1;
  while (match.Advance()) {
    if (!going_back || match.Phase() != TMatchPhase::Ticking || match.Tick() != save_at ||
        match.RoundIndex() == saved_round)
      continue;
    saved_round = match.RoundIndex();
    match.Save(saved);
    const int saved_point = host.point_;
    const std::uint64_t saved_hash = record::ArenaHash(arena);
    const std::string saved_caption = labels.Caption(TPlayLabel::ScoreP1Lbl);
    for (int branch = 0; branch < 2; ++branch) {
      const int ahead = 1 + int(next(90));
      for (int i = 0; i < ahead && match.Phase() == TMatchPhase::Ticking; ++i) match.Advance();
      EXPECT_TRUE(match.Restore(saved));
      host.point_ = saved_point;
      ++out.restores;
      EXPECT_EQ(record::ArenaHash(arena), saved_hash);
      EXPECT_EQ(labels.Caption(TPlayLabel::ScoreP1Lbl), saved_caption);
      EXPECT_EQ(match.Tick(), save_at);
    }
    save_at = 1 + int(next(300));
  }
  out.rounds = host.rounds;
  out.ticks = host.ticks;
  out.first_wrong_tick = host.first_wrong;
  out.final_hash = record::ArenaHash(arena);
  return out;
}

// One test a row, so that each long Expert match has a time limit of its own and the rows run
// side by side.
class MatchStateRows : public ::testing::TestWithParam<Row> {};

TEST_P(MatchStateRows, RestoredAndPlayedOnEndsAsTheMatchPlayedStraightThrough) {
  const Row& row = GetParam();
  const Outcome straight = Play(row, nullptr);
  const Outcome back = Play(row, &straight);
  ASSERT_EQ(straight.rounds.size(), 2u);
  EXPECT_EQ(back.first_wrong_tick, "") << "the first tick whose arena differs";
  EXPECT_EQ(back.rounds, straight.rounds);
  EXPECT_EQ(back.final_hash, straight.final_hash);
  // A row whose rounds all ended before the chosen tick would test nothing.
  EXPECT_GE(back.restores, 2);
}

INSTANTIATE_TEST_SUITE_P(MatchState, MatchStateRows,
                         ::testing::Values(Row{1, 2, "xd"}, Row{2, 2, "hx"}, Row{3, 2, "dx"},
                                           Row{4, 4, "xddd"}, Row{5, 4, "hxdx"},
                                           Row{6, 4, "dddx"}, Row{7, 2, "xx"},
                                           Row{8, 4, "xxxx"}),
                         [](const ::testing::TestParamInfo<Row>& p) {
                           return "Seed" + std::to_string(p.param.seed) + "_" + p.param.kinds;
                         });

// A round's set-up rewrites the arena: a state of the round before is refused, and the match
// goes on untouched.
TEST(MatchState, AStateOfAnEarlierRoundIsRefused) {
  testing::FakeRaster raster;
  TArena arena(120, 100);
  TPlayLabels labels(arena, &raster);
  TControlBoard board;
  const Row row{9, 2, "dd"};
  StepHost host(board, row.seed, true);
  TMatch match(host, arena, labels, board, SettingsOf(row));
  TMatchState saved;
  while (match.Advance() && !(match.Phase() == TMatchPhase::Ticking && match.Tick() == 5)) {
  }
  match.Save(saved);
  while (match.Advance() && match.RoundIndex() == 0) {
  }
  ASSERT_EQ(match.RoundIndex(), 1);
  const int tick = match.Tick();
  const std::uint64_t hash = record::ArenaHash(arena);
  EXPECT_FALSE(match.Restore(saved));
  EXPECT_EQ(match.RoundIndex(), 1);
  EXPECT_EQ(match.Tick(), tick);
  EXPECT_EQ(record::ArenaHash(arena), hash);
}

}  // namespace
}  // namespace vortelle
