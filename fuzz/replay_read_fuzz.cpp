// The replay reader on arbitrary bytes: it must never crash, hang or allocate beyond the
// input's own size. What it accepts must write back to bytes that read the same, and small
// accepted matches are played back to their end through the engine.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/labels.h"
#include "engine/match.h"
#include "record/codec.h"
#include "record/hosts.h"

namespace {

using namespace vortelle;

class TNoHost : public IMatchHost {
 public:
  void ProcessMessages() override {}
  void Sleep(int) override {}
  void PaceWait(double) override {}
  std::uint32_t CalendarSeconds() override { return 0; }
  bool PlayVisible() override { return true; }
  int PlayWidth() override { return 0; }
  void SetSettingsVisible(bool) override {}
  void PlaceMap(TArena&, const TMatchSettings&) override {}
};

void PlaySmall(const record::TReplay& replay) {
  const record::TMatchStart& start = replay.Start;
  if (start.Client.Width > 96 || start.Client.Height > 96 || start.Settings.Rounds > 3) return;
  for (const record::TSize& s : replay.Resizes)
    if (s.Width > 96 || s.Height > 96) return;
  record::TMapAccess maps;
  maps.PlaceBytes = [](TArena& arena, const std::string&, const std::string& bytes) {
    TPicture p;
    p.Width = int(bytes.size() % 7) + 1;
    p.Height = 3;
    p.Pixels.assign(std::size_t(p.Width) * 3, bytes.empty() ? 0u : TColor(std::uint8_t(bytes[0])));
    arena.SetMapPicture(p);
  };
  maps.PlacePremade = [](TArena&, const TMatchSettings&) {};
  TArena arena;
  TPlayLabels labels(arena, nullptr);
  TControlBoard board;
  TNoHost inner;
  record::TReplaySteps steps(replay);
  record::TStepHost host(steps, inner, arena, labels, board, maps);
  host.Begin(start);
  TMatch match(host, arena, labels, board, start.Settings);
  try {
    match.Run();
  } catch (const std::exception&) {
  }
  host.Finish();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const record::TDecodeResult first = record::DecodeReplay(in);
  if (!first.Replay) {
    if (first.Error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  const std::string written = record::EncodeReplay(*first.Replay);
  const record::TDecodeResult second = record::DecodeReplay(written);
  if (!second.Replay || record::EncodeReplay(*second.Replay) != written) std::abort();
  PlaySmall(*first.Replay);
  return 0;
}
