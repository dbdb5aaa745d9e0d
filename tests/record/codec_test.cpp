// The replay file format: what is written reads back the same, and what is not valid says why.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>

#include "record/codec.h"

namespace vortelle::record {
namespace {

TStep Step(std::vector<TAnswer> answers, std::vector<TSize> resizes = {},
          std::vector<TBoardChange> board = {}, std::vector<TLabelChange> labels = {}) {
  TStep s;
  s.Answers = std::move(answers);
  s.Resizes = std::move(resizes);
  s.Board = std::move(board);
  s.Labels = std::move(labels);
  return s;
}

// A small replay with every kind of record.
TReplay Sample() {
  TReplay r;
  r.Start.Version = ProgramVersion();
  r.Start.StartTime = 1700000000;
  r.Start.Settings.Players = 3;
  r.Start.Settings.Rounds = 2;
  r.Start.Settings.MapChoice = kCustomMapChoice;
  r.Start.Settings.CustomMapFile = "/home/a/maps/ring.bmp";
  r.Start.LabelFont = "Liberation Sans 19px";
  r.Start.Client = TSize{640, 480};
  r.Start.Board.PauseLbl = 'p';
  r.Start.Labels[3].Caption = "12";
  r.Start.Labels[3].Left = -4;
  r.Start.Map = "BM-ring";
  r.AddStep(0, Step({{TAnswerKind::PlayVisible, 1, 0}, {TAnswerKind::CalendarSeconds, 1700000001, 0}}));
  r.AddStep(3, Step({}, {TSize{600, 400}, TSize{700, 500}},
                    {TBoardChange{TBoardField::Direct1, 'l'}, TBoardChange{TBoardField::Alive2, 1}},
                    {TLabelChange{TPlayLabel::Label2, {"Player 2:", 99, 0, 0xFFFFFF, true}}}));
  // Clocks may go back.
  r.AddStep(41, Step({{TAnswerKind::CalendarSeconds, 1700000000, 40}, {TAnswerKind::PlayWidth, -7, 2}}));
  r.Rounds.push_back(TRoundEnd{120, 2, {0.0f, 10.5f, 3.0f, 0.0f}, 0x0123456789abcdefull, 9});
  r.MapChanges.push_back(TMapChange{1, "BM-other"});
  r.AddStep(50, Step({}, {}, {TBoardChange{TBoardField::Quit, 'q'}}));
  r.End = TMatchEnd::Stopped;
  return r;
}

TEST(ReplayFormat, WhatIsWrittenReadsBackTheSame) {
  const std::string bytes = EncodeReplay(Sample());
  const TDecodeResult d = DecodeReplay(bytes);
  ASSERT_TRUE(d.Replay) << d.Error;
  const TReplay& r = *d.Replay;
  EXPECT_EQ(EncodeReplay(r), bytes);
  // Spot checks that the encoding is not merely symmetric but keeps the values.
  EXPECT_EQ(r.Start.Settings.CustomMapFile, "/home/a/maps/ring.bmp");
  EXPECT_EQ(r.Start.Board.PauseLbl, 'p');
  EXPECT_EQ(r.Start.Labels[3].Left, -4);
  EXPECT_EQ(r.Start.Map, "BM-ring");
  ASSERT_EQ(r.Steps.size(), 4u);
  EXPECT_EQ(r.Steps[1].Point, 3u);
  EXPECT_EQ(r.Steps[3].Point, 50u);
  EXPECT_EQ(r.Resizes, (std::vector<TSize>{{600, 400}, {700, 500}}));
  TStep step;
  r.GetStep(2, step);
  EXPECT_EQ(step, Step({{TAnswerKind::CalendarSeconds, 1700000000, 40}, {TAnswerKind::PlayWidth, -7, 2}}));
  r.GetStep(1, step);
  EXPECT_EQ(step.Labels, (std::vector<TLabelChange>{{TPlayLabel::Label2, {"Player 2:", 99, 0, 0xFFFFFF, true}}}));
  EXPECT_EQ(r.Rounds[0].Scores[1], 10.5f);
  EXPECT_EQ(r.Rounds[0].Hash, 0x0123456789abcdefull);
  ASSERT_EQ(r.MapChanges.size(), 1u);
  EXPECT_EQ(r.MapChanges[0].Bytes, "BM-other");
}

// Rewrites a replay's bytes; the checksum is made right again unless the case is about it.
std::string Encoded(const std::function<void(TReplay&)>& change) {
  // The encoder writes values that are out of range without complaint and puts a matching checksum
  // after them, so a refusal comes from the reader's own check of the changed field.
  TReplay r = Sample();
  change(r);
  return EncodeReplay(r);
}
// For bytes changed after encoding. The input must still end in its old four-byte checksum, which
// is cut off, computed anew over the rest and put back.
std::string WithCrc(std::string bytes) {
  bytes.resize(bytes.size() - 4);
  const std::uint32_t c = Crc32(bytes);
  // Low byte first: a checksum of 0x12345678 is appended as 78 56 34 12.
  for (int i = 0; i < 4; ++i) bytes.push_back(char(c >> (8 * i)));
  return bytes;
}

TEST(ReplayFormat, FilesThatAreNotValidSayWhy) {
  const std::string good = EncodeReplay(Sample());
  const std::size_t header = 8;  // the magic
  struct Case {
    const char* name;
    std::string bytes;
    std::string why;
  } cases[] = {
      {"empty", "", "it is empty"},
      {"another file", "GIF89a....", "it is not a Vortelle replay"},
      {"the magic alone", good.substr(0, header), "it ends too early (cut short?)"},
      {"cut in the events", good.substr(0, good.size() / 2), "it ends too early (cut short?)"},
      {"the checksum cut", good.substr(0, good.size() - 1), "it ends too early (cut short?)"},
      {"one bit flipped",
       [&] {
         // The start time's first byte: still a number, another one.
         std::string b = good;
         const std::size_t at = header + 2 + std::strlen(ProgramVersion());
         b[at] = char(b[at] ^ 0x02);
         return b;
       }(),
       "the checksum does not match (the file is damaged)"},
      {"a newer format", WithCrc([&] {
         std::string b = good;
         b[header] = 3;
         return b;
       }()),
       "format version 3 is not supported (this program reads 1 and 2)"},
      {"bytes after the end", good + "x", "there are bytes after its end"},
      {"a number without end",
       good.substr(0, header + 1) + std::string(11, char(0xFF)),
       "a number is too large"},
      {"a number longer than it needs", WithCrc(good.substr(0, header) + std::string("\x82\x00", 2) + good.substr(header + 1)),
       "a number is not in its shortest form"},
      {"five players", Encoded([](TReplay& r) { r.Start.Settings.Players = 5; }),
       "players out of range (5)"},
      {"no rounds", Encoded([](TReplay& r) { r.Start.Settings.Rounds = 0; }), "rounds out of range (0)"},
      {"speed 0", Encoded([](TReplay& r) { r.Start.Settings.Speed = 0; }), "speed out of range (0)"},
      {"difficulty 16", Encoded([](TReplay& r) { r.Start.Settings.DifficultyIndex[2] = 16; }),
       "a difficulty choice out of range (16)"},
      {"a huge program version", Encoded([](TReplay& r) { r.Start.Version.assign(65, '1'); }),
       "the program version is too long (65 bytes)"},
      {"a huge caption", Encoded([](TReplay& r) { r.Start.Labels[0].Caption.assign(5000, 'x'); }),
       "a label caption is too long (5000 bytes)"},
      {"a label colour beyond 24 bits", Encoded([](TReplay& r) { r.Start.Labels[1].Color = 0x1000000; }),
       "a label colour out of range"},
      {"an arena too wide", Encoded([](TReplay& r) { r.Start.Client.Width = 9000; }),
       "too many pixels across (9000)"},
      {"a resize too tall", Encoded([](TReplay& r) { r.Resizes[1].Height = 8193; }),
       "too many pixels down (8193)"},
      {"a bullet half alive", Encoded([](TReplay& r) { r.BoardChanges[1].Value = 2; }),
       "a bullet's life flag is neither 0 nor 1"},
      {"a board field beyond the board",
       Encoded([](TReplay& r) { r.BoardChanges[0].Field = TBoardField(14); }),
       "a board field out of range (14)"},
      {"a step without anything in it", Encoded([](TReplay& r) { r.AddStep(60, TStep{}); }),
       "a step without anything in it"},
      {"a window half visible",
       Encoded([](TReplay& r) { r.AddStep(60, Step({{TAnswerKind::PlayVisible, 2, 5}})); }),
       "an answer out of range"},
      {"a clock before 1970",
       Encoded([](TReplay& r) { r.AddStep(60, Step({{TAnswerKind::CalendarSeconds, -1, 50}})); }),
       "an answer out of range"},
      {"an answer to an unknown question",
       Encoded([](TReplay& r) { r.AddStep(60, Step({{TAnswerKind(3), 0, 50}})); }),
       "an answer kind out of range (3)"},
      {"an answer given twice",
       Encoded([](TReplay& r) { r.AddStep(60, Step({{TAnswerKind::PlayWidth, 5, 2}})); }),
       "answers out of order"},
      {"more rounds than set",
       Encoded([](TReplay& r) {
         r.Rounds.push_back(TRoundEnd{});
         r.Rounds.push_back(TRoundEnd{});
       }),
       "more rounds than the settings allow"},
      {"finished early", Encoded([](TReplay& r) { r.End = TMatchEnd::Finished; }),
       "a finished match without all its rounds"},
      {"a later map for the first round", Encoded([](TReplay& r) { r.MapChanges[0].Round = 0; }),
       "maps out of order"},
      {"an empty map message",
       Encoded([](TReplay& r) { r.HasMapError = true; }),
       "a map message is empty"},
  };
  for (const Case& c : cases) {
    const TDecodeResult d = DecodeReplay(c.bytes);
    EXPECT_FALSE(d.Replay) << c.name;
    EXPECT_EQ(d.Error, c.why) << c.name;
  }
}

TEST(ReplayFormat, AHostileMapLengthIsRefusedBeforeAnyAllocation) {
  // A map event claiming more bytes than the limit, then more than the file holds.
  TReplay r = Sample();
  r.Start.Map = "x";
  const std::string bytes = EncodeReplay(r);
  const std::size_t at = bytes.find(std::string("\x01x", 2));  // length 1, then the byte
  ASSERT_NE(at, std::string::npos);
  for (const auto& [length, why] :
       {std::pair<std::string, std::string>{"\x80\x80\x80\x80\x80\x01", "a map is too long (34359738368 bytes)"},
        {"\x80\x80\x01", "it ends too early (cut short?)"}}) {
    const std::string hostile = bytes.substr(0, at) + length + bytes.substr(at + 1);
    const TDecodeResult d = DecodeReplay(hostile);
    EXPECT_FALSE(d.Replay);
    EXPECT_EQ(d.Error, why);
  }
}

// Numbers are written 7 bits a byte, low bits first; a byte's high bit says another follows.
// The boundaries of one, two and three bytes, and the largest numbers, as a round's message
// points (a plain number) and as the start time (a signed one, zigzag-mapped).
TEST(ReplayFormat, NumbersAtTheirLengthsBoundariesAreWrittenAndReadBack) {
  const auto bytes = [](std::initializer_list<int> b) {
    std::string s;
    for (int c : b) s.push_back(char(c));
    return s;
  };
  const std::string nine_ff(9, char(0xFF));
  // A replay of one round end: its message points are the last thing before the match end and
  // the checksum.
  const auto with_points = [](std::uint64_t points) {
    TReplay r;
    r.Start.Version = ProgramVersion();
    r.Rounds.push_back(TRoundEnd{120, 1, {1.0f, 0.0f, 0.0f, 0.0f}, 7, points});
    return r;
  };
  const struct {
    std::uint64_t value;
    std::string written;
  } plain[] = {
      {0, bytes({0x00})},
      {127, bytes({0x7F})},
      {128, bytes({0x80, 0x01})},
      {16383, bytes({0xFF, 0x7F})},
      {16384, bytes({0x80, 0x80, 0x01})},
      {std::uint64_t(1) << 63, std::string(9, char(0x80)) + '\x01'},
      {std::numeric_limits<std::uint64_t>::max(), nine_ff + '\x01'},
  };
  for (const auto& c : plain) {
    SCOPED_TRACE(c.value);
    const std::string file = EncodeReplay(with_points(c.value));
    ASSERT_GT(file.size(), c.written.size() + 5);
    EXPECT_EQ(file.substr(file.size() - 5 - c.written.size(), c.written.size()), c.written);
    const TDecodeResult d = DecodeReplay(file);
    ASSERT_TRUE(d.Replay) << d.Error;
    ASSERT_EQ(d.Replay->Rounds.size(), 1u);
    EXPECT_EQ(d.Replay->Rounds[0].MessagePoints, c.value);
  }
  // One bit past 64: refused, not wrapped.
  const std::string largest = EncodeReplay(with_points(std::numeric_limits<std::uint64_t>::max()));
  const std::string past = WithCrc(largest.substr(0, largest.size() - 6) + '\x02' + largest.substr(largest.size() - 5));
  EXPECT_EQ(DecodeReplay(past).Error, "a number is too large");

  const struct {
    std::int64_t value;
    std::string written;
  } zigzag[] = {
      {0, bytes({0x00})},
      {-1, bytes({0x01})},
      {-64, bytes({0x7F})},
      {64, bytes({0x80, 0x01})},
      {-8192, bytes({0xFF, 0x7F})},
      {8192, bytes({0x80, 0x80, 0x01})},
      {std::numeric_limits<std::int64_t>::min(), nine_ff + '\x01'},
      {std::numeric_limits<std::int64_t>::max(), '\xFE' + std::string(8, char(0xFF)) + '\x01'},
  };
  for (const auto& c : zigzag) {
    SCOPED_TRACE(c.value);
    TReplay r = with_points(1);
    r.Start.StartTime = c.value;
    const std::string file = EncodeReplay(r);
    // After the magic, the format version and the program version.
    const std::size_t at = 8 + 1 + 1 + std::strlen(ProgramVersion());
    EXPECT_EQ(file.substr(at, c.written.size()), c.written);
    const TDecodeResult d = DecodeReplay(file);
    ASSERT_TRUE(d.Replay) << d.Error;
    EXPECT_EQ(d.Replay->Start.StartTime, c.value);
  }
}

// A step holds up to 255 resizes, and a file no more than the event limit of them: a few
// megabytes must not make the reader keep a billion sizes.
TEST(ReplayFormat, ResizesCountAgainstTheEventLimit) {
  for (const std::size_t resizes : {kMaxEvents, kMaxEvents + 1}) {
    SCOPED_TRACE(resizes);
    TReplay r;
    r.Start.Version = ProgramVersion();
    const std::vector<TSize> full(255, TSize{0, 0});
    std::uint64_t point = 0;
    for (std::size_t left = resizes; left > 0; left -= std::min<std::size_t>(left, 255))
      r.AddStep(point++, Step({}, std::vector<TSize>(full.begin(), full.begin() + std::ptrdiff_t(std::min<std::size_t>(left, 255)))));
    const std::string file = EncodeReplay(r);
    ASSERT_LT(file.size(), std::size_t(10) << 20);
    const TDecodeResult d = DecodeReplay(file);
    if (resizes <= kMaxEvents) {
      ASSERT_TRUE(d.Replay) << d.Error;
      EXPECT_EQ(d.Replay->Resizes.size(), resizes);
    } else {
      EXPECT_FALSE(d.Replay);
      EXPECT_EQ(d.Error, "too many resizes");
    }
  }
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replays saved before steps came in (format 1: events keyed by message point, by the call of
// each question and by round) read into steps and write back as format 2 with nothing lost.
// That they play with the same round lines is the simulator's test (SimReplay).
TEST(ReplayFormat, Format1FilesReadIntoStepsAndWriteAsFormat2) {
  for (const char* name : {"bullets_strong", "custom_map", "window_keys_pause_esc"}) {
    SCOPED_TRACE(name);
    const std::string old = FileBytes(std::string(VORTELLE_FORMAT1_DIR) + "/" + name + ".vreplay");
    ASSERT_GT(old.size(), 9u);
    ASSERT_EQ(old[8], '\x01');
    const TDecodeResult one = DecodeReplay(old);
    ASSERT_TRUE(one.Replay) << one.Error;
    EXPECT_FALSE(one.Replay->Steps.empty());
    const std::string two = EncodeReplay(*one.Replay);
    EXPECT_EQ(two[8], '\x02');
    const TDecodeResult again = DecodeReplay(two);
    ASSERT_TRUE(again.Replay) << again.Error;
    EXPECT_EQ(EncodeReplay(*again.Replay), two);
    EXPECT_EQ(again.Replay->Answers, one.Replay->Answers);
    EXPECT_EQ(again.Replay->Start.Map, one.Replay->Start.Map);
    ASSERT_EQ(again.Replay->Rounds.size(), one.Replay->Rounds.size());
    // Damage still says why.
    EXPECT_EQ(DecodeReplay(old.substr(0, old.size() / 2)).Error, "it ends too early (cut short?)");
  }
  // The custom map's bytes moved from the first round's event into the start.
  const TDecodeResult map = DecodeReplay(FileBytes(std::string(VORTELLE_FORMAT1_DIR) + "/custom_map.vreplay"));
  ASSERT_TRUE(map.Replay);
  EXPECT_EQ(map.Replay->Start.Map.substr(0, 2), "BM");
  EXPECT_TRUE(map.Replay->MapChanges.empty());
}

// The checks only format 1 has, on a file of it with events put after its own: each refusal
// names what is wrong.
TEST(ReplayFormat, Format1EventsThatAreNotValidSayWhy) {
  const std::string old = FileBytes(std::string(VORTELLE_FORMAT1_DIR) + "/custom_map.vreplay");
  ASSERT_GT(old.size(), 20u);
  // The events end with a 0 byte, then the match end and the checksum.
  const std::string events = old.substr(0, old.size() - 6);
  const auto with = [&](const std::string& more) {
    return WithCrc(events + more + std::string("\0\x01", 2) + "crc!");
  };
  ASSERT_TRUE(DecodeReplay(with("")).Replay) << DecodeReplay(with("")).Error;
  const struct {
    const char* name;
    std::string bytes;
    std::string why;
  } cases[] = {
      {"an unknown event", with("\x09"), "an unknown event (9)"},
      {"a message point without changes", with(std::string("\x01\x00\x00\x00\x00", 5)),
       "a message point without changes"},
      {"a window half visible", with(std::string("\x02\x01\x00\x04", 4)), "an answer out of range"},
      {"an answer to no question", with(std::string("\x02\x03\x00\x00", 4)), "an answer kind out of range (3)"},
      {"a map for a round before", with(std::string("\x03\x00\x01", 3)), "map events out of order"},
      {"a map event of no mode", with(std::string("\x03\x63\x02", 3)), "a map event is not valid"},
      {"a round end out of order", with(std::string("\x05\x07", 2)), "round ends out of order"},
      {"events after a map error", with(std::string("\x04\x05\x01x\x02\x00\x00\x00", 8)),
       "events follow a map that could not be used"},
  };
  for (const auto& c : cases) {
    const TDecodeResult d = DecodeReplay(c.bytes);
    EXPECT_FALSE(d.Replay) << c.name;
    EXPECT_EQ(d.Error, c.why) << c.name;
  }
}

TEST(ReplayFormat, FilesGiveTheFullMessage) {
  const std::string path = ::testing::TempDir() + "/codec_test_" + std::to_string(getpid());
  ASSERT_EQ(WriteReplayFile(path + ".vreplay", Sample()), "");
  const TDecodeResult ok = ReadReplayFile(path + ".vreplay");
  ASSERT_TRUE(ok.Replay) << ok.Error;
  EXPECT_EQ(ok.Replay->Start.Settings.Players, 3);

  std::ofstream(path + ".cut", std::ios::binary) << EncodeReplay(Sample()).substr(0, 30);
  EXPECT_EQ(ReadReplayFile(path + ".cut").Error,
            "Replay file is not valid: it ends too early (cut short?)");
  EXPECT_EQ(ReadReplayFile(path + ".none").Error, "Cannot open file " + path + ".none");
  // A folder where the file should go: nothing written, and no half file left.
  EXPECT_NE(WriteReplayFile(path + ".none/x.vreplay", Sample()), "");
  std::remove((path + ".vreplay").c_str());
  std::remove((path + ".cut").c_str());
}

// A replay of this version plays with this program's Expert; one of 1.0 or 1.1, whose Experts
// played otherwise, with theirs; one of a version this program does not know, not at all.
TEST(ReplayFormat, TheRecordingVersionChoosesTheExpertOrRefuses) {
  TReplay r = Sample();
  EXPECT_EQ(CheckPlayable(r), "");
  TDecodeResult own = DecodeReplay(EncodeReplay(r));
  ASSERT_TRUE(own.Replay) << own.Error;
  EXPECT_EQ(own.Replay->Start.Settings.ExpertRelease, "");

  for (const char* release : {"1.0", "1.1"}) {
    SCOPED_TRACE(release);
    r.Start.Version = release;
    TDecodeResult old = DecodeReplay(EncodeReplay(r));
    ASSERT_TRUE(old.Replay) << old.Error;
    EXPECT_EQ(old.Replay->Start.Settings.ExpertRelease, release);
    EXPECT_EQ(CheckPlayable(*old.Replay), "");
  }

  r.Start.Version = "0.9";
  EXPECT_EQ(CheckPlayable(r), std::string("it was recorded by Vortelle 0.9 and this is Vortelle ") +
                                  ProgramVersion());
}

TEST(ReplayFormat, SummaryNamesTheMapAndTheLeader) {
  TReplay r = Sample();
  TReplaySummary s = Summarize(r);
  EXPECT_EQ(s.Map, "ring.bmp");
  EXPECT_EQ(s.Players, 3);
  EXPECT_EQ(s.RoundsPlayed, 1);
  EXPECT_EQ(s.Winner, 2);
  r.Rounds[0].Scores = {4.0f, 4.0f, 1.0f, 9.0f};  // rider 4 does not take part: a tie
  EXPECT_EQ(Summarize(r).Winner, 0);
  r.Start.Settings.MapChoice = 1;
  r.Start.Settings.PremadeMap = "Border";
  EXPECT_EQ(Summarize(r).Map, "Border");
}

}  // namespace
}  // namespace vortelle::record
