#pragma once
// What a vortelle-sim process printed, as the tests read it back.
#include <string>
#include <vector>

namespace vortelle::testing {

// The lines of a text file; none when it cannot be read.
std::vector<std::string> ReadLines(const std::string& path);
// The "round ..." lines among them: what every machine and every replay of a match must agree on.
std::vector<std::string> RoundLines(const std::vector<std::string>& lines);

}  // namespace vortelle::testing
