// Random key streams fed to the play window's key handler during headless matches. Checks the
// engine's invariants at every tick: live heads inside the arena (riders not in the match stay at
// (0, 0)), scores never lowered within a match, every crash counted once.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/arena.h"
#include "engine/host.h"
#include "engine/labels.h"
#include "engine/match.h"
#include "input/key_table.h"

namespace {

using namespace vortelle;

constexpr int kKeys[] = {'J',         'K',         'L',         'I',         'N',      vk::Numpad4,
                         vk::Numpad5, vk::Numpad6, vk::Numpad8, vk::Numpad1, vk::Left, vk::Down,
                         vk::Right,   vk::Up,      vk::Ctrl,    'A',         'S',      'D',
                         'W',         'Z',         'P',         'P',         vk::Esc,  'Q',
                         '4',         13};
constexpr int kKeyCount = int(sizeof kKeys / sizeof kKeys[0]);

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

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
  void PlaceMap(TArena&, const TMatchSettings&) override {}

  void OnTickEnd(const TMatch& m) override {
    const TArena& a = m.Arena();
    int crashed = 0;
    for (int r = 0; r < 4; ++r) {
      const TRiderState& s = m.Rider(r);
      const bool inside = s.X >= 0 && s.Y >= 0 && s.X < a.ClientWidth() && s.Y < a.ClientHeight();
      if (s.Crashed == 0) {
        Check(inside, "live head outside the arena");
      } else {
        // The unwinding's left and down moves do not look where they go: where a bullet has cut
        // the frame, a crashed head can step just past the client area's edge and rests there.
        const bool near =
            s.X >= -2 && s.Y >= -2 && s.X < a.ClientWidth() + 2 && s.Y < a.ClientHeight() + 2;
        Check(near, "crashed head wandered off");
      }
      if (r >= m.Settings().Players) Check(s.X == 0 && s.Y == 0 && s.Score == 0.0f, "idle rider");
      Check(s.Score >= last_score_[r], "score lowered");
      last_score_[r] = s.Score;
      Check(s.Crashed == 0 || s.Crashed == 1, "crashed flag");
      crashed += s.Crashed;
      Check(m.Tick() == 1 || !was_crashed_[r] || s.Crashed, "rider revived within a round");
      was_crashed_[r] = s.Crashed != 0;
    }
    Check(crashed == m.CrashCount(), "crash counted other than once");
    Check(m.CrashCount() <= m.Settings().Players, "more crashes than riders");
    if (++ticks_ > 20000) board_.QuitLbl = 'q';  // keep every run short
    if (ticks_ % 97 == 0) ++seconds_;
  }
  void OnRoundOver(const TMatch& m) override {
    // A lone rider's points count for one round only.
    if (m.Settings().Players == 1) last_score_.fill(0.0f);
  }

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
  std::array<float, 4> last_score_{};
  std::array<bool, 4> was_crashed_{};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  // The first four bytes choose the match; the rest are keys, one per message point.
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

  TArena arena(cw, ch);
  TPlayLabels labels(arena, nullptr);
  TControlBoard board;
  FuzzHost host(data + 4, size - 4, board, s.BulletsOn());
  TMatch match(host, arena, labels, board, s);
  match.Run();
  return 0;
}
