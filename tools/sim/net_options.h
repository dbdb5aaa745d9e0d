#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/impair.h"
#include "sim/sim_options.h"

namespace vortelle::sim {

// vortelle-sim as one machine of a network match:
//   --host PORT --remote R[,R...] [--lockstep] [match options] [--trace] [--record FILE]
//   --join ADDRESS:PORT [--take R[,R...]] [--autopilot SEED] [--watch] [--trace]
//   either side: [--net-impair loss=P,delay=MS,jitter=MS,dup=P]
struct TNetSimOptions {
  bool Host = false;          // else a joiner
  TSimOptions Sim;            // the host's match, trace and record; a joiner's trace
  std::uint16_t Port = 0;
  std::uint8_t Remote = 0;    // host: riders steered from other machines, bit r = rider r + 1
  std::string Address;        // joiner: the host's address
  std::uint8_t Take = 0;      // joiner: riders asked for
  bool Autopilot = false;
  std::uint32_t AutopilotSeed = 0;
  bool Watch = false;
  // Host: every machine plays each point only from the host's step, after an input delay for
  // everyone; else rollback (own keys at once, the match goes back where the others differ).
  bool Lockstep = false;
  net::TImpairment Impairment;
};

struct TNetParseResult {
  bool Network = false;  // the arguments ask for a network match at all
  std::optional<TNetSimOptions> Options;
  std::string Error;
};

TNetParseResult ParseNetSimArgs(const std::vector<std::string>& args, std::uint32_t now_seconds);

// "1,3" -> riders mask; 0 when the list is bad.
std::uint8_t ParseRiderList(const std::string& text);

const char* NetUsage();

}  // namespace vortelle::sim
