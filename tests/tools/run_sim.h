#pragma once
// Runs the vortelle-sim program itself, as a user or a script would, and reads what it printed.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/trace_lines.h"

namespace vortelle::test {

struct RunResult {
  int status = -1;
  std::vector<std::string> out;  // stdout lines
  std::vector<std::string> err;  // stderr lines
};

using testing::ReadLines;

inline RunResult RunSim(const std::string& args) {
  // ctest runs the tests side by side: each process keeps its own files.
  const std::string base = ::testing::TempDir() + "/sim_" + std::to_string(getpid());
  const std::string out = base + "_out.txt", err = base + "_err.txt";
  const std::string cmd =
      std::string("'") + VORTELLE_SIM_BINARY + "' " + args + " >'" + out + "' 2>'" + err + "'";
  const int raw = std::system(cmd.c_str());
  RunResult r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = ReadLines(out);
  r.err = ReadLines(err);
  std::remove(out.c_str());
  std::remove(err.c_str());
  return r;
}

}  // namespace vortelle::test
