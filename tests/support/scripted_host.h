#pragma once
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/arena.h"
#include "engine/host.h"
#include "engine/labels.h"
#include "engine/match.h"
#include "engine/settings.h"
#include "input/control_board.h"
#include "input/key_table.h"

namespace vortelle::testing {

// Labels 8 pixels a character by 24; each non-blank character has one text pixel, at (8i+2, 10).
class FakeRaster : public ITextRaster {
 public:
  void Render(const std::string& text, TTextMask& out) override {
    out.Width = int(text.size()) * 8;
    out.Height = 24;
    out.Bits.assign(std::size_t(out.Width) * 24, 0);
    for (std::size_t i = 0; i < text.size(); ++i)
      if (text[i] != ' ') out.Bits[10 * std::size_t(out.Width) + 8 * i + 2] = 1;
  }
};

// Where the loop hands control to the message queue.
enum class Point { Banner, Reset, TickEnd, Paused };

struct MessagePoint {
  Point kind;
  int round;  // 1-based
  int tick;   // the tick just played, at TickEnd and Paused
};

// A happening the match reported, with the round and the match's tick count when it came.
struct ReportedEvent {
  TMatchEvent event;
  int rider;
  int round;
  int tick;
  bool operator==(const ReportedEvent&) const = default;
};
inline void PrintTo(const ReportedEvent& e, std::ostream* os) {
  *os << "{event " << int(e.event) << ", rider " << e.rider << ", round " << e.round << ", tick "
      << e.tick << "}";
}

// A host that plays matches at full speed with a fixed clock, and runs a script at every
// message point: the test presses keys, closes the window or checks the state there.
class ScriptedHost : public IMatchHost {
 public:
  using Script = std::function<void(const MessagePoint&, ScriptedHost&)>;

  void ProcessMessages() override;
  void ProcessMessagesWhilePaused() override;
  void Sleep(int ms) override;
  void PaceWait(double ms) override { pace_waits.push_back(ms); }
  std::uint32_t CalendarSeconds() override { return seconds; }
  bool PlayVisible() override { return play_visible; }
  int PlayWidth() override { return play_width; }
  void SetSettingsVisible(bool v) override { settings_visible = v; }
  void PlaceMap(TArena& arena, const TMatchSettings& s) override {
    if (place_map) place_map(arena, s);
  }
  void OnTickEnd(const TMatch& m) override;
  void OnRoundOver(const TMatch& m) override;
  void OnMatchEvent(TMatchEvent event, int rider) override;

  // Presses a key on the play window, as its key handler would.
  void Press(int key);

  Script script;
  std::function<void(TArena&, const TMatchSettings&)> place_map;
  std::function<void(const TMatch&)> on_tick_end;
  std::function<void(const TMatch&)> on_round_over;

  TControlBoard* board = nullptr;
  const TMatch* match = nullptr;  // set while a match runs
  bool bullets_on = false;
  std::uint32_t seconds = 1000;
  bool play_visible = true;
  int play_width = 1024;
  bool settings_visible = true;
  std::vector<int> sleeps;
  std::vector<double> pace_waits;
  std::vector<MessagePoint> points;
  std::vector<ReportedEvent> events;
  int pause_spins_limit = 1000;  // a test that pauses must resume before this

 private:
  void Dispatch(const MessagePoint& p);
  bool after_tick_ = false;
  int round_ = 0;
  int sleeps_in_match_ = 0;
  int pause_spins_ = 0;
};

// Everything the play window and the Settings window give a match.
struct Rig {
  explicit Rig(int cw = 200, int ch = 160, bool with_labels = true)
      : arena(cw, ch), labels(arena, with_labels ? &raster : nullptr) {
    host.board = &board;
    host.play_width = cw + 16;
  }
  // Plays one match with settings; returns the match's final state through the callback.
  void Run(const std::function<void(const TMatch&)>& at_end = {});

  FakeRaster raster;
  TArena arena;
  TPlayLabels labels;
  TControlBoard board;
  TMatchSettings settings;
  ScriptedHost host;
};

}  // namespace vortelle::testing
