// Bytes a replay takes: a long match (10 rounds, 4 riders, 1920 x 1080 screen) recorded as the
// game records it, with human riders pressing a key every 10 to 60 ticks (2 to 12 keys a second
// at the default pace) and the clock read as a real one moves at that pace.
//   replay_size [humans 0-4] [seed]
#include <cstdio>
#include <cstdlib>
#include <random>

#include "engine/match.h"
#include "input/key_table.h"
#include "record/codec.h"
#include "record/hosts.h"

namespace {

using namespace vortelle;

constexpr int kKeys[4][4] = {{'J', 'K', 'L', 'I'},
                             {vk::Numpad4, vk::Numpad5, vk::Numpad6, vk::Numpad8},
                             {vk::Left, vk::Down, vk::Right, vk::Up},
                             {'A', 'S', 'D', 'W'}};

class TBusyHost : public IMatchHost {
 public:
  TBusyHost(TControlBoard& board, int humans, unsigned seed)
      : board_(board), humans_(humans), rng_(seed) {}
  void ProcessMessages() override {
    if (humans_ == 0 || --next_key_ > 0) return;
    next_key_ = 10 + int(rng_() % 51);
    FormKeyDown(board_, kKeys[rng_() % unsigned(humans_)][rng_() % 4], true);
  }
  void Sleep(int ms) override { ms_ += ms; }
  void PaceWait(double ms) override { ms_ += ms; }
  std::uint32_t CalendarSeconds() override { return std::uint32_t(ms_ / 1000.0); }
  bool PlayVisible() override { return true; }
  int PlayWidth() override { return 1920; }
  void SetSettingsVisible(bool) override {}
  void PlaceMap(TArena&, const TMatchSettings&) override {}

 private:
  TControlBoard& board_;
  int humans_;
  std::mt19937 rng_;
  int next_key_ = 30;
  double ms_ = 1.7e12;
};

}  // namespace

int main(int argc, char** argv) {
  const int humans = argc > 1 ? std::atoi(argv[1]) : 2;
  const unsigned seed = argc > 2 ? unsigned(std::atoi(argv[2])) : 7;
  if (humans < 0 || humans > 4) return 2;
  TArena arena(1920, 1080 - 24);  // a maximized play window's client area under a title bar
  TPlayLabels labels(arena, nullptr);
  TControlBoard board;
  TBusyHost host(board, humans, seed);
  TMatchSettings s;
  s.Players = 4;
  s.Rounds = 10;
  s.BulletsIndex = 1;
  s.StrengthText = "Med";
  for (std::size_t r = 0; r < 4; ++r) {
    s.KindText[r] = int(r) < humans ? "Human" : "Computer";
    s.DifficultyText[r] = "Hard";
    s.DifficultyIndex[r] = 2;
  }
  record::TMapAccess maps;
  maps.PlacePremade = [](TArena&, const TMatchSettings&) {};
  record::TRecordingHost recorder(host, arena, labels, board, maps);
  recorder.Begin(s, 0, "");
  TMatch match(recorder, arena, labels, board, s);
  match.Run();
  const record::TReplay& replay = recorder.Finish();
  long long ticks = 0;
  for (const record::TRoundEnd& e : replay.Rounds) ticks += e.Ticks;
  std::printf("humans %d: %d rounds, %lld ticks (%.0f s at the default pace), %zu key changes, "
              "%zu steps, %zu bytes\n",
              humans, replay.RoundsPlayed(), ticks, double(ticks) * s.SpeedFactor() / 1000.0,
              replay.BoardChanges.size(), replay.Steps.size(),
              record::EncodeReplay(replay).size());
  return 0;
}
