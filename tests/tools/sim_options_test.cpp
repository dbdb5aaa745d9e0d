/*
 * Checks how ParseSimArgs turns a list of command line words into match settings and run options,
 * or into an error, without playing a match. Lists that should be accepted go through Parse, which
 * reports a refusal as a test failure and hands back the options; lists that should be refused
 * call ParseSimArgs directly, so that the error itself can be looked at. The current second is
 * passed in as a plain number, which makes the default seed predictable. The tests share no state
 * and can run in any order.
 */
#include <gtest/gtest.h>

#include "sim/sim_options.h"

namespace vortelle::sim {
namespace {

// A refusal is recorded with the parser's own reason, then default-constructed options are
// returned instead of reading an empty optional, so the calling test runs on and may report
// further mismatches that follow from the first.
TSimOptions Parse(const std::vector<std::string>& args, std::uint32_t now = 1234) {
  const TParseResult r = ParseSimArgs(args, now);
  EXPECT_TRUE(r.Options.has_value()) << r.Error;
  return r.Options.value_or(TSimOptions{});
}

TEST(SimOptions, DefaultsPlayFourHardComputersOnTheBlankMap) {
  // 777 differs from the helper's default of 1234, so the seed checked below can only match if it
  // came from the time passed in.
  const TSimOptions o = Parse({}, 777);
  const TMatchSettings& s = o.Settings;
  EXPECT_EQ(s.Players, 4);
  EXPECT_EQ(s.Rounds, 10);
  EXPECT_EQ(s.Speed, 60);
  EXPECT_EQ(s.SpeedRatio, 500);
  EXPECT_FALSE(s.BulletsOn());
  EXPECT_EQ(s.BulletsIndex, 0);
  EXPECT_EQ(s.MapChoice, 0);
  EXPECT_EQ(s.PremadeMap, "Blank");
  for (int r = 0; r < 4; ++r) {
    EXPECT_FALSE(s.IsHuman(r));
    EXPECT_EQ(s.DifficultyText[std::size_t(r)], "Hard");
    EXPECT_EQ(s.SteerLevel(r), 2);
  }
  EXPECT_EQ(o.Width, 1016);
  EXPECT_EQ(o.Height, 700);
  EXPECT_EQ(o.Seed, 777u);
  EXPECT_FALSE(o.SeedGiven);
  EXPECT_FALSE(o.Trace);
  EXPECT_FALSE(o.Check);
}

TEST(SimOptions, DifficultyForAllOrPerRider) {
  // One word sets all four riders; a list needs exactly four entries, in rider order.
  const TSimOptions all = Parse({"--difficulty", "select"});
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(all.Settings.DifficultyText[std::size_t(r)], "Select");
    // Steering gets -1, outside the 0 to 3 of the named difficulties, so code that uses it as an
    // index must handle this case first.
    EXPECT_EQ(all.Settings.SteerLevel(r), -1);
    EXPECT_EQ(all.Settings.FireLevel(r), 2);  // "Select" fires like Hard
  }
  const TSimOptions each = Parse({"--difficulty", "easy,medium,hard,select"});
  EXPECT_EQ(each.Settings.DifficultyText,
            (std::array<std::string, 4>{"Easy", "Medium", "Hard", "Select"}));
  EXPECT_EQ(each.Settings.DifficultyIndex, (std::array<int, 4>{0, 1, 2, -1}));
  // Expert is the box's fourth entry, alone or in the list.
  const TSimOptions expert = Parse({"--difficulty", "expert"});
  EXPECT_EQ(expert.Settings.DifficultyText,
            (std::array<std::string, 4>{"Expert", "Expert", "Expert", "Expert"}));
  EXPECT_EQ(expert.Settings.DifficultyIndex, (std::array<int, 4>{3, 3, 3, 3}));
  const TSimOptions mixed = Parse({"--difficulty", "hard,expert,easy,expert"});
  EXPECT_EQ(mixed.Settings.DifficultyText,
            (std::array<std::string, 4>{"Hard", "Expert", "Easy", "Expert"}));
  EXPECT_EQ(mixed.Settings.DifficultyIndex, (std::array<int, 4>{2, 3, 0, 3}));
}

TEST(SimOptions, RidersBulletsMapsAndNumbers) {
  // Values sit away from the defaults, several at their upper limit: 999 for speed, 999999 for
  // rounds and 4294967295 (2^32 - 1) for the seed. The four rider letters are kept even though
  // only one player takes part.
  const TSimOptions o = Parse(
      {"--riders",  "chhc",    "--bullets", "med",           "--map",   "easteregg", "--size",
       "640x480",   "--speed", "999",       "--speed-ratio", "-5",      "--seed",    "4294967295",
       "--players", "1",       "--rounds",  "999999",        "--trace", "--check"});
  const TMatchSettings& s = o.Settings;
  EXPECT_EQ(s.KindText, (std::array<std::string, 4>{"Computer", "Human", "Human", "Computer"}));
  EXPECT_TRUE(s.IsHuman(1));
  EXPECT_FALSE(s.IsHuman(3));
  EXPECT_EQ(s.BulletsIndex, 1);
  EXPECT_EQ(s.StrengthText, "Med");
  EXPECT_EQ(s.MapChoice, 3);
  EXPECT_EQ(s.PremadeMap, "Easteregg");
  EXPECT_EQ(o.Width, 640);
  EXPECT_EQ(o.Height, 480);
  EXPECT_EQ(s.Speed, 999);
  EXPECT_EQ(s.SpeedRatio, -5);
  EXPECT_EQ(o.Seed, 4294967295u);
  EXPECT_TRUE(o.SeedGiven);
  EXPECT_EQ(s.Players, 1);
  EXPECT_EQ(s.Rounds, 999999);
  EXPECT_TRUE(o.Trace);
  EXPECT_TRUE(o.Check);

  const std::vector<std::pair<std::string, std::string>> strengths{
      {"weak", "Weak"}, {"med", "Med"}, {"strong", "Strong"}};
  for (const auto& [arg, text] : strengths) {
    const TSimOptions b = Parse({"--bullets", arg});
    EXPECT_TRUE(b.Settings.BulletsOn()) << arg;
    EXPECT_EQ(b.Settings.StrengthText, text);
  }
}

TEST(SimOptions, MapNamesAreThePremadeItemsAnythingElseIsAFile) {
  const std::vector<std::tuple<std::string, int, std::string>> premade{
      {"blank", 0, "Blank"},
      {"border", 1, "Border"},
      {"talvori", 2, "Talvori"},
      {"easteregg", 3, "Easteregg"},
      {"logo", 4, "Logo"}};
  for (const auto& [arg, choice, text] : premade) {
    const TSimOptions o = Parse({"--map", arg});
    EXPECT_EQ(o.Settings.MapChoice, choice) << arg;
    EXPECT_EQ(o.Settings.PremadeMap, text) << arg;
  }
  // The exported pictures are files named "Border" and so on: a capital makes it a file.
  for (const std::string path : {"Border", "maps/arena.bmp", "/tmp/x"}) {
    // The later --map wins: "border" first sets choice 1, which the path must then replace.
    const TSimOptions o = Parse({"--map", "border", "--map", path});
    EXPECT_EQ(o.Settings.MapChoice, kCustomMapChoice) << path;
    EXPECT_EQ(o.Settings.CustomMapFile, path);
  }
}

TEST(SimOptions, BadArgumentsAreRefusedWithAReason) {
  // Many entries sit just past an accepted value: 1000000 rounds against 999999, seed 4294967296
  // against 4294967295. Others are numbers with stray characters, such as "2x" or " 5", which a
  // lenient number reader would take. --trace takes no value, so "extra" is left over as a stray
  // word.
  const std::vector<std::vector<std::string>> bad{
      {"--players", "0"},
      {"--players", "5"},
      {"--players", "2x"},
      {"--players"},
      {"--rounds", "0"},
      {"--rounds", "1000000"},
      {"--riders", "ccc"},
      {"--riders", "ccxc"},
      {"--riders", "CCCC"},
      {"--difficulty", "extreme"},
      {"--difficulty", "Expert"},
      {"--difficulty", "hard,easy"},
      {"--difficulty", "hard,easy,easy,easy,easy"},
      {"--difficulty", "hard,,easy,easy"},
      {"--bullets", "on"},
      {"--map", ""},
      {"--size", "640"},
      {"--size", "0x480"},
      {"--size", "640x"},
      {"--size", "9000x480"},
      {"--speed", "0"},
      {"--speed", "1000"},
      {"--speed-ratio", "99999999999"},
      {"--seed", "-1"},
      {"--seed", "4294967296"},
      {"--seed", " 5"},
      {"--fast"},
      {"--trace", "extra"},
      {"-players", "2"},
  };
  for (const auto& args : bad) {
    const TParseResult r = ParseSimArgs(args, 1);
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    EXPECT_FALSE(r.Options.has_value()) << joined;
    EXPECT_FALSE(r.Error.empty()) << joined;
    // The program's usage error must fit on one line of stderr, so the reason may not contain a
    // line break.
    EXPECT_EQ(r.Error.find('\n'), std::string::npos) << joined;
  }
}

}  // namespace
}  // namespace vortelle::sim
