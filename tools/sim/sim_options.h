#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/settings.h"

namespace vortelle::sim {

// What one run of vortelle-sim plays, as given on its command line.
struct TSimOptions {
  TMatchSettings Settings;  // players, rounds, riders, difficulties, bullets, map, speed, ratio
  int Width = 1016;         // the play window's client area
  int Height = 700;
  std::uint32_t Seed = 0;  // calendar second at which the virtual clock starts
  bool SeedGiven = false;  // false: Seed is the time the run started
  bool Trace = false;
  std::string RecordFile;  // --record: write the match's replay here
  std::string ReplayFile;  // --replay: play this replay instead of a new match
  bool Check = false;  // check the engine's invariants at every tick's end
};

// The settings the simulator plays when given no arguments (the seed aside).
TSimOptions DefaultSimOptions();

struct TParseResult {
  std::optional<TSimOptions> Options;  // empty when the arguments were bad
  std::string Error;                   // what was wrong, one line, without the usage
  bool Help = false;                   // --help: print HelpText() and stop
  bool Version = false;                // --version: print the version and stop
};

// args excludes the program name. now_seconds is the seed used when --seed is absent.
TParseResult ParseSimArgs(const std::vector<std::string>& args, std::uint32_t now_seconds);

// The synopsis, without a trailing newline.
const char* Usage();

// --help's answer: the synopsis and what each option does, ending in a newline.
const char* HelpText();

}  // namespace vortelle::sim
