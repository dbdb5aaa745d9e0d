/*
 * Turns the command line into the options of one run, or into a one-line error. Parsing starts
 * from the defaults and overwrites them flag by flag, so a repeated option takes its last value.
 * Small parsers each check one kind of value and answer false when it doesn't fit; the main loop
 * adds the flag and the expected form to the message. Some of them write into the settings before
 * they fail, which does no harm because a failed parse never hands its options out.
 */
#include "sim/sim_options.h"

#include <charconv>
#include <limits>
#include <string_view>

namespace vortelle::sim {

namespace {

constexpr int kMaxSide = 8192;  // keeps the three arena buffers well under a gigabyte

// Text and Index describe the same choice and are copied into the settings together, so an entry
// must keep the two in step.
struct TDifficulty {
  std::string_view Arg;
  const char* Text;  // the difficulty box's text
  int Index;         // its item index; -1 while "Select" shows
};
constexpr std::array<TDifficulty, 5> kDifficulties{{
    {"easy", "Easy", 0},
    {"medium", "Medium", 1},
    {"hard", "Hard", 2},
    {"expert", "Expert", 3},
    {"select", "Select", -1},
}};

// ComboBox1's items, in their order: the index is the map choice.
constexpr std::array<std::pair<std::string_view, const char*>, 5> kPremadeMaps{{
    {"blank", "Blank"},
    {"border", "Border"},
    {"talvori", "Talvori"},
    {"easteregg", "Easteregg"},
    {"logo", "Logo"},
}};

// Takes the whole string or fails. from_chars stops at the first character it can't use, so "12x"
// converts to 12 but leaves the end pointer on the x and is refused. Leading blanks and a plus
// sign are refused too, and a number too big for T comes back as an error code. On "12x" out has
// already been written, so callers must not use it after false.
template <typename T>
bool ParseNumber(std::string_view s, T& out) {
  if (s.empty()) return false;
  const auto res = std::from_chars(s.data(), s.data() + s.size(), out);
  return res.ec == std::errc{} && res.ptr == s.data() + s.size();
}

bool ParseInt(std::string_view s, int lo, int hi, int& out) {
  // Parsing into a local keeps out unchanged unless the number is also within lo and hi, both
  // inclusive.
  int v = 0;
  if (!ParseNumber(s, v) || v < lo || v > hi) return false;
  out = v;
  return true;
}

// Accepts one word for all four riders or exactly four words in rider order. "hard" sets every
// rider to Hard with index 2, while "easy,hard" ends with n at 2 and is refused. The settings are
// touched only once the whole list has passed.
bool ParseDifficulty(std::string_view s, TMatchSettings& settings) {
  std::array<const TDifficulty*, 4> chosen{};
  std::size_t n = 0;
  while (true) {
    const std::size_t comma = s.find(',');
    const std::string_view word = s.substr(0, comma);
    const TDifficulty* found = nullptr;
    for (const TDifficulty& d : kDifficulties)
      if (d.Arg == word) found = &d;
    // The count is tested before the store below, so a fifth word fails here instead of writing
    // past the array. An empty word, as after the comma in "easy,", matches no entry and fails as
    // well.
    if (found == nullptr || n == chosen.size()) return false;
    chosen[n++] = found;
    if (comma == std::string_view::npos) break;
    s.remove_prefix(comma + 1);
  }
  if (n != 1 && n != 4) return false;
  for (std::size_t r = 0; r < 4; ++r) {
    const TDifficulty& d = *chosen[n == 1 ? 0 : r];
    settings.DifficultyText[r] = d.Text;
    settings.DifficultyIndex[r] = d.Index;
  }
  return true;
}

// Letter r sets rider r, so "hccc" makes the first rider Human and the rest Computer. Capitals are
// refused.
bool ParseRiders(std::string_view s, TMatchSettings& settings) {
  if (s.size() != 4) return false;
  for (std::size_t r = 0; r < 4; ++r) {
    if (s[r] == 'c')
      settings.KindText[r] = "Computer";
    else if (s[r] == 'h')
      settings.KindText[r] = "Human";
    else
      return false;
  }
  return true;
}

// "off" changes only the index and leaves StrengthText as it was; the other words switch bullets
// on and set the strength with them.
bool ParseBullets(std::string_view s, TMatchSettings& settings) {
  if (s == "off") {
    settings.BulletsIndex = 0;
    return true;
  }
  const char* strength = s == "weak"     ? "Weak"
                         : s == "med"    ? "Med"
                         : s == "strong" ? "Strong"
                                         : nullptr;
  if (strength == nullptr) return false;
  settings.BulletsIndex = 1;
  settings.StrengthText = strength;
  return true;
}

// Never fails: whatever isn't a known name is taken as a path, and the file isn't opened here.
// Names match in lower case only, so "border" gives choice 1 and "Border" a custom file. Choosing
// a premade map clears the file name, so that an earlier --map with a path leaves nothing behind.
void ParseMap(std::string_view s, TMatchSettings& settings) {
  for (std::size_t i = 0; i < kPremadeMaps.size(); ++i) {
    if (kPremadeMaps[i].first != s) continue;
    settings.MapChoice = int(i);
    settings.PremadeMap = kPremadeMaps[i].second;
    settings.CustomMapFile.clear();
    return;
  }
  // Anything else names a bitmap file; an exported picture may well be called "Border".
  settings.MapChoice = kCustomMapChoice;
  settings.CustomMapFile = std::string(s);
}

// Splits at the first x: "1016x700" gives 1016 and 700. In "800x600x2" the second part is "600x2",
// which ParseInt refuses. The width may already be stored when the height fails.
bool ParseSize(std::string_view s, int& w, int& h) {
  const std::size_t x = s.find('x');
  if (x == std::string_view::npos) return false;
  return ParseInt(s.substr(0, x), 1, kMaxSide, w) && ParseInt(s.substr(x + 1), 1, kMaxSide, h);
}

}  // namespace

TSimOptions DefaultSimOptions() {
  TSimOptions o;
  TMatchSettings& s = o.Settings;
  s.Players = 4;
  s.Rounds = 10;
  s.Speed = 60;
  s.SpeedRatio = 500;
  s.BulletsIndex = 0;
  s.MapChoice = 0;
  s.PremadeMap = "Blank";
  s.KindText.fill("Computer");
  s.DifficultyText.fill("Hard");
  s.DifficultyIndex.fill(2);
  return o;
}

// The option names and limits here and in HelpText are plain text, so a change to the parser or
// the defaults has to be repeated in both.
const char* Usage() {
  return "usage: vortelle-sim [--help] [--version] [--players N] [--rounds N] [--riders KINDS] "
         "[--difficulty D | D,D,D,D] [--bullets off|weak|med|strong] "
         "[--map blank|border|talvori|easteregg|logo|PATH] [--size WxH] [--speed N] "
         "[--speed-ratio N] [--seed S] [--trace] [--check] [--record FILE]; "
         "vortelle-sim --replay FILE [--trace]";
}

const char* HelpText() {
  return "usage: vortelle-sim [options]\n"
         "Plays whole matches of Vortelle without a window, at full speed on a virtual clock,\n"
         "and prints a summary (rounds, ticks, wins, no_winner, seconds, ticks_per_second).\n"
         "\n"
         "  --players N           riders in the match, 1 to 4 (default 4)\n"
         "  --rounds N            rounds to play, 1 to 999999 (default 10)\n"
         "  --riders KINDS        four letters, c (computer) or h (human without keys),\n"
         "                        one a rider (default cccc)\n"
         "  --difficulty D        easy, medium, hard, expert or select, for every computer\n"
         "                        rider, or four of them separated by commas (default hard)\n"
         "  --bullets B           off, weak, med or strong (default off)\n"
         "  --map M               blank, border, talvori, easteregg, logo, or a bitmap file\n"
         "                        (default blank)\n"
         "  --size WxH            the play window's client area, each 1 to 8192\n"
         "                        (default 1016x700)\n"
         "  --speed N             the Speed setting, 1 to 999 (default 60)\n"
         "  --speed-ratio N       the Speed Ratio setting, an integer (default 500)\n"
         "  --seed S              the calendar second the virtual clock starts at,\n"
         "                        0 to 4294967295 (default: now, printed on stderr)\n"
         "  --trace               one line a round: ticks, winner, scores, arena hash\n"
         "  --check               check the engine's invariants at every tick's end; a broken\n"
         "                        one ends the run with status 1\n"
         "  --record FILE         write the match's replay to FILE\n"
         "  --replay FILE         play a replay instead of a new match (with --trace only);\n"
         "                        status 1 when it diverges from its recording\n"
         "  -h, --help            print this help and exit\n"
         "  --version             print the version and exit\n"
         "\n"
         "Exit status: 0 when the match was played, 1 when it could not be (a map file that\n"
         "cannot be loaded), 2 for bad arguments.\n";
}

// Reads from left to right and stops at the first error, help or version request, so a bad value
// before --help is reported as an error. Options is filled only at the very end; every earlier
// return leaves it empty.
TParseResult ParseSimArgs(const std::vector<std::string>& args, std::uint32_t now_seconds) {
  TParseResult result;
  TSimOptions o = DefaultSimOptions();
  o.Seed = now_seconds;
  auto fail = [&](std::string message) {
    result.Error = std::move(message);
    return result;
  };

  bool match_options = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    if (flag == "--help" || flag == "-h") {
      result.Help = true;
      return result;
    }
    if (flag == "--version") {
      result.Version = true;
      return result;
    }
    if (flag == "--trace") {
      o.Trace = true;
      continue;
    }
    if (flag == "--check") {
      o.Check = true;
      continue;
    }
    if (flag.rfind("--", 0) != 0) return fail("unexpected argument '" + flag + "'");
    if (i + 1 == args.size()) return fail(flag + " needs a value");
    // Takes the next argument whatever it looks like, even one starting with dashes, and moves i
    // past it. The view stays valid because args outlives the loop.
    const std::string_view v = args[++i];
    auto bad = [&](const char* expected) {
      return fail("bad value '" + std::string(v) + "' for " + flag + " (" + expected + ")");
    };
    TMatchSettings& s = o.Settings;
    if (flag == "--replay") {
      if (v.empty()) return bad("a replay file");
      o.ReplayFile = std::string(v);
      continue;
    }
    if (flag == "--record") {
      if (v.empty()) return bad("a file to write");
      o.RecordFile = std::string(v);
      continue;
    }
    // Records that a match option was named, even if its value equals the default. The clash with
    // --replay is tested after the loop, so the two are refused in either order.
    match_options = true;

    if (flag == "--players") {
      if (!ParseInt(v, 1, 4, s.Players)) return bad("1 to 4");
    } else if (flag == "--rounds") {
      if (!ParseInt(v, 1, 999999, s.Rounds)) return bad("1 to 999999");
    } else if (flag == "--riders") {
      if (!ParseRiders(v, s)) return bad("four letters c or h");
    } else if (flag == "--difficulty") {
      if (!ParseDifficulty(v, s)) return bad("easy, medium, hard, expert or select, once or four times");
    } else if (flag == "--bullets") {
      if (!ParseBullets(v, s)) return bad("off, weak, med or strong");
    } else if (flag == "--map") {
      if (v.empty()) return bad("a map name or a file");
      ParseMap(v, s);
    } else if (flag == "--size") {
      if (!ParseSize(v, o.Width, o.Height)) return bad("WxH, each 1 to 8192");
    } else if (flag == "--speed") {
      if (!ParseInt(v, 1, 999, s.Speed)) return bad("1 to 999");
    } else if (flag == "--speed-ratio") {
      if (!ParseInt(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                    s.SpeedRatio))
        return bad("an integer");
    } else if (flag == "--seed") {
      // The range comes from the 32-bit unsigned type itself: 4294967296 overflows and a minus
      // sign isn't accepted.
      if (!ParseNumber(v, o.Seed)) return bad("0 to 4294967295");
      o.SeedGiven = true;
    } else {
      return fail("unknown option " + flag);
    }
  }
  // A replay brings its own match.
  if (!o.ReplayFile.empty() && (match_options || !o.RecordFile.empty()))
    return fail("--replay takes no match options and no --record");
  result.Options = std::move(o);
  return result;
}

}  // namespace vortelle::sim
