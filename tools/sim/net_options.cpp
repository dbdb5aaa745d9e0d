/*
 * Turns the command line of a network match into options for one machine, or into an error text. A
 * first scan decides whether the arguments concern a network match at all; a second pass takes out
 * the network flags and sets the others aside in order. What is set aside then goes to the
 * ordinary match parser for a host, or through a much shorter list for a joiner. Options are
 * filled in only once every check has passed.
 */
#include "sim/net_options.h"

#include <charconv>

namespace vortelle::sim {

// Rider n sets bit n - 1, so "1,3" gives 1 | 4 = 5. Zero can stand for a bad list because a good
// one sets at least one bit; empty text also gives 0.
std::uint8_t ParseRiderList(const std::string& text) {
  std::uint8_t mask = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c < '1' || c > '4') return 0;
    const std::uint8_t bit = std::uint8_t(1u << (c - '1'));
    // A rider named twice, as in "2,2", spoils the whole list.
    if (mask & bit) return 0;
    mask = std::uint8_t(mask | bit);
    ++i;
    if (i == text.size()) break;
    // A comma must have something after it, so "1," is refused here.
    if (text[i] != ',' || i + 1 == text.size()) return 0;
    ++i;
  }
  return mask;
}

const char* NetUsage() {
  return "vortelle-sim --host PORT --remote R[,R...] [--lockstep] [match options] [--trace] [--record FILE]; "
         "vortelle-sim --join ADDRESS:PORT [--take R[,R...]] [--autopilot SEED] [--watch] "
         "[--trace] [--record FILE]; either side: [--net-impair loss=P,delay=MS,jitter=MS,dup=P]";
}

TNetParseResult ParseNetSimArgs(const std::vector<std::string>& args, std::uint32_t now_seconds) {
  TNetParseResult result;
  for (const std::string& a : args)
    if (a == "--host" || a == "--join") result.Network = true;
  // The caller then hands the same arguments to the ordinary parser.
  if (!result.Network) return result;

  TNetSimOptions o;
  // Options stay empty on this path, which is how the caller tells a failure.
  auto fail = [&](std::string message) {
    result.Error = std::move(message);
    return result;
  };
  bool host = false, join = false, remote = false, take = false;
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    if (flag == "--watch") {
      o.Watch = true;
      continue;
    }
    if (flag == "--lockstep") {
      o.Lockstep = true;
      continue;
    }
    // Flags that take a value. The last branch of the chain below has no test of its own, so a
    // flag added here without a branch would be read as an impairment.
    const bool ours = flag == "--host" || flag == "--join" || flag == "--remote" ||
                      flag == "--take" || flag == "--autopilot" || flag == "--net-impair";
    if (!ours) {
      // A match option's value lands here too, on its own turn, so the pair stays in order.
      rest.push_back(flag);
      continue;
    }
    if (i + 1 == args.size()) return fail(flag + " needs a value");
    const std::string& v = args[++i];
    auto bad = [&](const char* expected) {
      return fail("bad value '" + v + "' for " + flag + " (" + expected + ")");
    };
    if (flag == "--host") {
      int port = 0;
      const auto r = std::from_chars(v.data(), v.data() + v.size(), port);
      if (v.empty() || r.ec != std::errc{} || r.ptr != v.data() + v.size() || port < 1 || port > 65535)
        return bad("a port, 1 to 65535");
      o.Port = std::uint16_t(port);
      host = true;
    } else if (flag == "--join") {
      // The last colon splits, so an address may hold colons itself: "::1:4000" gives "::1" and
      // 4000.
      const std::size_t colon = v.rfind(':');
      int port = 0;
      if (colon == std::string::npos || colon == 0) return bad("ADDRESS:PORT");
      const std::string p = v.substr(colon + 1);
      const auto r = std::from_chars(p.data(), p.data() + p.size(), port);
      if (p.empty() || r.ec != std::errc{} || r.ptr != p.data() + p.size() || port < 1 || port > 65535)
        return bad("ADDRESS:PORT");
      o.Address = v.substr(0, colon);
      o.Port = std::uint16_t(port);
      join = true;
    } else if (flag == "--remote") {
      o.Remote = ParseRiderList(v);
      if (o.Remote == 0) return bad("riders 1 to 4, separated by commas");
      remote = true;
    } else if (flag == "--take") {
      o.Take = ParseRiderList(v);
      if (o.Take == 0) return bad("riders 1 to 4, separated by commas");
      take = true;
    } else if (flag == "--autopilot") {
      // An unsigned target makes from_chars refuse a minus sign and report numbers beyond 32 bits.
      const auto r = std::from_chars(v.data(), v.data() + v.size(), o.AutopilotSeed);
      if (v.empty() || r.ec != std::errc{} || r.ptr != v.data() + v.size())
        return bad("0 to 4294967295");
      o.Autopilot = true;
    } else {
      std::string why;
      const std::optional<net::TImpairment> im = net::ParseImpairment(v, why);
      if (!im) return fail("bad value '" + v + "' for --net-impair: " + why);
      o.Impairment = *im;
    }
  }
  // Equal here means both or neither.
  if (host == join) return fail("give either --host or --join");
  if (host) {
    if (!remote) return fail("--host needs --remote");
    if (take || o.Autopilot || o.Watch) return fail("--take, --autopilot and --watch are for --join");
    const TParseResult sim = ParseSimArgs(rest, now_seconds);
    if (!sim.Options) return fail(sim.Help ? "--help takes no other options" : sim.Error);
    if (!sim.Options->ReplayFile.empty()) return fail("--replay is not for a network match");
    o.Sim = *sim.Options;
    // r counts from 0: with two players, "--remote 1,3" passes r = 0, then fails at r = 2,
    // reported as rider 3.
    for (int r = 0; r < 4; ++r) {
      if (((o.Remote >> r) & 1) == 0) continue;
      if (r >= o.Sim.Settings.Players || !o.Sim.Settings.IsHuman(r))
        return fail("remote rider " + std::to_string(r + 1) +
                    " must take part and be human in --riders");
    }
    o.Host = true;
  } else {
    if (remote) return fail("--remote is for --host");
    if (o.Lockstep) return fail("--lockstep is for --host: a joiner plays as the host says");
    if (take && o.Watch) return fail("--watch takes no riders");
    if (o.Autopilot && o.Watch) return fail("--watch steers nothing");
    // Only trace and record can change from the defaults.
    o.Sim = DefaultSimOptions();
    for (std::size_t i = 0; i < rest.size(); ++i) {
      const std::string& a = rest[i];
      if (a == "--trace") {
        o.Sim.Trace = true;
      } else if (a == "--record") {
        if (i + 1 == rest.size() || rest[i + 1].empty()) return fail("--record needs a file to write");
        o.Sim.RecordFile = rest[++i];
      } else {
        return fail("a joiner takes its match from the host: unexpected " + a);
      }
    }
  }
  result.Options = std::move(o);
  return result;
}

}  // namespace vortelle::sim
