/*
 * Turns messages into bytes and back. Encode writes a four-byte header and lets the Put overload
 * for the type write the body through TWriter; Decode checks the header, then GetBody reads the
 * same fields in the same order through TReader. The body carries no field names or tags, so each
 * Put and its reading counterpart must change together, and kProtocolVersion tells peers with
 * another layout apart. A fault does not stop the reading at once: TReader remembers it, and
 * Decode discards the message at the end.
 */
#include "net/messages.h"

#include <cstring>

namespace vortelle::net {

namespace {

constexpr char kMark0 = 'V', kMark1 = 'N';

class TWriter {
 public:
  void U8(std::uint8_t v) { out_.push_back(char(v)); }
  void U16(std::uint16_t v) { Fixed(v, 2); }
  void U32(std::uint32_t v) { Fixed(v, 4); }
  void U64(std::uint64_t v) { Fixed(v, 8); }
  void I32(std::int32_t v) { Fixed(std::uint32_t(v), 4); }
  void I64(std::int64_t v) { Fixed(std::uint64_t(v), 8); }
  // A 32-bit length and then the raw bytes, with no terminator: "ab" takes 4 + 2 = 6 bytes.
  void Text(std::string_view s, std::size_t max) {
    if (s.size() > max) s = s.substr(0, max);  // never asked to; keeps the output decodable
    U32(std::uint32_t(s.size()));
    out_.append(s);
  }
  std::string& Out() { return out_; }

 private:
  // Lowest byte first, whatever the machine's own order: 0x0102 in two bytes goes out as 02 01.
  // Negative numbers come here as their unsigned bit pattern, so an I32 of -1 is four FF bytes.
  void Fixed(std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out_.push_back(char(std::uint8_t(v >> (8 * i))));
  }
  std::string out_;
};

// Reads little-endian fields; the first fault sets the reason and every later read gives 0.
class TReader {
 public:
  explicit TReader(std::string_view in) : in_(in) {}
  std::uint8_t U8() { return std::uint8_t(Fixed(1)); }
  std::uint16_t U16() { return std::uint16_t(Fixed(2)); }
  std::uint32_t U32() { return std::uint32_t(Fixed(4)); }
  std::uint64_t U64() { return Fixed(8); }
  std::int32_t I32() { return std::int32_t(std::uint32_t(Fixed(4))); }
  std::int64_t I64() { return std::int64_t(Fixed(8)); }
  bool Bool() {
    const std::uint8_t b = U8();
    if (b > 1) Fail("a flag is neither 0 nor 1");
    return b == 1;
  }
  // Both checks come before the copy, so a false length cannot cause a large allocation. The
  // result owns its bytes and may outlive the input.
  std::string Text(std::size_t max) {
    const std::uint32_t n = U32();
    if (!ok()) return {};
    if (n > max) {
      Fail("a text is too long");
      return {};
    }
    if (n > in_.size() - pos_) {
      Fail("cut short");
      return {};
    }
    std::string s(in_.substr(pos_, n));
    pos_ += n;
    return s;
  }
  // A count of items of at least min_bytes each, no more than max and than the bytes left allow.
  std::size_t Count(std::size_t max, std::size_t min_bytes) {
    const std::uint32_t n = U32();
    if (!ok()) return 0;
    if (n > max) {
      Fail("too many items");
      return 0;
    }
    // Callers reserve memory for the returned count, so it has to be backed by bytes really there:
    // 64 items of at least 9 bytes need 576 left. Checking max first also keeps the product small.
    if (std::size_t(n) * min_bytes > in_.size() - pos_) {
      Fail("cut short");
      return 0;
    }
    return n;
  }
  // Gives lo on a fault, so the caller holds an in-range value even in a message that will be
  // dropped: rounds of 0 sets the error and gives 1.
  int Int(int lo, int hi, const char* what) {
    const std::int32_t v = I32();
    if (ok() && (v < lo || v > hi)) Fail(std::string(what) + " out of range");
    return ok() ? v : lo;
  }
  // Keeps the first reason only; later ones would mostly be consequences of the zeros read after
  // it.
  void Fail(std::string why) {
    if (error_.empty()) error_ = std::move(why);
  }
  bool ok() const { return error_.empty(); }
  bool AtEnd() const { return pos_ == in_.size(); }
  const std::string& Error() const { return error_; }

 private:
  std::uint64_t Fixed(int bytes) {
    if (!ok()) return 0;
    // pos_ never passes the end, so this subtraction cannot wrap around.
    if (in_.size() - pos_ < std::size_t(bytes)) {
      Fail("cut short");
      return 0;
    }
    std::uint64_t v = 0;
    // The cast to an unsigned byte comes first because char may be signed; FF would otherwise
    // widen to a negative number and set all the higher bits.
    for (int i = 0; i < bytes; ++i) v |= std::uint64_t(std::uint8_t(in_[pos_ + std::size_t(i)])) << (8 * i);
    pos_ += std::size_t(bytes);
    return v;
  }
  std::string_view in_;
  std::size_t pos_ = 0;
  std::string error_;
};

// ---- pieces ------------------------------------------------------------------------------

void PutSettings(TWriter& w, const TMatchSettings& s) {
  w.I32(s.Players);
  w.I32(s.Rounds);
  w.I32(s.Speed);
  w.I32(s.SpeedRatio);
  w.I32(s.BulletsIndex);
  w.Text(s.StrengthText, kMaxText);
  w.I32(s.MapChoice);
  w.Text(s.CustomMapFile, kMaxText);
  w.Text(s.PremadeMap, kMaxText);
  // No count is written for these three lists; the reader fills as many entries as its own
  // TMatchSettings has, so both ends need the same sizes.
  for (const std::string& t : s.KindText) w.Text(t, kMaxText);
  for (const std::string& t : s.DifficultyText) w.Text(t, kMaxText);
  for (int i : s.DifficultyIndex) w.I32(i);
}

TMatchSettings GetSettings(TReader& r) {
  TMatchSettings s;
  s.Players = r.Int(1, 4, "players");
  s.Rounds = r.Int(1, 999999, "rounds");
  s.Speed = r.Int(1, 999, "speed");
  s.SpeedRatio = r.I32();
  s.BulletsIndex = r.Int(-1, 1, "bullets");
  s.StrengthText = r.Text(kMaxText);
  s.MapChoice = r.Int(kCustomMapChoice, 64, "map choice");
  s.CustomMapFile = r.Text(kMaxText);
  s.PremadeMap = r.Text(kMaxText);
  for (std::string& t : s.KindText) t = r.Text(kMaxText);
  for (std::string& t : s.DifficultyText) t = r.Text(kMaxText);
  for (int& i : s.DifficultyIndex) i = r.Int(-1, 64, "difficulty");
  return s;
}

void PutLabel(TWriter& w, const TPlayLabels::State& s) {
  w.Text(s.Caption, kMaxText);
  w.I32(s.Left);
  w.I32(s.Top);
  w.U32(s.Color);
  w.U8(s.Visible ? 1 : 0);
}

TPlayLabels::State GetLabel(TReader& r) {
  TPlayLabels::State s;
  s.Caption = r.Text(kMaxText);
  s.Left = r.Int(-kMaxSide, kMaxSide, "label place");
  s.Top = r.Int(-kMaxSide, kMaxSide, "label place");
  s.Color = r.U32();
  s.Visible = r.Bool();
  return s;
}

// One byte per field in the numeric order of TBoardField, so renumbering that enum changes the
// format.
void PutBoard(TWriter& w, const TControlBoard& b) {
  for (int f = 0; f < record::kBoardFieldCount; ++f) w.U8(record::BoardValue(b, record::TBoardField(f)));
}

TControlBoard GetBoard(TReader& r) {
  TControlBoard b;
  for (int f = 0; f < record::kBoardFieldCount; ++f) {
    const std::uint8_t v = r.U8();
    // Fields from Alive1 upwards are flags. A bad value is still stored, but the failure makes
    // Decode drop the whole message.
    if (f >= int(record::TBoardField::Alive1) && v > 1) r.Fail("a board flag is neither 0 nor 1");
    record::SetBoardValue(b, record::TBoardField(f), v);
  }
  return b;
}

void PutChange(TWriter& w, const record::TBoardChange& c) {
  w.U8(std::uint8_t(c.Field));
  w.U8(c.Value);
}

record::TBoardChange GetChange(TReader& r) {
  record::TBoardChange c;
  const std::uint8_t f = r.U8();
  if (f >= record::kBoardFieldCount) r.Fail("no such board field");
  // An unknown number becomes field 0, so the enum holds a real field until the message is
  // dropped.
  c.Field = record::TBoardField(f < record::kBoardFieldCount ? f : 0);
  c.Value = r.U8();
  if (f >= std::uint8_t(record::TBoardField::Alive1) && c.Value > 1) r.Fail("a board flag is neither 0 nor 1");
  return c;
}

// ---- messages ----------------------------------------------------------------------------

void Put(TWriter& w, const THello& m) {
  w.Text(m.Version, kMaxText);
  w.U8(m.Take);
  w.U8(m.Watch ? 1 : 0);
}
void Put(TWriter& w, const TWelcome& m) {
  w.Text(m.Version, kMaxText);
  w.U8(m.Riders);
  w.U8(m.Delay);
  PutSettings(w, m.Settings);
  w.I64(m.StartTime);
  w.I32(m.Width);
  w.I32(m.Height);
  PutBoard(w, m.Board);
  for (const TPlayLabels::State& s : m.Labels) PutLabel(w, s);
  w.Text(m.LabelFont, kMaxText);
  w.Text(m.Map, kMaxMapBytes);
}
void Put(TWriter& w, const TRefuse& m) { w.Text(m.Reason, kMaxText); }
// The counts go out as they are, while the reader refuses more than kMaxAnswers, kMaxResizes or
// kMaxChanges items. The caller must keep the lists within those bounds, or the peer drops the
// bundle.
void Put(TWriter& w, const TBundle& m) {
  w.U32(m.Point);
  w.U8(m.Last ? 1 : 0);
  w.U8(m.TakeOver);
  w.U32(std::uint32_t(m.Answers.size()));
  for (const TAnswer& a : m.Answers) {
    w.U8(std::uint8_t(a.Kind));
    w.I64(a.Value);
  }
  w.U32(std::uint32_t(m.Resizes.size()));
  for (const record::TSize& s : m.Resizes) {
    w.I32(s.Width);
    w.I32(s.Height);
  }
  w.U32(std::uint32_t(m.Board.size()));
  for (const record::TBoardChange& c : m.Board) PutChange(w, c);
  w.U32(std::uint32_t(m.Labels.size()));
  for (const record::TLabelChange& c : m.Labels) {
    w.U8(std::uint8_t(c.Label));
    PutLabel(w, c.State);
  }
}
void Put(TWriter& w, const TInput& m) {
  w.U32(m.From);
  w.U32(m.Through);
  w.U32(std::uint32_t(m.Changes.size()));
  for (const TTimedChange& c : m.Changes) {
    w.U32(c.Point);
    PutChange(w, c.Change);
  }
}
void Put(TWriter& w, const THash& m) {
  w.U8(std::uint8_t(m.Kind));
  w.U32(m.Index);
  w.U64(m.Value);
}
void Put(TWriter& w, const TStop& m) { w.Text(m.Reason, kMaxText); }
// A beat has no body, so it is just the four header bytes, the shortest message Decode accepts.
void Put(TWriter&, const TBeat&) {}

// Left without a general definition, so a message type that lacks its own line below does not
// build.
template <typename T>
constexpr TMsgKind KindOf();
template <> constexpr TMsgKind KindOf<THello>() { return TMsgKind::Hello; }
template <> constexpr TMsgKind KindOf<TWelcome>() { return TMsgKind::Welcome; }
template <> constexpr TMsgKind KindOf<TRefuse>() { return TMsgKind::Refuse; }
template <> constexpr TMsgKind KindOf<TBundle>() { return TMsgKind::Bundle; }
template <> constexpr TMsgKind KindOf<TInput>() { return TMsgKind::Input; }
template <> constexpr TMsgKind KindOf<THash>() { return TMsgKind::Hash; }
template <> constexpr TMsgKind KindOf<TStop>() { return TMsgKind::Stop; }
template <> constexpr TMsgKind KindOf<TBeat>() { return TMsgKind::Beat; }

// Reads on after a fault, since the reader then returns zeros, and may return a half-filled
// message. The caller must look at r.ok() before using it.
TMessage GetBody(TReader& r, TMsgKind kind) {
  switch (kind) {
    case TMsgKind::Hello: {
      THello m;
      m.Version = r.Text(kMaxText);
      m.Take = r.U8();
      // Four riders, one bit each: 0x05 asks for riders 1 and 3, while 0x10 would be a fifth rider
      // and fails.
      if (m.Take > 0x0F) r.Fail("no such rider");
      m.Watch = r.Bool();
      return m;
    }
    case TMsgKind::Welcome: {
      TWelcome m;
      m.Version = r.Text(kMaxText);
      m.Riders = r.U8();
      if (m.Riders > 0x0F) r.Fail("no such rider");
      m.Delay = r.U8();
      if (m.Delay < 1 || m.Delay > 60) r.Fail("input delay out of range");
      m.Settings = GetSettings(r);
      m.StartTime = r.I64();
      m.Width = r.Int(1, kMaxSide, "arena width");
      m.Height = r.Int(1, kMaxSide, "arena height");
      m.Board = GetBoard(r);
      for (TPlayLabels::State& s : m.Labels) s = GetLabel(r);
      m.LabelFont = r.Text(kMaxText);
      m.Map = r.Text(kMaxMapBytes);
      return m;
    }
    case TMsgKind::Refuse:
      return TRefuse{r.Text(kMaxText)};
    case TMsgKind::Bundle: {
      TBundle m;
      m.Point = r.U32();
      m.Last = r.Bool();
      m.TakeOver = r.U8();
      if (m.TakeOver > 0x0F) r.Fail("no such rider");
      // The second argument is the least an item can take: here 1 byte of kind and 8 of value. It
      // must follow any change to the item's layout; set too high, it would refuse valid messages.
      std::size_t n = r.Count(kMaxAnswers, 9);
      m.Answers.reserve(n);
      for (std::size_t i = 0; i < n && r.ok(); ++i) {
        const std::uint8_t k = r.U8();
        if (k >= record::kAnswerKinds) r.Fail("no such answer");
        m.Answers.push_back(TAnswer{record::TAnswerKind(k < record::kAnswerKinds ? k : 0), r.I64()});
      }
      n = r.Count(kMaxResizes, 8);
      m.Resizes.reserve(n);
      for (std::size_t i = 0; i < n && r.ok(); ++i) {
        record::TSize s;
        s.Width = r.Int(1, kMaxSide, "arena width");
        s.Height = r.Int(1, kMaxSide, "arena height");
        m.Resizes.push_back(s);
      }
      n = r.Count(kMaxChanges, 2);
      m.Board.reserve(n);
      for (std::size_t i = 0; i < n && r.ok(); ++i) m.Board.push_back(GetChange(r));
      // 18 is the label number (1) plus a label with an empty caption: 4 for the text length, 4
      // each for left, top and color, and 1 for visible.
      n = r.Count(kMaxChanges, 18);
      m.Labels.reserve(n);
      for (std::size_t i = 0; i < n && r.ok(); ++i) {
        record::TLabelChange c;
        const std::uint8_t l = r.U8();
        if (l >= kPlayLabelCount) r.Fail("no such label");
        c.Label = TPlayLabel(l < kPlayLabelCount ? l : 0);
        c.State = GetLabel(r);
        m.Labels.push_back(std::move(c));
      }
      return m;
    }
    case TMsgKind::Input: {
      TInput m;
      m.From = r.U32();
      m.Through = r.U32();
      // Equal ends are allowed; such a message can carry no changes, as none would fit the range.
      if (r.ok() && m.Through < m.From) r.Fail("inputs end before they begin");
      const std::size_t n = r.Count(kMaxChanges, 6);
      m.Changes.reserve(n);
      for (std::size_t i = 0; i < n && r.ok(); ++i) {
        TTimedChange c;
        c.Point = r.U32();
        c.Change = GetChange(r);
        // From is excluded and Through included: with From 10 and Through 12, points 11 and 12
        // pass and 10 fails.
        if (r.ok() && (c.Point <= m.From || c.Point > m.Through)) r.Fail("an input outside its range");
        m.Changes.push_back(c);
      }
      return m;
    }
    case TMsgKind::Hash: {
      THash m;
      const std::uint8_t k = r.U8();
      // Checked by value, as the kinds start at 1 and a zero byte must fail too.
      if (k != std::uint8_t(THashKind::Round) && k != std::uint8_t(THashKind::Running))
        r.Fail("no such hash");
      m.Kind = THashKind(k);
      m.Index = r.U32();
      m.Value = r.U64();
      return m;
    }
    case TMsgKind::Stop:
      return TStop{r.Text(kMaxText)};
    case TMsgKind::Beat:
      return TBeat{};
  }
  // Reached only for a number outside the enum, which Decode has already refused before calling.
  r.Fail("no such message");
  return TBeat{};
}

}  // namespace

std::string Encode(const TMessage& message) {
  TWriter w;
  w.U8(std::uint8_t(kMark0));
  w.U8(std::uint8_t(kMark1));
  w.U8(kProtocolVersion);
  // The kind byte comes from the type held in the variant, so it cannot disagree with the body
  // that follows.
  std::visit(
      [&](const auto& m) {
        w.U8(std::uint8_t(KindOf<std::decay_t<decltype(m)>>()));
        Put(w, m);
      },
      message);
  // Out() returns a reference, so without the move the buffer would be copied, and a Welcome with
  // a map can be megabytes long.
  return std::move(w.Out());
}

TDecoded Decode(std::string_view bytes) {
  TDecoded out;
  if (bytes.size() < 4 || bytes[0] != kMark0 || bytes[1] != kMark1) {
    out.Error = "not one of our messages";
    return out;
  }
  // Comes before the kind and the body, whose meaning may differ in another version.
  if (std::uint8_t(bytes[2]) != kProtocolVersion) {
    out.Error = "another protocol version";
    return out;
  }
  const std::uint8_t kind = std::uint8_t(bytes[3]);
  // Relies on the kinds being consecutive from Hello to Beat; a kind added after Beat needs this
  // bound moved.
  if (kind < std::uint8_t(TMsgKind::Hello) || kind > std::uint8_t(TMsgKind::Beat)) {
    out.Error = "no such message";
    return out;
  }
  // Only Welcome carries a map, so the others keep the small limit. The size compared includes the
  // header.
  const std::size_t limit = TMsgKind(kind) == TMsgKind::Welcome ? kMaxWelcomeBytes : kMaxMessageBytes;
  if (bytes.size() > limit) {
    out.Error = "too large";
    return out;
  }
  TReader r(bytes.substr(4));
  TMessage m = GetBody(r, TMsgKind(kind));
  // Leftover bytes mean the two sides disagree on the layout, so the message is refused even
  // though each field read well.
  if (r.ok() && !r.AtEnd()) r.Fail("bytes after the end");
  if (!r.ok()) {
    out.Error = r.Error();
    return out;
  }
  out.Message = std::move(m);
  return out;
}

std::string VersionMismatch(const std::string& ours, const std::string& theirs) {
  // The strings must match exactly: "1.2" and "1.2.0" count as different. This compares program
  // versions, apart from the protocol byte that Decode checks.
  if (ours == theirs) return {};
  return "a different version of Vortelle (this one is " + ours + ", the other " + theirs + ")";
}

}  // namespace vortelle::net
