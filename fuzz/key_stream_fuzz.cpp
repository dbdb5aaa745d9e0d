// Random key streams fed to the play window's key handler during headless matches on every
// premade map. Checks the engine's invariants at every tick (engine/invariants.h): live heads
// inside the arena, riders not in the match left alone, every crash counted once, bullets in a
// state they can be in, scores never lowered within a match.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/arena.h"
#include "engine/host.h"
#include "engine/invariants.h"
#include "engine/labels.h"
#include "engine/match.h"
#include "input/key_table.h"
#include "maps/place_map.h"

namespace {

using namespace vortelle;

constexpr int kKeys[] = {'J',         'K',         'L',         'I',         'N',      vk::Numpad4,
                         vk::Numpad5, vk::Numpad6, vk::Numpad8, vk::Numpad1, vk::Left, vk::Down,
                         vk::Right,   vk::Up,      vk::Ctrl,    'A',         'S',      'D',
                         'W',         'Z',         'P',         'P',         vk::Esc,  'Q',
                         '4',         13};
constexpr int kKeyCount = int(sizeof kKeys / sizeof kKeys[0]);

// ComboBox1's items, in their order: the index is the map choice.
constexpr const char* kMaps[] = {"Blank", "Border", "Talvori", "Easteregg", "Logo"};

class FuzzHost : public IMatchHost {
 public:
  FuzzHost(const std::uint8_t* data, std::size_t size, TControlBoard& board, bool bullets_on)
      : data_(data), size_(size), board_(board), bullets_on_(bullets_on) {}

  void ProcessMessages() override { Feed(); }
  void ProcessMessagesWhilePaused() override {
    Feed();
    if (++paused_ > 64) board_.PauseLbl = 'o';  // input ran dry: somebody presses a key
  }
  void Sleep(int) override {}
  void PaceWait(double) override {}
  std::uint32_t CalendarSeconds() override { return seconds_; }
  bool PlayVisible() override { return visible_; }
  int PlayWidth() override { return 400; }
  void SetSettingsVisible(bool) override {}
  void PlaceMap(TArena& arena, const TMatchSettings& settings) override {
    vortelle::PlaceMap(arena, settings);
  }

  void OnTickEnd(const TMatch& m) override {
    if (const char* broken = watch_.AfterTick(m, board_)) {
      std::fprintf(stderr, "invariant broken in round %d, tick %d: %s\n", m.RoundIndex() + 1,
                   m.Tick(), broken);
      std::abort();
    }
    if (++ticks_ > 20000) board_.QuitLbl = 'q';  // keep every run short
    if (ticks_ % 97 == 0) ++seconds_;
  }
  void OnRoundOver(const TMatch& m) override { watch_.AfterRound(m); }

 private:
  void Feed() {
    if (pos_ >= size_) return;
    const std::uint8_t b = data_[pos_++];
    if (b == 0xFF) {
      visible_ = false;  // the play window is closed
      return;
    }
    FormKeyDown(board_, kKeys[b % kKeyCount], bullets_on_);
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  TControlBoard& board_;
  bool bullets_on_;
  bool visible_ = true;
  int paused_ = 0;
  long ticks_ = 0;
  std::uint32_t seconds_ = 1;
  TInvariantWatch watch_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  // The first five bytes choose the match; the rest are keys, one per message point.
  TMatchSettings s;
  s.Players = 1 + data[0] % 4;
  s.Rounds = 1 + (data[0] >> 2) % 3;
  s.BulletsIndex = data[1] % 2;
  static const char* const kStrengths[] = {"Weak", "Med", "Strong"};
  s.StrengthText = kStrengths[(data[1] >> 1) % 3];
  static const char* const kDifficulty[] = {"Easy", "Medium", "Hard", "Select"};
  for (int r = 0; r < 4; ++r) {
    s.KindText[std::size_t(r)] = (data[2] >> r) & 1 ? "Computer" : "Human";
    const int d = (data[2] >> (4 + r % 2 * 2)) % 4;
    s.DifficultyText[std::size_t(r)] = kDifficulty[d];
    s.DifficultyIndex[std::size_t(r)] = d == 3 ? -1 : d;
  }
  const int cw = 60 + data[3] % 64 * 3, ch = 60 + (data[3] >> 3) % 32 * 4;
  s.MapChoice = data[4] % 5;
  s.PremadeMap = kMaps[s.MapChoice];

  TArena arena(cw, ch);
  TPlayLabels labels(arena, nullptr);
  TControlBoard board;
  FuzzHost host(data + 5, size - 5, board, s.BulletsOn());
  TMatch match(host, arena, labels, board, s);
  match.Run();
  return 0;
}
