/*
 * Turns a TMessage into one datagram's bytes and back. Encode writes a four-byte header, then
 * visits the variant, which picks the Put overload for the type held. Decode checks header and
 * size first, then GetBody reads the fields in exactly the order Put wrote them, so a change to
 * one side needs the same change on the other. A body that breaks a rule is given up through Bad,
 * and Decode turns the exception into the Error text.
 */
#include "net/messages.h"

#include "record/codec.h"

namespace vortelle::net {

namespace {

using record::Bad;
using record::TReader;
using record::TWriter;

constexpr char kMark0 = 'V', kMark1 = 'N';
// The largest 32-bit value, so the narrowing cast in Point loses nothing.
constexpr std::uint64_t kMaxPoint = 0xFFFFFFFFu;

std::uint32_t Point(TReader& r) {
  return std::uint32_t(r.Count("message points", kMaxPoint));
}

std::uint8_t Riders(TReader& r) {
  const std::uint8_t v = r.Byte();
  // Four riders, so bits 0 to 3: 0x0F passes, 0x10 does not. An empty mask passes too.
  if (v > 0x0F) Bad("no such rider");
  return v;
}

void PutChange(TWriter& w, const record::TBoardChange& c) {
  w.Byte(std::uint8_t(c.Field));
  w.Byte(c.Value);
}

record::TBoardChange GetChange(TReader& r) {
  const std::uint8_t f = r.Byte();
  // Checked before the cast because later code uses the field as an array index, as FieldsOf does.
  if (f >= record::kBoardFieldCount) Bad("no such board field");
  record::TBoardChange c{record::TBoardField(f), r.Byte()};
  // This relies on the enum's order: the fields from Alive1 on are flags, while those before it
  // take any byte.
  if (c.Field >= record::TBoardField::Alive1 && c.Value > 1) Bad("a board flag is neither 0 nor 1");
  return c;
}

// ---- messages ----------------------------------------------------------------------------

void Put(TWriter& w, const THello& m) {
  w.Bytes(m.Version);
  w.Byte(m.Take);
  w.Byte(m.Watch ? 1 : 0);
}
void Put(TWriter& w, const TWelcome& m) {
  w.Byte(m.Riders);
  w.Byte(m.Delay);
  w.Byte(m.Rollback ? 1 : 0);
  record::WriteStart(w, m);
}
void Put(TWriter& w, const TRefuse& m) { w.Bytes(m.Reason); }
void Put(TWriter& w, const TBundle& m) {
  w.Varint(m.Point);
  w.Byte(m.Last ? 1 : 0);
  w.Byte(m.TakeOver);
  record::WriteStep(w, m);
}
void Put(TWriter& w, const TInput& m) {
  w.Varint(m.From);
  w.Varint(m.Through);
  w.Varint(m.Changes.size());
  for (const TTimedChange& c : m.Changes) {
    w.Varint(c.Point);
    PutChange(w, c.Change);
  }
}
void Put(TWriter& w, const THash& m) {
  w.Byte(std::uint8_t(m.Kind));
  w.Varint(m.Index);
  w.Fixed(m.Value, 8);
}
void Put(TWriter& w, const TStop& m) { w.Bytes(m.Reason); }
void Put(TWriter&, const TBeat&) {}

// The general template has no body, so a message type added to TMessage also needs a line here to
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

TMessage GetBody(TReader& r, TMsgKind kind) {
  switch (kind) {
    case TMsgKind::Hello: {
      THello m;
      m.Version = r.Text("a version", kMaxText);
      m.Take = Riders(r);
      m.Watch = r.Flag("the spectator flag");
      return m;
    }
    case TMsgKind::Welcome: {
      TWelcome m;
      m.Riders = Riders(r);
      m.Delay = r.Byte();
      // Read before the delay is judged, because the bounds depend on it: a delay of 3 passes
      // under lockstep and fails under rollback.
      m.Rollback = r.Flag("the rollback flag");
      // Under lockstep a change needs a point at least to travel; under rollback the delay is the
      // machine's own, 0 to 2.
      if (m.Rollback ? m.Delay > kMaxRollbackDelay : m.Delay < 1 || m.Delay > 60)
        Bad("input delay out of range");
      // Assigns the base part alone; the three fields read above stay as they are.
      static_cast<record::TMatchStart&>(m) = record::ReadStart(r);
      return m;
    }
    case TMsgKind::Refuse:
      return TRefuse{r.Text("a reason", kMaxText)};
    case TMsgKind::Bundle: {
      TBundle m;
      m.Point = Point(r);
      m.Last = r.Flag("the last flag");
      m.TakeOver = Riders(r);
      record::ReadStep(r, m);
      return m;
    }
    case TMsgKind::Input: {
      TInput m;
      m.From = Point(r);
      m.Through = Point(r);
      if (m.Through < m.From) Bad("inputs end before they begin");
      // 3 is the fewest bytes a change can take: one for its point, one for the field, one for the
      // value.
      const std::size_t n = std::size_t(r.Items("input changes", kMaxChanges, 3));
      m.Changes.reserve(n);
      for (std::size_t i = 0; i < n; ++i) {
        TTimedChange c;
        c.Point = Point(r);
        c.Change = GetChange(r);
        // From is outside the range and Through inside: with From 10 and Through 12, only points
        // 11 and 12 pass. When both are equal, no change can pass.
        if (c.Point <= m.From || c.Point > m.Through) Bad("an input outside its range");
        m.Changes.push_back(c);
      }
      return m;
    }
    case TMsgKind::Hash: {
      THash m;
      const std::uint8_t k = r.Byte();
      if (k != std::uint8_t(THashKind::Round) && k != std::uint8_t(THashKind::Running)) Bad("no such hash");
      m.Kind = THashKind(k);
      m.Index = Point(r);
      m.Value = r.Fixed(8);
      return m;
    }
    case TMsgKind::Stop:
      return TStop{r.Text("a reason", kMaxText)};
    case TMsgKind::Beat:
      return TBeat{};
  }
  // Decode lets through only kinds that have a case above, so this guards against a kind added
  // without one.
  Bad("no such message");
}

}  // namespace

std::string Encode(const TMessage& message) {
  TWriter w;
  w.Byte(std::uint8_t(kMark0));
  w.Byte(std::uint8_t(kMark1));
  w.Byte(kProtocolVersion);
  std::visit(
      [&](const auto& m) {
        // The lambda sees a const reference; decay_t strips it to the plain type that KindOf is
        // specialized for.
        w.Byte(std::uint8_t(KindOf<std::decay_t<decltype(m)>>()));
        Put(w, m);
      },
      message);
  return std::move(w.Out());
}

TDecoded Decode(std::string_view bytes) {
  TDecoded out;
  // The length test comes first, so that reading bytes 0 to 3 stays in bounds.
  if (bytes.size() < 4 || bytes[0] != kMark0 || bytes[1] != kMark1) {
    out.Error = "not one of our messages";
    return out;
  }
  if (std::uint8_t(bytes[2]) != kProtocolVersion) {
    out.Error = "another protocol version";
    return out;
  }
  const std::uint8_t kind = std::uint8_t(bytes[3]);
  // Holds while the kinds are numbered without gaps from Hello to Beat: 0 and 9 are refused.
  if (kind < std::uint8_t(TMsgKind::Hello) || kind > std::uint8_t(TMsgKind::Beat)) {
    out.Error = "no such message";
    return out;
  }
  // The limit covers the whole datagram, header included, and is applied before any of the body is
  // read.
  const std::size_t limit = TMsgKind(kind) == TMsgKind::Welcome ? kMaxWelcomeBytes : kMaxMessageBytes;
  if (bytes.size() > limit) {
    out.Error = "too large";
    return out;
  }
  try {
    TReader r(bytes.substr(4));
    TMessage m = GetBody(r, TMsgKind(kind));
    // The body must use up all its bytes; a Beat, whose body is empty, is exactly four bytes long.
    if (!r.AtEnd()) Bad("bytes after the end");
    // Set only after the last check, so a failed decode leaves Message empty.
    out.Message = std::move(m);
  } catch (const record::TBadBytes& e) {
    out.Error = e.what();
  } catch (const std::bad_alloc&) {
    out.Error = "too large";
  }
  return out;
}

std::string VersionMismatch(const std::string& ours, const std::string& theirs) {
  // The texts must match exactly; an empty result means that the two can play together.
  if (ours == theirs) return {};
  return "a different version of Vortelle (this one is " + ours + ", the other " + theirs + ")";
}

}  // namespace vortelle::net
