/*
 * Turns a TReplay into a compact byte string and back, and moves that string to and from disk.
 * Both directions walk the same layout: magic, version, header, events, a 0 byte, the match end
 * and a CRC-32 of all before it. Point and answer indexes and answer values are stored as
 * differences from the one before, so writer and reader keep the same running state and must be
 * changed together. While decoding, the first unacceptable value throws TBad, which DecodeReplay
 * turns into an error text.
 */
#include "record/codec.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

namespace vortelle::record {

namespace {

constexpr std::string_view kMagic{"VORTREPL", 8};

// ---- writing -----------------------------------------------------------------------------

class TWriter {
 public:
  void Byte(std::uint8_t b) { out_.push_back(char(b)); }
  // Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes AC 02.
  void Varint(std::uint64_t v) {
    while (v >= 0x80) {
      Byte(std::uint8_t(v | 0x80));
      v >>= 7;
    }
    Byte(std::uint8_t(v));
  }
  void Signed(std::int64_t v) {
    // Moves the sign to the lowest bit, so that small negative numbers stay short: 0, -1, 1, -2
    // become 0, 1, 2, 3.
    Varint((std::uint64_t(v) << 1) ^ std::uint64_t(v >> 63));  // zigzag
  }
  // Lowest byte first by shifting, whatever the machine's own byte order.
  void Fixed(std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) Byte(std::uint8_t(v >> (8 * i)));
  }
  // The length goes first, so the text may hold any byte, zero included.
  void Bytes(std::string_view s) {
    Varint(s.size());
    out_.append(s);
  }
  // Gives the buffer itself: EncodeReplay appends the magic without a length, takes the checksum
  // over it and finally moves it out.
  std::string& Out() { return out_; }

 private:
  std::string out_;
};

// Copies the bits, so a score comes back exactly as it was, with no rounding through text.
std::uint32_t FloatBits(float f) {
  std::uint32_t u = 0;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// The order of the fields is the format; ReadLabel takes them in the same order.
void WriteLabel(TWriter& w, const TPlayLabels::State& s) {
  w.Bytes(s.Caption);
  w.Signed(s.Left);
  w.Signed(s.Top);
  w.Varint(s.Color);
  w.Byte(s.Visible ? 1 : 0);
}

// ReadSettings mirrors this order. The arrays go without a count, so their sizes are part of the
// format.
void WriteSettings(TWriter& w, const TMatchSettings& s) {
  w.Signed(s.Players);
  w.Signed(s.Rounds);
  w.Signed(s.Speed);
  w.Signed(s.SpeedRatio);
  w.Signed(s.BulletsIndex);
  w.Bytes(s.StrengthText);
  w.Signed(s.MapChoice);
  w.Bytes(s.CustomMapFile);
  w.Bytes(s.PremadeMap);
  for (const std::string& t : s.KindText) w.Bytes(t);
  for (const std::string& t : s.DifficultyText) w.Bytes(t);
  for (int i : s.DifficultyIndex) w.Signed(i);
}

// ---- reading -----------------------------------------------------------------------------

struct TBad : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Ends decoding from any depth. The text follows "Replay file is not valid: " in the message for
// files, hence the small first letter.
[[noreturn]] void Bad(const std::string& why) {
  throw TBad(why);
}

// A cursor over the caller's bytes, which must outlive it. Byte and Raw check what is left before
// they move, so pos_ never passes the end.
class TReader {
 public:
  explicit TReader(std::string_view in) : in_(in) {}

  std::size_t Left() const { return in_.size() - pos_; }
  bool AtEnd() const { return pos_ == in_.size(); }

  std::uint8_t Byte() {
    if (pos_ >= in_.size()) Bad("it ends too early (cut short?)");
    return std::uint8_t(in_[pos_++]);
  }
  std::uint64_t Varint() {
    std::uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      const std::uint8_t b = Byte();
      // Nine bytes fill 63 bits, so the tenth has room for one: a value above 1 would either
      // overflow or announce an eleventh byte.
      if (shift == 63 && b > 1) Bad("a number is too large");
      v |= std::uint64_t(b & 0x7F) << shift;
      if ((b & 0x80) == 0) return v;
    }
    Bad("a number is too large");
  }
  std::int64_t Signed() {
    const std::uint64_t u = Varint();
    // Undoes the zigzag: 3 gives 1 ^ -1, which is -2.
    return std::int64_t(u >> 1) ^ -std::int64_t(u & 1);
  }
  std::uint64_t Fixed(int bytes) {
    std::uint64_t v = 0;
    // Widened before the shift, as a byte would otherwise be shifted as an int, too narrow for the
    // upper half of the hash.
    for (int i = 0; i < bytes; ++i) v |= std::uint64_t(Byte()) << (8 * i);
    return v;
  }
  std::string_view Raw(std::size_t n) {
    // Comparing n with what is left avoids the sum pos_ + n, which a huge n could wrap.
    if (n > Left()) Bad("it ends too early (cut short?)");
    const std::string_view s = in_.substr(pos_, n);
    pos_ += n;
    return s;
  }
  std::string Text(const char* what, std::size_t limit = kMaxTextBytes) {
    const std::uint64_t n = Varint();
    // Tested before the narrowing to size_t and before memory is taken, so a damaged length cannot
    // ask for a huge string.
    if (n > limit) Bad(std::string(what) + " is too long (" + std::to_string(n) + " bytes)");
    return std::string(Raw(std::size_t(n)));
  }
  // A signed number that must lie within [lo, hi].
  std::int64_t Ranged(const char* what, std::int64_t lo, std::int64_t hi) {
    const std::int64_t v = Signed();
    if (v < lo || v > hi)
      Bad(std::string(what) + " out of range (" + std::to_string(v) + ")");
    return v;
  }
  std::uint64_t Count(const char* what, std::uint64_t hi) {
    const std::uint64_t v = Varint();
    if (v > hi) Bad(std::string("too many ") + what + " (" + std::to_string(v) + ")");
    return v;
  }
  bool Flag(const char* what) {
    const std::uint8_t b = Byte();
    if (b > 1) Bad(std::string(what) + " is neither 0 nor 1");
    return b == 1;
  }

 private:
  std::string_view in_;
  std::size_t pos_ = 0;
};

// Held as 64-bit values, so that Ranged compares before the caller narrows to int.
constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
// Label places: far beyond any client area, well inside int arithmetic.
constexpr std::int64_t kMaxLabelPlace = 1 << 20;

TPlayLabels::State ReadLabel(TReader& r) {
  TPlayLabels::State s;
  s.Caption = r.Text("a label caption");
  s.Left = int(r.Ranged("a label's left", -kMaxLabelPlace, kMaxLabelPlace));
  s.Top = int(r.Ranged("a label's top", -kMaxLabelPlace, kMaxLabelPlace));
  const std::uint64_t color = r.Varint();
  // Tested at full width: narrowing first could turn a too large number into a valid colour.
  if (color > 0xFFFFFFu) Bad("a label colour out of range");
  s.Color = TColor(color);
  s.Visible = r.Flag("a label's visibility");
  return s;
}

// The bounds given to Ranged also make the casts to int lossless.
void ReadSettings(TReader& r, TMatchSettings& s) {
  s.Players = int(r.Ranged("players", 1, 4));
  s.Rounds = int(r.Ranged("rounds", 1, 999999));
  s.Speed = int(r.Ranged("speed", 1, 999));
  s.SpeedRatio = int(r.Ranged("speed ratio", kInt32Min, kInt32Max));
  s.BulletsIndex = int(r.Ranged("bullets choice", -1, 1));
  s.StrengthText = r.Text("the bullet strength");
  s.MapChoice = int(r.Ranged("map choice", kCustomMapChoice, 255));
  s.CustomMapFile = r.Text("the map file name");
  s.PremadeMap = r.Text("the map name");
  for (std::string& t : s.KindText) t = r.Text("a rider kind");
  for (std::string& t : s.DifficultyText) t = r.Text("a difficulty");
  // The difficulty box's item index; a few more than today's Easy, Medium and Hard, so that a
  // level added later reads in the same format.
  for (int& i : s.DifficultyIndex) i = int(r.Ranged("a difficulty choice", -1, 15));
}

std::uint8_t ReadBoardValue(TReader& r, TBoardField field) {
  const std::uint8_t v = r.Byte();
  // Relies on the life flags standing at the end of TBoardField, from Alive1 on; the fields before
  // them may hold any byte.
  if (field >= TBoardField::Alive1 && v > 1) Bad("a bullet's life flag is neither 0 nor 1");
  return v;
}

// Zero is accepted for either side; the upper limit is kMaxClientSide.
TSize ReadSize(TReader& r) {
  TSize s;
  s.Width = int(r.Count("pixels across", kMaxClientSide));
  s.Height = int(r.Count("pixels down", kMaxClientSide));
  return s;
}

// What the answers of one kind may be.
std::int64_t AnswerLimit(TAnswerKind k, bool high) {
  // Gives the lower bound, or the upper one with high set. Decode's overflow check depends on
  // these staying narrow, so a kind with limits near 64 bits would need another check there.
  switch (k) {
    case TAnswerKind::CalendarSeconds:
      return high ? std::int64_t(std::numeric_limits<std::uint32_t>::max()) : 0;
    case TAnswerKind::PlayVisible:
      return high ? 1 : 0;
    case TAnswerKind::PlayWidth:
      return high ? kInt32Max : kInt32Min;
  }
  return 0;
}

// The checksum is compared last, after the values have been used to build the replay. Damaged
// bytes therefore reach the code below, and counts, indexes and enum values must be checked as
// they are read.
TReplay Decode(std::string_view bytes) {
  if (bytes.empty()) Bad("it is empty");
  if (bytes.size() > kMaxReplayBytes) Bad("it is too large");
  if (bytes.size() < kMagic.size() || bytes.substr(0, kMagic.size()) != kMagic)
    Bad("it is not a Vortelle replay");
  TReader r(bytes.substr(kMagic.size()));
  const std::uint64_t version = r.Varint();
  // Checked before anything else is read, since the layout of the rest depends on the version.
  if (version != std::uint64_t(kFormatVersion))
    Bad("format version " + std::to_string(version) + " is not supported (this program reads " +
        std::to_string(kFormatVersion) + ")");

  TReplay rep;
  rep.ProgramVersion = r.Text("the program version", 64);
  rep.StartTime = r.Signed();
  ReadSettings(r, rep.Settings);
  rep.LabelFont = r.Text("the label font", 64);
  rep.Client = ReadSize(r);
  // No count is stored: another board field would change the format.
  for (int f = 0; f < kBoardFieldCount; ++f)
    SetBoardValue(rep.Board, TBoardField(f), ReadBoardValue(r, TBoardField(f)));
  for (TPlayLabels::State& s : rep.Labels) s = ReadLabel(r);

  std::uint64_t next_point = 0;
  // Answers are numbered apart for each kind, so each kind has its own next index and last value.
  // EncodeReplay starts from the same zeros.
  std::array<std::uint64_t, kAnswerKinds> next_answer{};
  std::array<std::int64_t, kAnswerKinds> last_answer{};
  std::uint64_t last_map_round = 0;
  bool any_map = false;
  // Kept outside the loop so that their storage is reused from point to point.
  std::vector<TSize> resizes;
  std::vector<TBoardChange> board;
  std::vector<TLabelChange> labels;
  while (true) {
    const std::uint8_t kind = r.Byte();
    // 0 closes the list, so no event kind may have that value.
    if (kind == 0) break;
    // A map error can only be the last event.
    if (!rep.MapError.empty()) Bad("events follow a map that could not be used");
    if (rep.Events.size() >= kMaxEvents) Bad("too many events");
    switch (TEventKind(kind)) {
      case TEventKind::Point: {
        // The gap to the next expected index: after point 10 next_point is 11, so a skip of 0
        // means point 11 and a skip of 4 means point 15.
        const std::uint64_t skip = r.Varint();
        if (skip > std::numeric_limits<std::uint64_t>::max() / 2 - next_point)
          Bad("a message point out of range");
        const std::uint64_t index = next_point + skip;
        next_point = index + 1;
        resizes.clear();
        board.clear();
        labels.clear();
        const std::uint64_t n_resizes = r.Count("resizes at one message point", 255);
        for (std::uint64_t i = 0; i < n_resizes; ++i) resizes.push_back(ReadSize(r));
        const std::uint64_t n_board = r.Count("board changes", kBoardFieldCount);
        for (std::uint64_t i = 0; i < n_board; ++i) {
          const std::uint8_t f = r.Byte();
          // Tested before the cast, because ReadBoardValue and the later use of the field take it
          // as a valid enumerator.
          if (f >= kBoardFieldCount) Bad("a board field out of range (" + std::to_string(f) + ")");
          board.push_back(TBoardChange{TBoardField(f), ReadBoardValue(r, TBoardField(f))});
        }
        const std::uint64_t n_labels = r.Count("label changes", kPlayLabelCount);
        for (std::uint64_t i = 0; i < n_labels; ++i) {
          const std::uint8_t l = r.Byte();
          if (l >= kPlayLabelCount) Bad("a label out of range (" + std::to_string(l) + ")");
          labels.push_back(TLabelChange{TPlayLabel(l), ReadLabel(r)});
        }
        if (resizes.empty() && board.empty() && labels.empty()) Bad("a message point without changes");
        // Each point carries up to 255 resizes: counted over the file, so that a small file
        // cannot ask for sizes by the billion.
        if (rep.Resizes.size() + resizes.size() > kMaxEvents) Bad("too many resizes");
        if (rep.LabelChanges.size() + labels.size() > kMaxEvents) Bad("too many label changes");
        rep.AddPoint(index, resizes, board, labels);
        break;
      }
      case TEventKind::Answer: {
        const std::uint8_t k = r.Byte();
        // k indexes the running state below, so it must be in range first.
        if (k >= kAnswerKinds) Bad("an answer kind out of range (" + std::to_string(k) + ")");
        const TAnswerKind answer = TAnswerKind(k);
        const std::uint64_t skip = r.Varint();
        std::uint64_t& next = next_answer[k];
        if (skip > std::numeric_limits<std::uint64_t>::max() / 2 - next)
          Bad("an answer out of range");
        const std::uint64_t index = next + skip;
        next = index + 1;
        const std::int64_t delta = r.Signed();
        const std::int64_t lo = AnswerLimit(answer, false), hi = AnswerLimit(answer, true);
        // Both limits lie within 33 bits, so once delta is bounded the sum cannot overflow.
        if (delta < lo - hi || delta > hi - lo) Bad("an answer out of range");
        // With the last answer at index 4 and value 100, a skip of 2 and a delta of 5 mean index 7
        // and value 105.
        const std::int64_t v = last_answer[k] + delta;
        if (v < lo || v > hi) Bad("an answer out of range");
        last_answer[k] = v;
        rep.AddAnswer(answer, index, v);
        break;
      }
      case TEventKind::Map: {
        const std::uint64_t round = r.Count("rounds", 999999);
        // Rounds must rise from one map event to the next, so a round has at most one.
        if (any_map && round <= last_map_round) Bad("map events out of order");
        const std::uint8_t mode = r.Byte();
        // Mode 0 carries the bytes of a new map; mode 1 uses the newest one again and so needs one
        // to be there already.
        if (mode == 0) {
          const std::uint64_t n = r.Varint();
          if (n > kMaxMapBytes) Bad("a map is too large (" + std::to_string(n) + " bytes)");
          rep.Maps.emplace_back(r.Raw(std::size_t(n)));
        } else if (mode != 1 || rep.Maps.empty()) {
          Bad("a map event is not valid");
        }
        // Names the last entry of Maps in both modes: with two maps stored, mode 1 gives index 1.
        rep.AddMap(round, std::uint32_t(rep.Maps.size() - 1));
        last_map_round = round;
        any_map = true;
        break;
      }
      case TEventKind::MapError: {
        const std::uint64_t round = r.Count("rounds", 999999);
        std::string text = r.Text("a map message");
        // An empty MapError is how the loop above knows that no error has come, so an empty
        // message would go unnoticed.
        if (text.empty()) Bad("a map message is empty");
        rep.AddMapError(round, std::move(text));
        break;
      }
      case TEventKind::RoundEnd: {
        const std::uint64_t round = r.Varint();
        // The stored number must equal the count of rounds ended so far, which rules out gaps and
        // repeats.
        if (round != std::uint64_t(rep.RoundsPlayed())) Bad("round ends out of order");
        if (rep.RoundsPlayed() >= rep.Settings.Rounds) Bad("more rounds than the settings allow");
        TRoundEnd end;
        end.Ticks = int(r.Count("ticks", std::uint64_t(kInt32Max)));
        end.Winner = int(r.Count("winner", 4));  // 0 to 4
        for (float& s : end.Scores) {
          const std::uint32_t u = std::uint32_t(r.Fixed(4));
          // The counterpart of FloatBits: the four bytes are taken as they are, with no range
          // check on the score.
          std::memcpy(&s, &u, sizeof s);
        }
        end.Hash = r.Fixed(8);
        end.MessagePoints = r.Varint();
        rep.AddRoundEnd(round, end);
        break;
      }
      default:
        Bad("an unknown event (" + std::to_string(kind) + ")");
    }
  }
  const std::uint8_t end = r.Byte();
  if (end > 1) Bad("the match end is not valid");
  rep.End = TMatchEnd(end);
  // A match that ended in another way may have fewer rounds than its settings.
  if (rep.End == TMatchEnd::Finished && rep.RoundsPlayed() != rep.Settings.Rounds)
    Bad("a finished match without all its rounds");
  const std::uint32_t stored = std::uint32_t(r.Fixed(4));
  if (!r.AtEnd()) Bad("there are bytes after its end");
  // AtEnd has just shown that the four bytes read are the last ones, so the sum covers everything
  // before them. It is taken over bytes, not the reader's view, because the magic counts too.
  if (stored != Crc32(bytes.substr(0, bytes.size() - 4)))
    Bad("the checksum does not match (the file is damaged)");
  return rep;
}

// Built at compile time. An entry is what eight single-bit steps with the reflected CRC-32
// polynomial make of one byte value, so that Crc32 can take a byte per step.
constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[i] = c;
  }
  return t;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

}  // namespace

// Starts from all ones and inverts the result, as CRC-32 is defined; empty input gives 0.
std::uint32_t Crc32(std::string_view bytes) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (char ch : bytes) c = kCrcTable[(c ^ std::uint8_t(ch)) & 0xFFu] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// Checks nothing, so the replay must be consistent. Point indexes must rise, and answer indexes
// within their kind, since the gaps are unsigned and a step back would wrap to a huge number.
std::string EncodeReplay(const TReplay& rep) {
  TWriter w;
  w.Out().append(kMagic);
  w.Varint(kFormatVersion);
  w.Bytes(rep.ProgramVersion);
  w.Signed(rep.StartTime);
  WriteSettings(w, rep.Settings);
  w.Bytes(rep.LabelFont);
  w.Varint(std::uint64_t(rep.Client.Width));
  w.Varint(std::uint64_t(rep.Client.Height));
  for (int f = 0; f < kBoardFieldCount; ++f) w.Byte(BoardValue(rep.Board, TBoardField(f)));
  for (const TPlayLabels::State& s : rep.Labels) WriteLabel(w, s);

  std::uint64_t next_point = 0;
  std::array<std::uint64_t, kAnswerKinds> next_answer{};
  std::array<std::int64_t, kAnswerKinds> last_answer{};
  // How many entries of rep.Maps are already in the output. A repeated map is written as mode 1
  // without a number, so the events must use the maps in their stored order and repeat just the
  // newest.
  std::size_t maps_written = 0;
  for (const TEvent& e : rep.Events) {
    w.Byte(std::uint8_t(e.Kind));
    switch (e.Kind) {
      case TEventKind::Point: {
        // The payload leads to a point, whose ranges lead into the replay's shared lists. The ends
        // are exclusive, so end minus begin is the count.
        const TPointChanges& p = rep.Points[e.Payload];
        w.Varint(e.Index - next_point);
        next_point = e.Index + 1;
        w.Varint(p.ResizeEnd - p.ResizeBegin);
        for (std::uint32_t i = p.ResizeBegin; i < p.ResizeEnd; ++i) {
          w.Varint(std::uint64_t(rep.Resizes[i].Width));
          w.Varint(std::uint64_t(rep.Resizes[i].Height));
        }
        w.Varint(p.BoardEnd - p.BoardBegin);
        for (std::uint32_t i = p.BoardBegin; i < p.BoardEnd; ++i) {
          w.Byte(std::uint8_t(rep.BoardChanges[i].Field));
          w.Byte(rep.BoardChanges[i].Value);
        }
        w.Varint(p.LabelEnd - p.LabelBegin);
        for (std::uint32_t i = p.LabelBegin; i < p.LabelEnd; ++i) {
          w.Byte(std::uint8_t(rep.LabelChanges[i].Label));
          WriteLabel(w, rep.LabelChanges[i].State);
        }
        break;
      }
      case TEventKind::Answer: {
        const std::size_t k = std::size_t(e.Answer);
        w.Byte(std::uint8_t(k));
        // Indexes 4 and then 7 are written as 4 and 2, as the expected next index after 4 is 5.
        w.Varint(e.Index - next_answer[k]);
        next_answer[k] = e.Index + 1;
        w.Signed(e.Value - last_answer[k]);
        last_answer[k] = e.Value;
        break;
      }
      case TEventKind::Map:
        w.Varint(e.Index);
        if (e.Payload < maps_written) {
          w.Byte(1);
        } else {
          w.Byte(0);
          w.Bytes(rep.Maps[e.Payload]);
          maps_written = e.Payload + 1;
        }
        break;
      case TEventKind::MapError:
        w.Varint(e.Index);
        w.Bytes(rep.MapError);
        break;
      case TEventKind::RoundEnd: {
        const TRoundEnd& end = rep.Rounds[e.Payload];
        // Written whole, not as a gap; the reader compares it with its own count of rounds.
        w.Varint(e.Index);
        w.Varint(std::uint64_t(end.Ticks));
        w.Varint(std::uint64_t(end.Winner));
        for (float s : end.Scores) w.Fixed(FloatBits(s), 4);
        w.Fixed(end.Hash, 8);
        w.Varint(end.MessagePoints);
        break;
      }
    }
  }
  // The end mark comes first, so that the reader leaves its event loop before it takes the match
  // end.
  w.Byte(0);
  w.Byte(std::uint8_t(rep.End));
  // The sum is worked out before Fixed appends to the buffer, so it does not cover itself.
  w.Fixed(Crc32(w.Out()), 4);
  // Out gives a reference, so without the move the whole text would be copied; w is not used
  // again.
  return std::move(w.Out());
}

// Gives either a replay or an error text. TBad and a lack of memory do not leave this function as
// exceptions.
TDecodeResult DecodeReplay(std::string_view bytes) {
  TDecodeResult result;
  try {
    result.Replay = Decode(bytes);
  } catch (const TBad& e) {
    result.Error = e.what();
  } catch (const std::bad_alloc&) {
    result.Error = "it is too large";
  }
  return result;
}

std::string NotValidMessage(const std::string& why) {
  return "Replay file is not valid: " + why;
}

// Failures to open or read name the path; a file that was read but does not decode gets the
// NotValidMessage form.
TDecodeResult ReadReplayFile(const std::string& path) {
  TDecodeResult result;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    result.Error = "Cannot open file " + path;
    return result;
  }
  std::string bytes;
  std::array<char, 65536> buf;
  bool too_large = false;
  while (true) {
    const std::size_t n = std::fread(buf.data(), 1, buf.size(), f);
    if (n == 0) break;
    // Tested before appending, so the text in memory never grows past the limit, however long the
    // file is.
    if (bytes.size() + n > kMaxReplayBytes) {
      too_large = true;
      break;
    }
    bytes.append(buf.data(), n);
  }
  // fread gives 0 both at the end and on an error. The stream must be asked which it was before it
  // is closed.
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) {
    result.Error = "Cannot read file " + path;
    return result;
  }
  if (too_large) {
    result.Error = NotValidMessage("it is too large");
    return result;
  }
  result = DecodeReplay(bytes);
  if (!result.Replay) result.Error = NotValidMessage(result.Error);
  return result;
}

// Returns an empty text on success, otherwise the system's message. The bytes go to a neighbouring
// ".part" file that is renamed when complete, so a failed write leaves what stood at path as it
// was.
std::string WriteReplayFile(const std::string& path, const TReplay& replay) {
  const std::string bytes = EncodeReplay(replay);
  const std::string part = path + ".part";
  std::FILE* f = std::fopen(part.c_str(), "wb");
  if (f == nullptr) return std::strerror(errno);
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Kept now because fclose may change errno.
  const int write_errno = errno;
  // Closing flushes what is still buffered, so a full disk may show up here although fwrite took
  // all bytes.
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) {
    std::remove(part.c_str());
    return std::strerror(written ? errno : write_errno);
  }
  if (std::rename(part.c_str(), path.c_str()) != 0) {
    // Kept before the clean-up, which may set errno itself.
    const int e = errno;
    std::remove(part.c_str());
    return std::strerror(e);
  }
  return {};
}

// Decoding accepts a replay from another program version; this separate check asks for exactly the
// same version text. An empty result means it can be played.
std::string CheckPlayable(const TReplay& replay) {
  if (replay.ProgramVersion != ProgramVersion())
    return "it was recorded by Vortelle " + replay.ProgramVersion + " and this is Vortelle " +
           ProgramVersion();
  return {};
}

}  // namespace vortelle::record
