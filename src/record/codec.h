#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "record/stream.h"
#include "record/wire.h"

namespace vortelle::record {

// The one codec of the input stream (docs/replay-format.md): the match start and the step, as
// a replay file and the network's messages both carry them, and the replay file around them.
// Writing never fails; reading checks every byte against the limits in stream.h, so damaged,
// cut-short or hostile input gives a reason (TBadBytes), never a crash or an allocation beyond
// what the input's own size allows.
void WriteStart(TWriter& w, const TMatchStart& start);
TMatchStart ReadStart(TReader& r);
void WriteStep(TWriter& w, const TStep& step);
// Reads into step, reusing its storage.
void ReadStep(TReader& r, TStep& step);

inline constexpr int kFormatVersion = 2;  // written; 1 is still read
inline constexpr std::size_t kMaxReplayBytes = std::size_t(128) << 20;

std::string EncodeReplay(const TReplay& replay);

struct TDecodeResult {
  std::optional<TReplay> Replay;
  std::string Error;  // why the input is not a valid replay; empty when Replay is set
};
TDecodeResult DecodeReplay(std::string_view bytes);

// The one message for a file that cannot be played: "Replay file is not valid: <why>".
std::string NotValidMessage(const std::string& why);

// Reads and decodes a file. The error is the full message to show.
TDecodeResult ReadReplayFile(const std::string& path);
// Writes atomically enough for our use: a failure leaves no half file under the name. Returns
// an empty string, or why it could not be written.
std::string WriteReplayFile(const std::string& path, const TReplay& replay);

// Empty when this program can play the replay, else why not (a different program version).
std::string CheckPlayable(const TReplay& replay);
// Empty when the replay writes to a file the reader takes back, else the reader's reason.
std::string CheckKeepable(const TReplay& replay);

// CRC-32 (IEEE), as the file's last four bytes carry it.
std::uint32_t Crc32(std::string_view bytes);

}  // namespace vortelle::record
