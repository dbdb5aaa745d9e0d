/*
 * Turns a match's start and steps, and the replay built around them, into bytes and back. Writers
 * and readers come in pairs that must keep the same field order, since the bytes carry no field
 * names. EncodeReplay writes format 2 and closes with a CRC-32. Decode picks DecodeFormat1 or
 * DecodeFormat2 by the version number, and both pass their steps and round ends through
 * TReplayChecks, which refuses bad ones before they join the replay. Bad input leaves the readers
 * as an exception, which DecodeReplay turns into text for its callers.
 */
#include "record/codec.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "computer/expert_releases.h"

namespace vortelle::record {

namespace {

constexpr std::string_view kMagic{"VORTREPL", 8};
constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
// Bounds the rounds setting, the round numbers of maps and map errors, and the counts of maps and
// round ends.
constexpr std::uint64_t kMaxRounds = 999999;

// Copies the bit pattern instead of converting the value, so a score comes back from a file bit
// for bit, as the playback comparison in hosts.cpp needs.
std::uint32_t FloatBits(float f) {
  std::uint32_t u = 0;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// ---- the pieces ------------------------------------------------------------------------------

void WriteLabel(TWriter& w, const TPlayLabels::State& s) {
  w.Bytes(s.Caption);
  w.Signed(s.Left);
  w.Signed(s.Top);
  w.Varint(s.Color);
  w.Byte(s.Visible ? 1 : 0);
}

void ReadLabel(TReader& r, TPlayLabels::State& s) {
  const std::uint64_t n = r.Varint();
  // The length is checked before Raw is asked for the bytes. The caption is read by hand here, not
  // with r.Text, so that assign can reuse the string's storage when steps are read in a loop.
  if (n > kMaxTextBytes) Bad("a label caption is too long (" + std::to_string(n) + " bytes)");
  s.Caption.assign(r.Raw(std::size_t(n)));  // into the storage it has
  s.Left = int(r.Ranged("a label's left", -kMaxLabelPlace, kMaxLabelPlace));
  s.Top = int(r.Ranged("a label's top", -kMaxLabelPlace, kMaxLabelPlace));
  const std::uint64_t color = r.Varint();
  // The writer puts out whatever colour the label has; the limit of 24 bits is enforced on
  // reading, so CheckKeepable is what finds a colour beyond it before a file is written.
  if (color > 0xFFFFFFu) Bad("a label colour out of range");
  s.Color = TColor(color);
  s.Visible = r.Flag("a label's visibility");
}

// ExpertRelease is not written: ReadStartFields works it out from the version stored ahead of the
// settings.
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

void ReadSettings(TReader& r, TMatchSettings& s) {
  s.Players = int(r.Ranged("players", 1, 4));
  s.Rounds = int(r.Ranged("rounds", 1, std::int64_t(kMaxRounds)));
  s.Speed = int(r.Ranged("speed", 1, 999));
  // Any 32-bit value is accepted, and the range keeps the cast to int lossless.
  s.SpeedRatio = int(r.Ranged("speed ratio", kInt32Min, kInt32Max));
  s.BulletsIndex = int(r.Ranged("bullets choice", -1, 1));
  s.StrengthText = r.Text("the bullet strength", kMaxTextBytes);
  s.MapChoice = int(r.Ranged("map choice", kCustomMapChoice, 255));
  s.CustomMapFile = r.Text("the map file name", kMaxTextBytes);
  s.PremadeMap = r.Text("the map name", kMaxTextBytes);
  // No count is stored for the kinds, the difficulty texts or the difficulty indexes, so a change
  // in how many of them TMatchSettings holds changes the format.
  for (std::string& t : s.KindText) t = r.Text("a rider kind", kMaxTextBytes);
  for (std::string& t : s.DifficultyText) t = r.Text("a difficulty", kMaxTextBytes);
  // The difficulty box's item index; a few more than today's levels, so that a level added
  // later reads in the same format.
  for (int& i : s.DifficultyIndex) i = int(r.Ranged("a difficulty choice", -1, 15));
}

std::uint8_t ReadBoardValue(TReader& r, TBoardField field) {
  const std::uint8_t v = r.Byte();
  // Relies on the order of TBoardField: the fields from Alive1 onwards are held to 0 or 1, while
  // those before it may be any byte. A new field added after Alive1 falls under the flag rule too.
  if (field >= TBoardField::Alive1 && v > 1) Bad("a bullet's life flag is neither 0 nor 1");
  return v;
}

// A negative side would turn into a huge unsigned number here, which ReadSize refuses as above
// kMaxClientSide.
void WriteSize(TWriter& w, const TSize& s) {
  w.Varint(std::uint64_t(s.Width));
  w.Varint(std::uint64_t(s.Height));
}

TSize ReadSize(TReader& r) {
  TSize s;
  s.Width = int(r.Count("pixels across", kMaxClientSide));
  s.Height = int(r.Count("pixels down", kMaxClientSide));
  return s;
}

// What the answers to one question may be.
std::int64_t AnswerLimit(TAnswerKind k, bool high) {
  switch (k) {
    case TAnswerKind::CalendarSeconds:
      // 0 to 4294967295, the full range of the 32-bit value that the hosts' CalendarSeconds
      // returns.
      return high ? std::int64_t(std::numeric_limits<std::uint32_t>::max()) : 0;
    case TAnswerKind::PlayVisible:
      return high ? 1 : 0;
    case TAnswerKind::PlayWidth:
      return high ? kInt32Max : kInt32Min;
  }
  return 0;
}

TAnswerKind ReadAnswerKind(TReader& r) {
  const std::uint8_t k = r.Byte();
  // The kind later indexes arrays of kAnswerKinds elements, such as have_ and last_call_ in
  // TReplayChecks, so it must be in range before the cast.
  if (k >= kAnswerKinds) Bad("an answer kind out of range (" + std::to_string(k) + ")");
  return TAnswerKind(k);
}

std::int64_t CheckAnswer(TAnswerKind kind, std::int64_t v) {
  if (v < AnswerLimit(kind, false) || v > AnswerLimit(kind, true)) Bad("an answer out of range");
  return v;
}

// Calls are counted by a 64-bit counter that a match can never wrap.
constexpr std::uint64_t kMaxCall = std::numeric_limits<std::uint64_t>::max() / 2;

// The resizes, board changes and label changes of a step (format 1 keeps them in this order too).
void WriteChanges(TWriter& w, const TStep& s) {
  // Three groups, each a count followed by its items. An empty group still writes its zero count,
  // because ReadChanges expects all three.
  w.Varint(s.Resizes.size());
  for (const TSize& z : s.Resizes) WriteSize(w, z);
  w.Varint(s.Board.size());
  for (const TBoardChange& c : s.Board) {
    w.Byte(std::uint8_t(c.Field));
    w.Byte(c.Value);
  }
  w.Varint(s.Labels.size());
  for (const TLabelChange& c : s.Labels) {
    w.Byte(std::uint8_t(c.Label));
    WriteLabel(w, c.State);
  }
}

// Replaces the three change lists of s and leaves its answers alone; a caller that reuses a step
// has to deal with those itself.
void ReadChanges(TReader& r, TStep& s) {
  const std::uint64_t n_resizes = r.Items("resizes at one message point", kMaxStepResizes, 2);
  s.Resizes.clear();
  for (std::uint64_t i = 0; i < n_resizes; ++i) s.Resizes.push_back(ReadSize(r));
  const std::uint64_t n_board = r.Items("board changes", kMaxStepChanges, 2);
  s.Board.clear();
  for (std::uint64_t i = 0; i < n_board; ++i) {
    const std::uint8_t f = r.Byte();
    if (f >= kBoardFieldCount) Bad("a board field out of range (" + std::to_string(f) + ")");
    s.Board.push_back(TBoardChange{TBoardField(f), ReadBoardValue(r, TBoardField(f))});
  }
  // A label change takes at least 6 bytes: the label, the caption length, left, top, colour and
  // visibility. That is the last argument here; the resizes and board changes above need 2.
  const std::uint64_t n_labels = r.Items("label changes", kMaxStepChanges, 6);
  // The list is trimmed or grown to size instead of cleared, so the captions of surviving entries
  // keep their storage. With 3 entries held and 1 to read, one stays and is overwritten below;
  // with 1 held and 3 to read, two are appended.
  if (s.Labels.size() > n_labels) s.Labels.resize(std::size_t(n_labels));
  while (s.Labels.size() < n_labels) s.Labels.emplace_back();
  for (TLabelChange& c : s.Labels) {
    const std::uint8_t l = r.Byte();
    if (l >= kPlayLabelCount) Bad("a label out of range (" + std::to_string(l) + ")");
    c.Label = TPlayLabel(l);
    ReadLabel(r, c.State);
  }
}

// Scores go out as raw 32-bit patterns and the hash as 8 fixed bytes, while the other fields are
// varints. ReadRoundEnd mirrors this order.
void WriteRoundEnd(TWriter& w, const TRoundEnd& end) {
  w.Varint(std::uint64_t(end.Ticks));
  w.Varint(std::uint64_t(end.Winner));
  for (float s : end.Scores) w.Fixed(FloatBits(s), 4);
  w.Fixed(end.Hash, 8);
  w.Varint(end.MessagePoints);
}

TRoundEnd ReadRoundEnd(TReader& r) {
  TRoundEnd end;
  end.Ticks = int(r.Count("ticks", std::uint64_t(kInt32Max)));
  end.Winner = int(r.Count("winner", 4));  // 0 to 4
  for (float& s : end.Scores) {
    const std::uint32_t u = std::uint32_t(r.Fixed(4));
    std::memcpy(&s, &u, sizeof s);
  }
  end.Hash = r.Fixed(8);
  end.MessagePoints = r.Varint();
  return end;
}

// The start without its map: format 1 has the same fields in this order, its maps elsewhere.
void ReadStartFields(TReader& r, TMatchStart& s) {
  s.Version = r.Text("the program version", kMaxNameBytes);
  s.StartTime = r.Signed();
  ReadSettings(r, s.Settings);
  s.LabelFont = r.Text("the label font", kMaxNameBytes);
  s.Client = ReadSize(r);
  // Board values are stored in enum order without their field numbers, so reordering TBoardField
  // would change what old files mean.
  for (int f = 0; f < kBoardFieldCount; ++f)
    SetBoardValue(s.Board, TBoardField(f), ReadBoardValue(r, TBoardField(f)));
  for (TPlayLabels::State& l : s.Labels) ReadLabel(r, l);
  // A start recorded by another version carries that version on as its ExpertRelease; for the
  // running version the field stays as it was. CheckPlayable decides separately whether the other
  // version can be played.
  if (s.Version != ProgramVersion()) s.Settings.ExpertRelease = s.Version;
}

// ---- the whole replay ------------------------------------------------------------------------

// Checks that hold for a replay of either format once it is read.
class TReplayChecks {
 public:
  // Holds a reference to the replay being filled. The start must be read into it before RoundEnd
  // or End is called, because both compare against Start.Settings.Rounds.
  explicit TReplayChecks(TReplay& rep) : rep_(rep) {}

  // A stored step: after the one before, within the tables' limits, answers in call order.
  void Step(std::uint64_t point, const TStep& step) {
    // Points must strictly rise, so two steps at one point are refused. TReplaySteps::Step depends
    // on this, as it walks the list forwards once.
    if (!rep_.Steps.empty() && point <= rep_.Steps.back().Point) Bad("steps out of order");
    if (step.Empty()) Bad("a step without anything in it");
    if (rep_.Steps.size() >= kMaxEvents) Bad("too many steps");
    for (const TAnswer& a : step.Answers) {
      const std::size_t k = std::size_t(a.Kind);
      // Call numbers must rise within one kind, across steps as well as inside one. have_ is what
      // lets call 0 through as the first answer: compared with the initial last_call_ of 0 alone,
      // it would look out of order.
      if (have_[k] && a.Call <= last_call_[k]) Bad("answers out of order");
      have_[k] = true;
      last_call_[k] = a.Call;
    }
    // These limits hold for the whole replay, not for one step, and are tested before AddStep so
    // that an oversized step is never added. TRecordingHost::Keep applies the same totals while
    // recording.
    if (rep_.Answers.size() + step.Answers.size() > kMaxEvents) Bad("too many answers");
    if (rep_.Resizes.size() + step.Resizes.size() > kMaxEvents) Bad("too many resizes");
    if (rep_.BoardChanges.size() + step.Board.size() > kMaxEvents) Bad("too many board changes");
    if (rep_.LabelChanges.size() + step.Labels.size() > kMaxEvents) Bad("too many label changes");
    rep_.AddStep(point, step);
  }
  void RoundEnd(const TRoundEnd& end) {
    // Tested before the push: with 3 rounds in the settings, the fourth round end is refused.
    if (rep_.RoundsPlayed() >= rep_.Start.Settings.Rounds) Bad("more rounds than the settings allow");
    rep_.Rounds.push_back(end);
  }
  void End(std::uint8_t end) {
    if (end > 1) Bad("the match end is not valid");
    rep_.End = TMatchEnd(end);
    // A stopped match may hold fewer round ends than the settings ask for; a finished one must
    // hold exactly that number.
    if (rep_.End == TMatchEnd::Finished && rep_.RoundsPlayed() != rep_.Start.Settings.Rounds)
      Bad("a finished match without all its rounds");
  }

 private:
  TReplay& rep_;
  std::array<bool, kAnswerKinds> have_{};
  std::array<std::uint64_t, kAnswerKinds> last_call_{};
};

void ReadMapError(TReader& r, TReplay& rep) {
  rep.HasMapError = true;
  rep.MapErrorRound = r.Count("rounds", kMaxRounds);
  rep.MapError = r.Text("a map message", kMaxTextBytes);
  // An empty message has to be refused because TStepHost::PlaceMap takes an empty error to mean
  // that the replay diverged.
  if (rep.MapError.empty()) Bad("a map message is empty");
}

// Format 2: the start, the steps, the later rounds' maps, the map error, the round ends.
void DecodeFormat2(TReader& r, TReplay& rep) {
  TReplayChecks checks(rep);
  rep.Start = ReadStart(r);
  // The smallest step is 5 bytes: its skip, and the counts of answers, resizes, board changes and
  // label changes.
  const std::uint64_t steps = r.Items("steps", kMaxEvents, 5);
  TStep step;
  std::uint64_t next_point = 0;
  for (std::uint64_t i = 0; i < steps; ++i) {
    // A point is stored as the number of points passed over since the last stored step. Steps at
    // points 0, 3 and 4 have skips 0, 2 and 0.
    const std::uint64_t skip = r.Varint();
    if (skip > kMaxCall - next_point) Bad("a message point out of range");
    // One step object serves the whole loop, so its lists and captions keep their storage from
    // step to step.
    ReadStep(r, step);
    checks.Step(next_point + skip, step);
    next_point += skip + 1;
  }
  const std::uint64_t maps = r.Items("maps", kMaxRounds, 2);
  for (std::uint64_t i = 0; i < maps; ++i) {
    TMapChange m;
    m.Round = r.Count("rounds", kMaxRounds);
    // The map of round 0 belongs to the start, so a change for round 0 is refused. Rising rounds
    // let TReplaySteps::Map search from the back and stop at the first one that fits.
    if (m.Round == 0 || (!rep.MapChanges.empty() && m.Round <= rep.MapChanges.back().Round))
      Bad("maps out of order");
    m.Bytes = r.Text("a map", kMaxMapBytes);
    rep.MapChanges.push_back(std::move(m));
  }
  if (r.Flag("the map error flag")) ReadMapError(r, rep);
  const std::uint64_t rounds = r.Items("round ends", kMaxRounds, 23);
  for (std::uint64_t i = 0; i < rounds; ++i) checks.RoundEnd(ReadRoundEnd(r));
  checks.End(r.Byte());
}

// Format 1 keyed its events by three numberings: a message point's changes by the point, an
// answer by its call among the calls of the same question, a map and a round end by the round.
// It kept no step an answer fell in, only that it came after the message point written before
// it; so an answer goes to the step after that point, and waits there for its call.
void DecodeFormat1(TReader& r, TReplay& rep) {
  TReplayChecks checks(rep);
  ReadStartFields(r, rep.Start);
  // The point after the last message point read. It is the base for the next skip and also the
  // point at which waiting answers are stored.
  std::uint64_t next_point = 0;
  // Calls and values are both relative to the previous answer of the same kind, so each kind has
  // its own counters, starting from 0.
  std::array<std::uint64_t, kAnswerKinds> next_answer{};
  std::array<std::int64_t, kAnswerKinds> last_answer{};
  std::uint64_t last_map_round = 0, events = 0;
  bool any_map = false;
  std::string first_map;
  // The map in force so far: the latest change, or the first map if there is none. The reference
  // points into rep.MapChanges, so it must not be held across a push_back.
  auto current_map = [&]() -> const std::string& {
    return rep.MapChanges.empty() ? first_map : rep.MapChanges.back().Bytes;
  };
  // answers collects what was answered since the last message point; point takes the changes of
  // the event being read.
  TStep answers, point;
  auto flush_answers = [&] {
    if (!answers.Answers.empty()) checks.Step(next_point, answers);
    answers.Clear();
  };
  while (true) {
    const std::uint8_t kind = r.Byte();
    if (kind == 0) break;
    // After a map error the one byte accepted here is the 0 that ends the events, since the loop
    // has already left on it.
    if (rep.HasMapError) Bad("events follow a map that could not be used");
    if (++events > kMaxEvents) Bad("too many events");
    switch (kind) {
      case 1: {  // message point
        const std::uint64_t skip = r.Varint();
        if (skip > kMaxCall - next_point) Bad("a message point out of range");
        const std::uint64_t index = next_point + skip;
        ReadChanges(r, point);
        if (point.Resizes.empty() && point.Board.empty() && point.Labels.empty())
          Bad("a message point without changes");
        // Answers waiting for this very point must share its step, as a second step at the same
        // point would be refused. With next_point 5, a skip of 0 gives one step at 5 with answers
        // and changes; a skip of 2 gives an answers step at 5 and the changes at 7.
        if (index == next_point) {
          point.Answers.swap(answers.Answers);
          answers.Clear();
        } else {
          flush_answers();
        }
        checks.Step(index, point);
        // ReadChanges does not touch the answers, so without this the ones just stored would turn
        // up again in the next point's step.
        point.Clear();
        next_point = index + 1;
        break;
      }
      case 2: {  // answer
        const TAnswerKind answer = ReadAnswerKind(r);
        const std::size_t k = std::size_t(answer);
        const std::uint64_t skip = r.Varint();
        if (skip > kMaxCall - next_answer[k]) Bad("an answer out of range");
        const std::uint64_t call = next_answer[k] + skip;
        next_answer[k] = call + 1;
        // The value is stored as a difference from the last answer of its kind: 100 followed by
        // 101 is written as 100 and then 1.
        const std::int64_t delta = r.Signed();
        const std::int64_t lo = AnswerLimit(answer, false), hi = AnswerLimit(answer, true);
        // Both limits lie within 33 bits, so once delta is bounded the sum cannot overflow.
        if (delta < lo - hi || delta > hi - lo) Bad("an answer out of range");
        last_answer[k] = CheckAnswer(answer, last_answer[k] + delta);
        answers.Answers.push_back(TAnswer{answer, last_answer[k], call});
        break;
      }
      case 3: {  // custom map
        const std::uint64_t round = r.Count("rounds", kMaxRounds);
        if (any_map && round <= last_map_round) Bad("map events out of order");
        const std::uint8_t mode = r.Byte();
        // Mode 0 brings the map's bytes. Mode 1 brings none and leaves the map as it is, so it
        // needs an earlier map event.
        if (mode == 0) {
          std::string bytes = r.Text("a map", kMaxMapBytes);
          // Round 0 fills the start's map. A later map that equals the one in force adds no
          // change, which gives the same list that TRecordingHost::PlaceMap builds. If the first
          // map event comes after round 0, it is stored without comparing.
          if (round == 0)
            first_map = std::move(bytes);
          else if (!any_map || current_map() != bytes)
            rep.MapChanges.push_back(TMapChange{round, std::move(bytes)});
        } else if (mode != 1 || !any_map) {
          Bad("a map event is not valid");
        }
        last_map_round = round;
        any_map = true;
        break;
      }
      case 4:  // map error
        ReadMapError(r, rep);
        break;
      case 5: {  // round end
        const std::uint64_t round = r.Varint();
        // Round ends carry their index from 0 and must come without gaps, so the next index equals
        // the number already read.
        if (round != std::uint64_t(rep.RoundsPlayed())) Bad("round ends out of order");
        checks.RoundEnd(ReadRoundEnd(r));
        break;
      }
      default:
        Bad("an unknown event (" + std::to_string(kind) + ")");
    }
  }
  // Answers given after the last message point still need a step; they get the point that would
  // have come next.
  flush_answers();
  rep.Start.Map = std::move(first_map);
  checks.End(r.Byte());
}

TReplay Decode(std::string_view bytes) {
  if (bytes.empty()) Bad("it is empty");
  if (bytes.size() > kMaxReplayBytes) Bad("it is too large");
  if (bytes.size() < kMagic.size() || bytes.substr(0, kMagic.size()) != kMagic)
    Bad("it is not a Vortelle replay");
  TReader r(bytes.substr(kMagic.size()));
  const std::uint64_t version = r.Varint();
  TReplay rep;
  if (version == 1)
    DecodeFormat1(r, rep);
  else if (version == std::uint64_t(kFormatVersion))
    DecodeFormat2(r, rep);
  else
    Bad("format version " + std::to_string(version) + " is not supported (this program reads 1 and " +
        std::to_string(kFormatVersion) + ")");
  // The checksum is the last thing read. AtEnd then proves that those 4 bytes close the input,
  // which the substr below takes for granted. Since the sum is compared last, damage that breaks
  // the structure is reported by its own reason first.
  const std::uint32_t stored = std::uint32_t(r.Fixed(4));
  if (!r.AtEnd()) Bad("there are bytes after its end");
  if (stored != Crc32(bytes.substr(0, bytes.size() - 4)))
    Bad("the checksum does not match (the file is damaged)");
  return rep;
}

// Entry i is the CRC remainder of the single byte i, found by shifting it out bit by bit with the
// reflected polynomial. For i = 128, seven plain shifts leave 1, and the eighth step gives
// 0xEDB88320.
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

// The map goes last so that the fields before it can be read by ReadStartFields, which format 1
// shares.
void WriteStart(TWriter& w, const TMatchStart& s) {
  w.Bytes(s.Version);
  w.Signed(s.StartTime);
  WriteSettings(w, s.Settings);
  w.Bytes(s.LabelFont);
  WriteSize(w, s.Client);
  for (int f = 0; f < kBoardFieldCount; ++f) w.Byte(BoardValue(s.Board, TBoardField(f)));
  for (const TPlayLabels::State& l : s.Labels) WriteLabel(w, l);
  w.Bytes(s.Map);
}

TMatchStart ReadStart(TReader& r) {
  TMatchStart s;
  ReadStartFields(r, s);
  s.Map = r.Text("a map", kMaxMapBytes);
  return s;
}

// The step's point is not part of these bytes; EncodeReplay writes it in front as a skip. Calls
// and values are absolute here, unlike the differences of format 1.
void WriteStep(TWriter& w, const TStep& s) {
  w.Varint(s.Answers.size());
  for (const TAnswer& a : s.Answers) {
    w.Byte(std::uint8_t(a.Kind));
    w.Varint(a.Call);
    w.Signed(a.Value);
  }
  WriteChanges(w, s);
}

// Checks each answer by itself. Whether calls rise from one step to the next is left to
// TReplayChecks::Step, which sees the whole replay.
void ReadStep(TReader& r, TStep& s) {
  const std::uint64_t n = r.Items("answers", kMaxEvents, 3);
  s.Answers.clear();
  for (std::uint64_t i = 0; i < n; ++i) {
    TAnswer a;
    a.Kind = ReadAnswerKind(r);
    a.Call = r.Varint();
    if (a.Call > kMaxCall) Bad("an answer out of range");
    a.Value = CheckAnswer(a.Kind, r.Signed());
    s.Answers.push_back(a);
  }
  ReadChanges(r, s);
}

// The standard CRC-32 with inverted start and end values: empty input gives 0, and the text
// 123456789 gives 0xCBF43926.
std::uint32_t Crc32(std::string_view bytes) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (char ch : bytes) c = kCrcTable[(c ^ std::uint8_t(ch)) & 0xFFu] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::string EncodeReplay(const TReplay& rep) {
  TWriter w;
  w.Out().append(kMagic);
  w.Varint(kFormatVersion);
  WriteStart(w, rep.Start);
  w.Varint(rep.Steps.size());
  TStep step;
  std::uint64_t next_point = 0;
  for (std::size_t i = 0; i < rep.Steps.size(); ++i) {
    const std::uint64_t point = rep.Steps[i].Point;
    // Needs points in strictly rising order, because the unsigned difference would wrap otherwise.
    // DecodeFormat2 undoes it by adding the skip to its own next_point.
    w.Varint(point - next_point);
    next_point = point + 1;
    rep.GetStep(i, step);
    WriteStep(w, step);
  }
  w.Varint(rep.MapChanges.size());
  for (const TMapChange& m : rep.MapChanges) {
    w.Varint(m.Round);
    w.Bytes(m.Bytes);
  }
  w.Byte(rep.HasMapError ? 1 : 0);
  if (rep.HasMapError) {
    w.Varint(rep.MapErrorRound);
    w.Bytes(rep.MapError);
  }
  w.Varint(rep.Rounds.size());
  for (const TRoundEnd& end : rep.Rounds) WriteRoundEnd(w, end);
  w.Byte(std::uint8_t(rep.End));
  // Covers all bytes so far, the magic included, so nothing may be written after it.
  w.Fixed(Crc32(w.Out()), 4);
  // Out() is a call and not a local variable, so without the move the return would copy the whole
  // buffer.
  return std::move(w.Out());
}

// Replay is set once Decode has returned, so a half-read replay never reaches the caller. Error
// holds the bare reason; ReadReplayFile adds the prefix.
TDecodeResult DecodeReplay(std::string_view bytes) {
  TDecodeResult result;
  try {
    result.Replay = Decode(bytes);
  } catch (const TBadBytes& e) {
    result.Error = e.what();
  } catch (const std::bad_alloc&) {
    result.Error = "it is too large";
  }
  return result;
}

std::string NotValidMessage(const std::string& why) {
  return "Replay file is not valid: " + why;
}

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
    // Tested before appending, so no more than kMaxReplayBytes are ever gathered, whatever the
    // file's size.
    if (bytes.size() + n > kMaxReplayBytes) {
      too_large = true;
      break;
    }
    bytes.append(buf.data(), n);
  }
  // fread returns 0 both at the end of the file and on an error. ferror tells them apart and has
  // to be asked before the stream is closed.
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

// The bytes go to a neighbouring .part file that is renamed to the final name once it is written
// and closed, so an existing file under path is untouched until then.
std::string WriteReplayFile(const std::string& path, const TReplay& replay) {
  const std::string bytes = EncodeReplay(replay);
  const std::string part = path + ".part";
  std::FILE* f = std::fopen(part.c_str(), "wb");
  if (f == nullptr) return std::strerror(errno);
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Kept because fclose may overwrite errno. A failed fclose counts as a failed write too, since
  // buffered bytes may reach the disk only then.
  const int write_errno = errno;
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) {
    std::remove(part.c_str());
    return std::strerror(written ? errno : write_errno);
  }
  if (std::rename(part.c_str(), path.c_str()) != 0) {
    const int e = errno;
    std::remove(part.c_str());
    return std::strerror(e);
  }
  return {};
}

std::string CheckPlayable(const TReplay& replay) {
  if (replay.Start.Version != ProgramVersion() && !KeepsExpertOf(replay.Start.Version))
    return "it was recorded by Vortelle " + replay.Start.Version + " and this is Vortelle " +
           ProgramVersion();
  return {};
}

// Encodes the replay in memory and reads it back, so the reader's limits need no second list for
// writing. It costs a full encode and decode, and no file is touched.
std::string CheckKeepable(const TReplay& replay) {
  return DecodeReplay(EncodeReplay(replay)).Error;
}

}  // namespace vortelle::record
