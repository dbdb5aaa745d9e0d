#include "sound/sound_player.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <cstring>

#include <QByteArray>
#include <QFile>

namespace vortelle {

namespace {

// The effect of each event, in the order of TMatchEvent. Made by tools/mksounds.
constexpr std::array<const char*, 7> kEffects{
    ":/vortelle/sounds/banner.wav",    ":/vortelle/sounds/crash.wav",
    ":/vortelle/sounds/launch.wav",    ":/vortelle/sounds/strike.wav",
    ":/vortelle/sounds/won.wav",       ":/vortelle/sounds/all_lost.wav",
    ":/vortelle/sounds/game_over.wav",
};
static_assert(int(TMatchEvent::GameOver) + 1 == int(kEffects.size()));

constexpr int kChannels = 16;        // enough for four riders' bullets at once
constexpr int kBufferSamples = 512;  // about 23 ms

Mix_Chunk* LoadEffect(const char* resource) {
  QFile file(QString::fromLatin1(resource));
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  const QByteArray bytes = file.readAll();
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.constData(), int(bytes.size()));
  if (rw == nullptr) return nullptr;
  return Mix_LoadWAV_RW(rw, 1);  // copies the samples, closes rw
}

void Silent(const char*, int, const char*, int, const char*, ...) {}

// ALSA tells stderr that it found no sound card. A game without sound says nothing, so its
// error reports are turned off when SDL has loaded it.
void QuietAlsa() {
  const char* driver = SDL_GetCurrentAudioDriver();
  if (driver == nullptr || std::strcmp(driver, "alsa") != 0) return;
  void* lib = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
  if (lib == nullptr) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler")))
    set(&Silent);
  dlclose(lib);
}

}  // namespace

TSoundPlayer::~TSoundPlayer() {
  Close();
}

void TSoundPlayer::SetEnabled(bool on) {
  enabled_ = on;
  if (!on && state_ == TState::Open) Mix_HaltChannel(-1);
}

bool TSoundPlayer::Open() {
  if (state_ != TState::Closed) return state_ == TState::Open;
  state_ = TState::Failed;
  // Only the audio part of SDL: other parts of the program may use SDL for other things.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  QuietAlsa();
  if (Mix_OpenAudioDevice(kRate, AUDIO_S16SYS, 1, kBufferSamples, nullptr, 0) != 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  state_ = TState::Open;
  Mix_AllocateChannels(kChannels);
  for (std::size_t i = 0; i < kEffects.size(); ++i) chunks_[i] = LoadEffect(kEffects[i]);
  return true;
}

void TSoundPlayer::Close() {
  if (state_ != TState::Open) return;
  Mix_HaltChannel(-1);
  for (Mix_Chunk*& c : chunks_) {
    if (c != nullptr) Mix_FreeChunk(c);
    c = nullptr;
  }
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  state_ = TState::Closed;
}

void TSoundPlayer::Play(TMatchEvent event, int /*rider*/) {
  if (!enabled_) return;
  // The device is opened only where the match waits anyway, never inside a tick.
  if (state_ == TState::Closed && event == TMatchEvent::RoundBanner) Open();
  if (state_ != TState::Open) return;
  const std::size_t i = std::size_t(event);
  if (i < chunks_.size() && chunks_[i] != nullptr) Mix_PlayChannel(-1, chunks_[i], 0);
}

std::span<const std::uint8_t> TSoundPlayer::EffectData(TMatchEvent event) const {
  const std::size_t i = std::size_t(event);
  if (i >= chunks_.size() || chunks_[i] == nullptr) return {};
  return {chunks_[i]->abuf, chunks_[i]->alen};
}

}  // namespace vortelle
