#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/labels.h"
#include "engine/settings.h"
#include "input/control_board.h"
#include "record/stream.h"

namespace vortelle::net {

// What machines in a network match say to each other. Every message is one datagram's payload
// on a reliable, ordered channel: a two-byte mark, the protocol version, the kind, the body.
// The decoder checks every byte and every bound, so a stranger's or a damaged datagram gives a
// reason to drop it, never a crash and never an allocation beyond its own size.
inline constexpr std::uint8_t kProtocolVersion = 2;

// Bounds of the decoder (and of what the encoder is ever asked to write). The match start and
// the steps keep the input stream's own limits (record/stream.h); a message adds these.
inline constexpr std::size_t kMaxMessageBytes = 64 * 1024;  // any message but Welcome
// A Welcome carries the custom map, so it may be larger; a map that does not fit is not sent
// (the host says so), though a replay keeps maps up to record::kMaxMapBytes.
inline constexpr std::size_t kMaxWelcomeBytes = (8u << 20) + 64 * 1024;
inline constexpr std::size_t kMaxWelcomeMapBytes = kMaxWelcomeBytes - 64 * 1024;
inline constexpr std::size_t kMaxText = 512;
inline constexpr std::size_t kMaxAnswers = 64;  // per bundle
inline constexpr std::size_t kMaxChanges = record::kMaxStepChanges;  // board changes per message
inline constexpr std::size_t kMaxResizes = 16;
inline constexpr int kMaxSpectators = 32;

enum class TMsgKind : std::uint8_t {
  Hello = 1,    // joiner -> host: who I am, what I want
  Welcome = 2,  // host -> joiner: your riders and the match
  Refuse = 3,   // host -> joiner: why not
  Bundle = 4,   // host -> all: one message point of the stream
  Input = 5,    // joiner -> host: my riders' board changes up to a point
  Hash = 6,     // joiner -> host: the arena's hash at a round's end or a point
  Stop = 7,     // host -> all: the match ends now, and why
  Beat = 8,     // either way: still here (sent while waiting)
};

struct THello {
  std::string Version;       // the program's version
  std::uint8_t Take = 0;     // riders asked for, bit r = rider r + 1
  bool Watch = false;        // a spectator
  bool operator==(const THello&) const = default;
};

// The most a machine's own keys wait under rollback, in message points.
inline constexpr std::uint32_t kMaxRollbackDelay = 2;

// The match as it starts (Version: the host's program), and what this machine may do in it.
struct TWelcome : record::TMatchStart {
  std::uint8_t Riders = 0;   // granted, bit r = rider r + 1
  std::uint8_t Delay = 2;    // input delay in message points (under rollback: its own keys')
  // Rollback: this machine plays its own keys after Delay and goes back where the host's steps
  // differ; else lockstep (every machine plays only the host's steps).
  bool Rollback = false;
};

struct TRefuse {
  std::string Reason;
  bool operator==(const TRefuse&) const = default;
};

using record::TAnswer;

// Message point Point of the match: its step, with every answer the host gave since the point
// before it. Last: the match ended after the answers (Point is then not a message point).
struct TBundle : record::TStep {
  std::uint32_t Point = 0;
  bool Last = false;
  std::uint8_t TakeOver = 0;  // riders steered by the host's stand-in pilot from here on
  void Clear() {
    Point = 0;
    Last = false;
    TakeOver = 0;
    record::TStep::Clear();
  }
};

struct TTimedChange {
  std::uint32_t Point = 0;
  record::TBoardChange Change;
  bool operator==(const TTimedChange&) const = default;
};

// A joiner's inputs for the points after From up to Through (its promise: nothing else there).
struct TInput {
  std::uint32_t From = 0;
  std::uint32_t Through = 0;
  std::vector<TTimedChange> Changes;
  bool operator==(const TInput&) const = default;
};

enum class THashKind : std::uint8_t { Round = 1, Running = 2 };

struct THash {
  THashKind Kind = THashKind::Round;
  std::uint32_t Index = 0;  // Round: 0-based round; Running: message point
  std::uint64_t Value = 0;
  bool operator==(const THash&) const = default;
};

struct TStop {
  std::string Reason;
  bool operator==(const TStop&) const = default;
};

struct TBeat {
  bool operator==(const TBeat&) const = default;
};

using TMessage = std::variant<THello, TWelcome, TRefuse, TBundle, TInput, THash, TStop, TBeat>;

std::string Encode(const TMessage& message);

struct TDecoded {
  std::optional<TMessage> Message;
  std::string Error;  // why the bytes were dropped; empty when Message is set
};
TDecoded Decode(std::string_view bytes);

// Why a peer's version cannot play with ours, or empty.
std::string VersionMismatch(const std::string& ours, const std::string& theirs);

}  // namespace vortelle::net
