#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "engine/host.h"

struct Mix_Chunk;

namespace vortelle {

// The match's happenings as short effects, played through SDL_mixer. Playing never waits: the
// mixing runs on SDL's audio thread. The audio device is opened at the first round banner heard
// (the match is waiting then, not ticking); a machine without one stays silent and says nothing.
class TSoundPlayer {
 public:
  TSoundPlayer() = default;
  ~TSoundPlayer();
  TSoundPlayer(const TSoundPlayer&) = delete;
  TSoundPlayer& operator=(const TSoundPlayer&) = delete;

  // Off also silences what is playing.
  void SetEnabled(bool on);
  bool Enabled() const { return enabled_; }

  // Opens the audio device and loads the effects, once; false when there is no sound here.
  bool Open();
  bool IsOpen() const { return state_ == TState::Open; }

  void Play(TMatchEvent event, int rider);

  // The samples of an event's effect as the mixer hands them to the device; empty until open.
  std::span<const std::uint8_t> EffectData(TMatchEvent event) const;

  // The device format: 22050 Hz, signed 16-bit, mono, like the effect files.
  static constexpr int kRate = 22050;

 private:
  enum class TState { Closed, Open, Failed };
  void Close();

  bool enabled_ = true;
  TState state_ = TState::Closed;
  std::array<Mix_Chunk*, 7> chunks_{};  // by TMatchEvent
};

}  // namespace vortelle
