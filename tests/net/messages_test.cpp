// The network messages: what is written is read back the same, and whatever else arrives is
// refused with a reason, never trusted.
#include <gtest/gtest.h>

#include <functional>

#include "net/impair.h"
#include "net/messages.h"

namespace vortelle::net {
namespace {

// A welcome that Decode accepts, with negative numbers, unset choices and text in several fields.
// It has to stay valid: WelcomeWith spoils one field at a time, and a second bad field could be
// reported instead of the intended one.
TWelcome SomeWelcome() {
  TWelcome w;
  w.Version = "1.2.3";
  w.Riders = 0x6;
  w.Delay = 3;
  w.Settings.Players = 4;
  w.Settings.Rounds = 7;
  w.Settings.MapChoice = kCustomMapChoice;
  w.Settings.CustomMapFile = "maps/ring.bmp";
  w.Settings.KindText = {"Human", "Computer", "Human", "Human"};
  w.Settings.DifficultyIndex = {2, 1, 0, -1};
  w.StartTime = -5;
  w.Client = {1016, 700};
  w.Board.DirectPLbl[2] = 'h';
  w.Board.AliveLbl = {true, true, false, true};
  w.Labels[3].Caption = "Score: 12";
  w.Labels[3].Left = -4;
  w.Labels[3].Visible = true;
  w.LabelFont = "Liberation Sans 19px";
  // The explicit length 4 keeps the zero byte; built from the literal alone, the string would end
  // after "BM". The map is 304 bytes in all.
  w.Map = std::string("BM\0\x01", 4) + std::string(300, 'x');
  return w;
}

TBundle SomeBundle() {
  TBundle b;
  // Above 2147483647, so a point that passed through a signed 32-bit number on its way would not
  // come back equal.
  b.Point = 4000000000u;
  b.TakeOver = 0x9;
  b.Answers = {{record::TAnswerKind::CalendarSeconds, 1700000000, 0}, {record::TAnswerKind::PlayVisible, 1, 7},
               {record::TAnswerKind::PlayWidth, -3, 300}};
  // 8192 is the longest side allowed; the welcome cases below show 8193 refused.
  b.Resizes = {{640, 480}, {8192, 1}};
  b.Board = {{record::TBoardField::Direct3, 't'}, {record::TBoardField::Pause, 'p'}};
  record::TLabelChange l;
  l.Label = TPlayLabel::RoundLbl;
  l.State.Caption = "3";
  l.State.Color = 0x00FFFF;
  b.Labels = {l};
  return b;
}

// Compares field by field, so a field added to the welcome is covered by the round trip only once
// it is named here too.
bool SameWelcome(const TWelcome& a, const TWelcome& b) {
  const TMatchSettings &x = a.Settings, &y = b.Settings;
  bool same = a.Version == b.Version && a.Riders == b.Riders && a.Delay == b.Delay && a.Rollback == b.Rollback &&
              a.StartTime == b.StartTime && a.Client == b.Client &&
              a.LabelFont == b.LabelFont && a.Map == b.Map && x.Players == y.Players && x.Rounds == y.Rounds &&
              x.MapChoice == y.MapChoice && x.CustomMapFile == y.CustomMapFile &&
              x.KindText == y.KindText && x.DifficultyIndex == y.DifficultyIndex &&
              a.Board.DirectPLbl == b.Board.DirectPLbl && a.Board.AliveLbl == b.Board.AliveLbl;
  for (int i = 0; i < kPlayLabelCount; ++i) {
    const auto &p = a.Labels[std::size_t(i)], &q = b.Labels[std::size_t(i)];
    same = same && p.Caption == q.Caption && p.Left == q.Left && p.Visible == q.Visible;
  }
  return same;
}

// Equal indexes are settled first, so each std::get on b below finds the type it asks for and
// cannot throw.
bool Same(const TMessage& a, const TMessage& b) {
  if (a.index() != b.index()) return false;
  if (const auto* w = std::get_if<TWelcome>(&a)) return SameWelcome(*w, std::get<TWelcome>(b));
  if (const auto* x = std::get_if<TBundle>(&a)) {
    const TBundle& y = std::get<TBundle>(b);
    return x->Point == y.Point && x->Last == y.Last && x->TakeOver == y.TakeOver &&
           x->Answers == y.Answers && x->Resizes == y.Resizes && x->Board == y.Board &&
           x->Labels == y.Labels;
  }
  if (const auto* h = std::get_if<THello>(&a)) return *h == std::get<THello>(b);
  if (const auto* i = std::get_if<TInput>(&a)) return *i == std::get<TInput>(b);
  if (const auto* h = std::get_if<THash>(&a)) return *h == std::get<THash>(b);
  if (const auto* r = std::get_if<TRefuse>(&a)) return *r == std::get<TRefuse>(b);
  if (const auto* s = std::get_if<TStop>(&a)) return *s == std::get<TStop>(b);
  // A beat carries nothing to compare, so its index is enough. A new message type with fields
  // needs its own branch above, or any two of that type would pass as equal.
  return true;
}

// The messages that both the round trip and the damage test run through. Full ones stand beside
// nearly empty ones, such as a default bundle and an input message without inputs, because empty
// lists and texts take their own path. A new message type should add a sample here.
std::vector<TMessage> Samples() {
  return {THello{"1.2.3", 0x5, false},
          THello{"", 0, true},
          SomeWelcome(),
          [] {
            // A rollback game's own delay may be none.
            TWelcome w = SomeWelcome();
            // Needed for the zero delay: without rollback the same welcome is refused as "input
            // delay out of range".
            w.Rollback = true;
            w.Delay = 0;
            return w;
          }(),
          TRefuse{"Cannot join: the match has begun"},
          SomeBundle(),
          TBundle{},
          TInput{7, 9, {{8, {record::TBoardField::Bullet2, '1'}}, {9, {record::TBoardField::Direct2, '4'}}}},
          TInput{1, 1, {}},
          THash{THashKind::Running, 240, 0xFEDCBA9876543210ull},
          TStop{"Out of step with the host in round 2, tick 31"},
          TBeat{}};
}

TEST(NetMessages, WhatIsWrittenReadsBackTheSame) {
  for (const TMessage& m : Samples()) {
    const std::string bytes = Encode(m);
    const TDecoded d = Decode(bytes);
    // ASSERT rather than EXPECT, because the next line dereferences the message.
    ASSERT_TRUE(d.Message) << "kind " << m.index() << ": " << d.Error;
    EXPECT_TRUE(Same(*d.Message, m)) << "kind " << m.index();
  }
}

TEST(NetMessages, EveryCutShortMessageIsRefusedAndNoByteChangeCrashes) {
  for (const TMessage& m : Samples()) {
    const std::string bytes = Encode(m);
    // Cuts at each length from 0 to one byte short of the whole, so a decoder must notice the end
    // inside every field, and not just between fields.
    for (std::size_t n = 0; n < bytes.size(); ++n)
      EXPECT_FALSE(Decode(bytes.substr(0, n)).Message) << "kind " << m.index() << " cut at " << n;
    // A decoder has to use up the whole datagram: bytes left over after a complete message also
    // make it invalid.
    EXPECT_FALSE(Decode(bytes + '\0').Message) << "kind " << m.index() << " with a byte more";
    // The bound of 400 keeps the work small for long messages; their later bytes are left alone.
    for (std::size_t i = 0; i < bytes.size() && i < 400; ++i) {
      std::string damaged = bytes;
      // XOR with a value other than zero changes the byte whatever it was. 0xA5 also flips the top
      // bit, which in a number says whether another byte follows, so lengths and counts go wrong
      // too.
      damaged[i] = char(damaged[i] ^ 0xA5);
      const TDecoded d = Decode(damaged);
      // Damage may still leave a valid message, for example another letter in a text, so refusal
      // is not required. What must hold is that exactly one of message and reason is there.
      EXPECT_NE(d.Message.has_value(), !d.Error.empty());
    }
  }
}

// The four bytes in front of a message's body. The cases below append a body written by hand,
// because Encode starts from a typed message and some of these bodies fit none.
std::string Header(TMsgKind kind) {
  return std::string{'V', 'N', char(kProtocolVersion), char(kind)};
}
// A number as the messages write it: 7 bits a byte, low bits first.
std::string V(std::uint64_t v) {
  // For 513 the first byte is 0x81 (the low seven bits, 1, with the top bit set as more follows)
  // and the second is 4, since 513 >> 7 is 4. Values below 128 skip the loop and take one byte.
  std::string s;
  for (; v >= 0x80; v >>= 7) s.push_back(char(v | 0x80));
  s.push_back(char(v));
  return s;
}

// A welcome as a host that is wrong, or not Vortelle, might send it.
std::string WelcomeWith(const std::function<void(TWelcome&)>& change) {
  TWelcome w = SomeWelcome();
  change(w);
  return Encode(w);
}

// Each case breaks one rule and names the exact reason expected. In the input outside its range,
// V(5) and V(6) give the range, V(1) one input and V(9) its place, past 6. In the number longer
// than it needs, the bytes 0x80 0x00 spell a zero that V writes as one byte.
TEST(NetMessages, StrangeInputIsRefusedWithItsReason) {
  const struct {
    const char* what;
    // A std::string and not a char pointer, because many of these datagrams contain zero bytes.
    std::string bytes;
    const char* error;
  } cases[] = {
      {"empty", "", "not one of our messages"},
      {"another program's datagram", "GET / HTTP/1.0\r\n", "not one of our messages"},
      {"another protocol version", std::string{'V', 'N', char(kProtocolVersion + 1), 8}, "another protocol version"},
      {"no such kind", std::string{'V', 'N', char(kProtocolVersion), 0}, "no such message"},
      {"no such kind above", std::string{'V', 'N', char(kProtocolVersion), 9}, "no such message"},
      {"too large", Header(TMsgKind::Beat) + std::string(kMaxMessageBytes, '\0'), "too large"},
      {"a text longer than allowed", Header(TMsgKind::Refuse) + V(kMaxText + 1) + std::string(kMaxText + 1, 'a'),
       "a reason is too long (513 bytes)"},
      {"a text longer than the datagram", Header(TMsgKind::Stop) + V(100) + "abc", "it ends too early (cut short?)"},
      {"a number longer than it needs", Header(TMsgKind::Hash) + '\1' + std::string("\x80\x00", 2) + std::string(8, '\0'),
       "a number is not in its shortest form"},
      // Four billion answers promised in a few bytes: refused before anything is allocated.
      {"a count beyond its bound", Header(TMsgKind::Bundle) + V(1) + '\0' + '\0' + V(0xFFFFFFFFFull),
       "too many answers (68719476735)"},
      {"a count beyond the bytes", Header(TMsgKind::Bundle) + V(1) + '\0' + '\0' + V(kMaxAnswers),
       "it ends too early (cut short?)"},
      {"a flag that is not one", Header(TMsgKind::Hello) + V(0) + '\0' + '\2', "the spectator flag is neither 0 nor 1"},
      {"a rider that does not exist", Header(TMsgKind::Hello) + V(0) + '\x10' + '\0', "no such rider"},
      {"inputs that end before they begin", Header(TMsgKind::Input) + V(5) + V(4) + V(0),
       "inputs end before they begin"},
      {"an input outside its range", Header(TMsgKind::Input) + V(5) + V(6) + V(1) + V(9) + '\0' + 'j',
       "an input outside its range"},
      {"a board field that does not exist", Header(TMsgKind::Input) + V(5) + V(6) + V(1) + V(6) + '\x0e' + 'j',
       "no such board field"},
      {"a hash of no kind", Header(TMsgKind::Hash) + '\3' + V(0) + std::string(8, '\0'), "no such hash"},
      // A match no joiner could play: every setting of the welcome is checked like the rest.
      {"a welcome for five players", WelcomeWith([](TWelcome& w) { w.Settings.Players = 5; }),
       "players out of range (5)"},
      {"a welcome for no player", WelcomeWith([](TWelcome& w) { w.Settings.Players = 0; }),
       "players out of range (0)"},
      {"a welcome of no round", WelcomeWith([](TWelcome& w) { w.Settings.Rounds = 0; }),
       "rounds out of range (0)"},
      {"a welcome at speed 0", WelcomeWith([](TWelcome& w) { w.Settings.Speed = 0; }),
       "speed out of range (0)"},
      {"a welcome at speed 1000", WelcomeWith([](TWelcome& w) { w.Settings.Speed = 1000; }),
       "speed out of range (1000)"},
      {"a welcome with a third bullets choice", WelcomeWith([](TWelcome& w) { w.Settings.BulletsIndex = 2; }),
       "bullets choice out of range (2)"},
      {"a welcome with a map choice below the custom one",
       WelcomeWith([](TWelcome& w) { w.Settings.MapChoice = kCustomMapChoice - 1; }), "map choice out of range (-3)"},
      {"a welcome with a difficulty past the list",
       WelcomeWith([](TWelcome& w) { w.Settings.DifficultyIndex[3] = 16; }), "a difficulty choice out of range (16)"},
      {"a welcome for a fifth rider", WelcomeWith([](TWelcome& w) { w.Riders = 0x10; }), "no such rider"},
      {"a welcome without input delay", WelcomeWith([](TWelcome& w) { w.Delay = 0; }),
       "input delay out of range"},
      {"a welcome with a delay past its bound", WelcomeWith([](TWelcome& w) { w.Delay = 61; }),
       "input delay out of range"},
      {"a rollback welcome with a delay past its bound", WelcomeWith([](TWelcome& w) {
         // Rollback has the tighter bound: SomeWelcome is accepted with the same delay of 3 when
         // this flag is off.
         w.Rollback = true;
         w.Delay = 3;
       }),
       "input delay out of range"},
      {"a welcome to an arena too wide", WelcomeWith([](TWelcome& w) { w.Client.Width = record::kMaxClientSide + 1; }),
       "too many pixels across (8193)"},
      {"a welcome to an arena too tall", WelcomeWith([](TWelcome& w) { w.Client.Height = record::kMaxClientSide + 1; }),
       "too many pixels down (8193)"},
  };
  // EXPECT keeps the loop going, so one wrong reason does not hide the cases after it.
  for (const auto& c : cases) {
    const TDecoded d = Decode(c.bytes);
    EXPECT_FALSE(d.Message) << c.what;
    EXPECT_EQ(d.Error, c.error) << c.what;
  }
}

// A Welcome is bounded by its message size: the map it carries may be a little smaller.
TEST(NetMessages, AWelcomeMayCarryAMapUpToItsBoundAndNoFurther) {
  TWelcome w = SomeWelcome();
  // This bound leaves room for the header and the other fields of SomeWelcome within the size of a
  // whole welcome.
  w.Map.assign(kMaxWelcomeMapBytes, 'm');
  const TDecoded fits = Decode(Encode(w));
  ASSERT_TRUE(fits.Message) << fits.Error;
  EXPECT_EQ(std::get<TWelcome>(*fits.Message).Map.size(), kMaxWelcomeMapBytes);
  // The map alone now fills the whole welcome's allowance, so the header and the remaining fields
  // push it over.
  w.Map.assign(kMaxWelcomeBytes, 'm');
  EXPECT_EQ(Decode(Encode(w)).Error, "too large");
}

TEST(NetMessages, VersionsMustBeEqualAndTheMessageNamesBoth) {
  // An empty text means the versions agree. The first argument is this program's own version, so
  // swapping the two would name them the wrong way round.
  EXPECT_EQ(VersionMismatch("1.0", "1.0"), "");
  EXPECT_EQ(VersionMismatch("1.0", "1.1"), "a different version of Vortelle (this one is 1.0, the other 1.1)");
}

TEST(NetImpairment, TheOptionTextIsReadOrRefused) {
  std::string error;
  const auto all = ParseImpairment("loss=0.1,delay=30,jitter=10,dup=0.05", error);
  ASSERT_TRUE(all) << error;
  EXPECT_DOUBLE_EQ(all->Loss, 0.1);
  EXPECT_EQ(all->DelayMs, 30);
  EXPECT_EQ(all->JitterMs, 10);
  EXPECT_DOUBLE_EQ(all->Dup, 0.05);
  // A rate of exactly 1 is allowed, and an option that is left out stays at zero.
  const auto some = ParseImpairment("dup=1", error);
  ASSERT_TRUE(some);
  EXPECT_DOUBLE_EQ(some->Dup, 1.0);
  EXPECT_EQ(some->DelayMs, 0);
  // Covers rates outside 0 to 1, negative or unreadable numbers, a jitter past its bound, an
  // unknown name, a name without a value, a trailing comma and a wrong separator. Empty text is
  // refused as well, not read as no impairment.
  for (const char* bad : {"", "loss", "loss=1.5", "loss=-0.1", "delay=-1", "delay=x", "jitter=20000",
                          "speed=3", "loss=0.1,", "loss=0.1;delay=3"})
    EXPECT_FALSE(ParseImpairment(bad, error)) << bad;
}

TEST(NetImpairment, RatesComeOutNearWhatWasAskedAndTheSameSeedRepeats) {
  const TImpairment im{0.1, 0.05, 30, 10};
  // Two generators with one seed are advanced side by side, so each decision from one must equal
  // that from the other.
  TNetRandom a(42), b(42);
  int dropped = 0, duplicated = 0;
  for (int i = 0; i < 20000; ++i) {
    const TImpairDecision d = Decide(im, a);
    const TImpairDecision e = Decide(im, b);
    ASSERT_EQ(d.Drop, e.Drop);
    ASSERT_EQ(d.DelayMs, e.DelayMs);
    dropped += d.Drop;
    duplicated += d.Duplicate;
    // The delay runs from the base of 30 to 30 plus the jitter of 10; it is checked only for
    // datagrams that are sent.
    if (!d.Drop) {
      EXPECT_GE(d.DelayMs, 30);
      EXPECT_LE(d.DelayMs, 40);
    }
  }
  // About 2000 of 20000 should be dropped, and 1800 to 2200 pass. The seed is fixed, so the count
  // does not vary between runs.
  EXPECT_NEAR(dropped / 20000.0, 0.1, 0.01);
  // Measured against 18000, the datagrams expected to survive (20000 times 0.9): about 900
  // duplicates, with 720 to 1080 passing.
  EXPECT_NEAR(duplicated / 18000.0, 0.05, 0.01);
}

}  // namespace
}  // namespace vortelle::net
