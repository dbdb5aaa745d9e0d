#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "record/stream.h"

namespace vortelle::record {

// The replay file format (docs/replay-format.md). Writing never fails; reading checks every
// byte and every bound, so damaged, cut-short or hostile input gives a reason, never a crash or
// an allocation beyond what the input's own size allows.
inline constexpr int kFormatVersion = 1;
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

// CRC-32 (IEEE), as the file's last four bytes carry it.
std::uint32_t Crc32(std::string_view bytes);

}  // namespace vortelle::record
