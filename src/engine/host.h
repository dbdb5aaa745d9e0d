#pragma once
#include <cstdint>

namespace vortelle {

class TArena;
class TMatch;
struct TMatchSettings;

// What happened in a match, for a host that plays sounds or keeps a log. Each is reported once,
// when it happens; nothing in the match depends on what the host does with it.
enum class TMatchEvent {
  RoundBanner,   // the "Round n" banner went up
  Crash,         // rider crashed
  BulletLaunch,  // rider's bullet left
  BulletStrike,  // rider's bullet hit something
  RoundWon,      // rider won the round
  AllLost,       // the round ended with no rider left
  GameOver,      // "Game Over!" went up
};

// What a match needs from the platform. The Qt windows, the simulator and the tests each
// provide one; the engine never sees a window.
class IMatchHost {
 public:
  virtual ~IMatchHost() = default;

  // Let queued messages (keys, close, resize, repaint) be handled once.
  virtual void ProcessMessages() = 0;
  // The same while paused; a host may block until a message comes instead of spinning.
  virtual void ProcessMessagesWhilePaused() { ProcessMessages(); }
  // Wait without handling any message (the banner and the round's closing wait).
  virtual void Sleep(int ms) = 0;
  // The pace: one tick's wait of ms milliseconds, handling no messages; ms <= 0 waits not at all.
  virtual void PaceWait(double ms) = 0;
  // Calendar time in whole seconds, for the reseed.
  virtual std::uint32_t CalendarSeconds() = 0;

  virtual bool PlayVisible() = 0;
  virtual int PlayWidth() = 0;  // outer width, borders included
  virtual void SetSettingsVisible(bool visible) = 0;

  // Puts the chosen map picture into the arena's map layer. A custom file that cannot be
  // used throws std::runtime_error with the message to show; the match then ends.
  virtual void PlaceMap(TArena& arena, const TMatchSettings& settings) = 0;

  // Observers for tools and tests; the game ignores them.
  virtual void OnTickEnd(const TMatch&) {}
  virtual void OnRoundOver(const TMatch&) {}
  // rider is 0 to 3 for the events that belong to one, -1 for the others. A pure observer: a
  // host that wraps another passes it on.
  virtual void OnMatchEvent(TMatchEvent, int /*rider*/) {}
};

}  // namespace vortelle
