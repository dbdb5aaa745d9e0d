/*
 * Reads a text file into lines and picks out the round lines, keeping their order.
 */
#include "support/trace_lines.h"

#include <fstream>

namespace vortelle::testing {

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> RoundLines(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  // Position 0 pins the match to the line's start; "rounds: 4" fails at the "s".
  for (const std::string& l : lines)
    if (l.rfind("round ", 0) == 0) out.push_back(l);
  return out;
}

}  // namespace vortelle::testing
