// Writes the game's sound effects as WAV files (22050 Hz, 16-bit, mono) into the folder given.
// Everything is integer arithmetic on fixed seeds, so every run writes the same bytes.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
// The effects that can come in the same tick as a crash wait this long, so that they follow
// the crash instead of sounding over it. The crash is shorter.
constexpr int kAfterCrashMs = 300;
constexpr int kCrashMs = 250;

enum class Wave { Square, Triangle };

int Samples(int ms) {
  return int(std::int64_t(ms) * kRate / 1000);
}

// Linear rise over attack, linear fall over release, full in between; 0 to 4096.
int Envelope(int i, int n, int attack, int release) {
  int e = 4096;
  if (attack > 0 && i < attack) e = int(std::int64_t(4096) * i / attack);
  const int left = n - 1 - i;
  if (release > 0 && left < release) {
    const int r = int(std::int64_t(4096) * left / release);
    if (r < e) e = r;
  }
  return e;
}

class Effect {
 public:
  explicit Effect(int length_ms) : buf_(std::size_t(Samples(length_ms)), 0) {}

  // A tone whose pitch glides linearly from f0 to f1 hertz.
  void Tone(int start_ms, int length_ms, int f0, int f1, Wave wave, int amplitude, int attack_ms,
            int release_ms) {
    const int start = Samples(start_ms), n = Samples(length_ms);
    const int attack = Samples(attack_ms), release = Samples(release_ms);
    std::uint32_t phase = 0;
    for (int i = 0; i < n && start + i < int(buf_.size()); ++i) {
      const std::int64_t f = f0 + std::int64_t(f1 - f0) * i / n;
      phase += std::uint32_t((f << 32) / kRate);
      int v;  // -32768 .. 32767
      if (wave == Wave::Square) {
        v = phase < 0x80000000u ? 32767 : -32768;
      } else {
        const std::uint32_t p = phase >> 16;  // 0 .. 65535
        v = p < 32768 ? int(p) * 2 - 32768 : 32767 - (int(p) - 32768) * 2;
      }
      Add(start + i, std::int64_t(v) * amplitude / 32768 * Envelope(i, n, attack, release) / 4096);
    }
  }

  // White noise through a one-pole low pass: a larger smooth is a duller rumble.
  void Noise(int start_ms, int length_ms, int amplitude, int attack_ms, int release_ms,
             std::uint32_t seed, int smooth) {
    const int start = Samples(start_ms), n = Samples(length_ms);
    const int attack = Samples(attack_ms), release = Samples(release_ms);
    std::uint32_t x = seed;
    int y = 0;
    for (int i = 0; i < n && start + i < int(buf_.size()); ++i) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      const int white = int(x >> 16) - 32768;
      y += (white - y) >> smooth;
      Add(start + i, std::int64_t(y) * amplitude / 32768 * Envelope(i, n, attack, release) / 4096);
    }
  }

  bool Write(const std::string& path) const {
    std::vector<std::uint8_t> out;
    auto u32 = [&](std::uint32_t v) {
      for (int k = 0; k < 4; ++k) out.push_back(std::uint8_t(v >> (8 * k)));
    };
    auto u16 = [&](std::uint16_t v) {
      out.push_back(std::uint8_t(v));
      out.push_back(std::uint8_t(v >> 8));
    };
    auto tag = [&](const char* t) {
      for (int k = 0; k < 4; ++k) out.push_back(std::uint8_t(t[k]));
    };
    const std::uint32_t data = std::uint32_t(buf_.size() * 2);
    tag("RIFF");
    u32(36 + data);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    tag("data");
    u32(data);
    for (int v : buf_)
      u16(std::uint16_t(std::int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v)));
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    return bool(f);
  }

  int Peak() const {
    int p = 0;
    for (int v : buf_) p = std::max(p, v < 0 ? -v : v);
    return p;
  }
  std::size_t Size() const { return buf_.size(); }

 private:
  void Add(int i, std::int64_t v) { buf_[std::size_t(i)] += int(v); }
  std::vector<int> buf_;
};

// "Round n": two rising beeps.
Effect Banner() {
  Effect e(300);
  e.Tone(0, 90, 660, 660, Wave::Square, 5000, 4, 30);
  e.Tone(140, 130, 880, 880, Wave::Square, 5000, 4, 40);
  return e;
}

// A crash: a burst of noise over a falling thud.
Effect Crash() {
  Effect e(kCrashMs);
  e.Noise(0, 240, 14000, 2, 220, 0x1234567u, 2);
  e.Tone(0, 200, 120, 40, Wave::Square, 4000, 2, 160);
  return e;
}

// A bullet leaves: a short falling zap.
Effect Launch() {
  Effect e(120);
  e.Tone(0, 110, 1400, 500, Wave::Square, 4000, 2, 60);
  return e;
}

// A bullet hits: a click of noise and a low knock.
Effect Strike() {
  Effect e(100);
  e.Noise(0, 90, 9000, 1, 80, 0x2468ACEu, 1);
  e.Tone(0, 90, 220, 90, Wave::Triangle, 6000, 1, 70);
  return e;
}

// The round's winner: a rising arpeggio, after the crash that decided it.
Effect Won() {
  Effect e(kAfterCrashMs + 800);
  const std::array<int, 3> notes{523, 659, 784};
  for (int k = 0; k < 3; ++k)
    e.Tone(kAfterCrashMs + 110 * k, 105, notes[std::size_t(k)], notes[std::size_t(k)],
           Wave::Triangle, 9000, 3, 20);
  e.Tone(kAfterCrashMs + 330, 420, 1047, 1047, Wave::Triangle, 9000, 3, 300);
  e.Tone(kAfterCrashMs + 330, 420, 523, 523, Wave::Square, 1500, 3, 300);
  return e;
}

// "You All Lost": two sagging notes.
Effect AllLost() {
  Effect e(kAfterCrashMs + 750);
  e.Tone(kAfterCrashMs, 260, 440, 392, Wave::Triangle, 9000, 5, 60);
  e.Tone(kAfterCrashMs + 300, 440, 392, 311, Wave::Triangle, 9000, 5, 250);
  e.Tone(kAfterCrashMs + 300, 440, 196, 156, Wave::Square, 1500, 5, 250);
  return e;
}

// "Game Over!": a falling line ending low.
Effect GameOver() {
  Effect e(kAfterCrashMs + 1300);
  const std::array<int, 3> notes{392, 330, 262};
  for (int k = 0; k < 3; ++k)
    e.Tone(kAfterCrashMs + 210 * k, 200, notes[std::size_t(k)], notes[std::size_t(k)],
           Wave::Triangle, 9000, 4, 40);
  e.Tone(kAfterCrashMs + 630, 650, 131, 110, Wave::Triangle, 10000, 4, 450);
  e.Tone(kAfterCrashMs + 630, 650, 262, 220, Wave::Square, 1500, 4, 450);
  return e;
}

struct Output {
  const char* file;
  Effect (*make)();
};

constexpr std::array<Output, 7> kOutputs{{
    {"banner.wav", Banner},
    {"crash.wav", Crash},
    {"launch.wav", Launch},
    {"strike.wav", Strike},
    {"won.wav", Won},
    {"all_lost.wav", AllLost},
    {"game_over.wav", GameOver},
}};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mksounds FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  for (const Output& o : kOutputs) {
    const Effect e = o.make();
    const std::string path = folder + "/" + o.file;
    if (!e.Write(path)) {
      std::fprintf(stderr, "mksounds: cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%-14s %6zu samples  peak %5d\n", o.file, e.Size(), e.Peak());
  }
  return 0;
}
