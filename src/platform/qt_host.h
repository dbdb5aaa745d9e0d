#pragma once
#include <cstdint>
#include <functional>

#include "engine/host.h"
#include "platform/pace.h"

class QWidget;

namespace vortelle {

class TArenaView;

// Where the match handed control to the message queue, for tools and tests.
struct TMessagePoint {
  bool Paused = false;            // inside the pause loop
  const TMatch* Match = nullptr;  // the running match
};

// The match's platform on the Qt event loop: queued messages are handled by
// QCoreApplication::processEvents after the arena's changes have been handed to the play window
// as repaint requests; the waits handle no messages.
class TQtMatchHost : public IMatchHost {
 public:
  using PlaceMapFn = std::function<void(TArena&, const TMatchSettings&)>;

  TQtMatchHost(TArenaView& play, QWidget& settings, PlaceMapFn place_map);

  void ProcessMessages() override;
  // Blocks until a message comes instead of spinning a core.
  void ProcessMessagesWhilePaused() override;
  void Sleep(int ms) override;
  void PaceWait(double ms) override;
  std::uint32_t CalendarSeconds() override;
  bool PlayVisible() override;
  int PlayWidth() override;
  void SetSettingsVisible(bool visible) override;
  void PlaceMap(TArena& arena, const TMatchSettings& settings) override;
  void OnMatchEvent(TMatchEvent event, int rider) override {
    if (event_sink_) event_sink_(event, rider);
  }

  // The match that is running, for the message hook.
  void BeginMatch(const TMatch* match) { match_ = match; }
  void EndMatch() { match_ = nullptr; }

  // Tests and tools: the round's waits take scale * ms (0: none), a fixed calendar clock, and a
  // hook run at every message point just before the messages are handled.
  void SetSleepScale(double scale) { sleep_scale_ = scale; }
  void SetCalendar(std::function<std::uint32_t()> calendar) { calendar_ = std::move(calendar); }
  void SetMessageHook(std::function<void(const TMessagePoint&)> hook) { hook_ = std::move(hook); }
  // Where the match's happenings go (the sound effects).
  void SetEventSink(std::function<void(TMatchEvent, int)> sink) { event_sink_ = std::move(sink); }

  // Input that does not come as Qt events (game controllers): read at every message point right
  // after the queued messages, so it reaches the board where a key would. The pause loop waits
  // for a Qt event; whoever sets a poll keeps a timer running so that the wait ends now and then.
  void SetInputPoll(std::function<void()> poll) { input_poll_ = std::move(poll); }

 private:
  void Flush(bool paused);
  void HandleMessages(bool paused);

  TArenaView& play_;
  QWidget& settings_;
  PlaceMapFn place_map_;
  const TMatch* match_ = nullptr;
  double sleep_scale_ = 1.0;
  std::function<std::uint32_t()> calendar_;
  std::function<void(const TMessagePoint&)> hook_;
  std::function<void(TMatchEvent, int)> event_sink_;
  std::function<void()> input_poll_;
  TPacer pacer_;
};

}  // namespace vortelle
