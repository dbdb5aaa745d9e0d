// Network matches between vortelle-sim processes on the loopback interface: every machine must
// print the host's round lines, every machine's replay must play them back, and the faults must
// end as the user is told. Every process runs under a deadline and is killed when it passes it.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net/impair.h"
#include "net_enet/enet_transport.h"
#include "support/trace_lines.h"

namespace {

using Clock = std::chrono::steady_clock;
using vortelle::testing::ReadLines;
using vortelle::testing::RoundLines;

// A file that does not exist yet gives an empty string, which lets WaitErr start looking before
// the new process has created its stderr.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The lines every machine must agree on.
std::vector<std::string> MatchLines(const std::vector<std::string>& lines) {
  // Searching backwards from position 0 can match only at the start of the line, so this is a
  // prefix test. The order of the lines is kept, and comparing two results therefore checks the
  // order as well.
  std::vector<std::string> out;
  for (const std::string& l : lines)
    if (l.rfind("round ", 0) == 0 || l.rfind("left: ", 0) == 0) out.push_back(l);
  return out;
}

// A free UDP port on loopback, as the system hands them out.
int FreePort() {
  const int s = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port in the address is still 0, which asks the system to choose one; getsockname then
  // tells which it was.
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  // Closed before returning so that the host can bind the port itself.
  close(s);
  return ntohs(a.sin_port);
}

// One started process and the files its output goes to. The starting status -100 means that nobody
// has waited for it yet; once it is changed, the pid must not be signalled or waited for again.
struct Proc {
  pid_t pid = -1;
  std::string out, err;
  int status = -100;  // exit status; -1 killed by a signal
};

// Owns the processes it starts and their directory. A process is known by the index Start returns,
// which stays valid because entries are not removed.
class Machines {
 public:
  explicit Machines(std::string name) {
    // The test process's own pid is part of the name, so two runs at the same time do not share a
    // directory.
    dir_ = ::testing::TempDir() + "/net_" + name + "_" + std::to_string(getpid());
    // Cleared first, as an old stderr file could satisfy WaitErr at once.
    std::system(("rm -rf '" + dir_ + "' && mkdir -p '" + dir_ + "'").c_str());
  }
  // Also runs when a failed assertion leaves the test early, so processes still running do not
  // outlive it.
  ~Machines() {
    for (Proc& p : procs_)
      if (p.status == -100 && p.pid > 0) {
        // The test for a positive pid matters here: signalling pid -1 would reach every process
        // the user may signal.
        kill(p.pid, SIGKILL);
        waitpid(p.pid, nullptr, 0);
      }
    // After the kills, when none of the processes can write into the directory any more.
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  const std::string& Dir() const { return dir_; }

  int Start(const std::string& args, const std::string& env = "") {
    Proc p;
    const int index = int(procs_.size());
    p.out = dir_ + "/m" + std::to_string(index) + ".out";
    p.err = dir_ + "/m" + std::to_string(index) + ".err";
    // The shell is replaced by env and env by the simulator, so the pid from fork ends up as the
    // simulator itself; a kill hits it directly and its exit status is the one collected. Changing
    // the directory first puts a relative file such as host.vrp beside the output files.
    const std::string cmd = "cd '" + dir_ + "' && exec env VORTELLE_NET_BIND=127.0.0.1 " + env +
                            " '" + VORTELLE_SIM_BINARY + "' " + args + " >'" + p.out + "' 2>'" +
                            p.err + "'";
    p.pid = fork();
    if (p.pid == 0) {
      execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
      // Reached only if the shell could not be started. _exit leaves out the exit handlers and
      // buffered output that the child inherited from the test program.
      _exit(127);
    }
    procs_.push_back(p);
    return index;
  }
  // Waits for every process, up to the deadline; the late ones are killed and fail the test.
  void WaitAll(int seconds) {
    // One deadline for all of them together, not a fresh allowance for each.
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    for (std::size_t i = 0; i < procs_.size(); ++i) Wait(int(i), until);
  }
  // Polls instead of blocking, so that the deadline can be checked. It returns at once for a
  // process that was already collected, which is why WaitAll may follow an earlier Wait or Kill.
  void Wait(int i, Clock::time_point until) {
    Proc& p = procs_[std::size_t(i)];
    while (p.status == -100) {
      int raw = 0;
      const pid_t r = waitpid(p.pid, &raw, WNOHANG);
      if (r == p.pid) {
        p.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        break;
      }
      // Comes after the look at the process, so one that has already ended is collected normally
      // even when the deadline passed while waiting for another.
      if (Clock::now() > until) {
        // Records the failure without leaving the function, so this process is still killed and
        // the rest are still waited for.
        ADD_FAILURE() << "machine " << i << " did not finish in time: " << ReadAll(p.err);
        kill(p.pid, SIGKILL);
        waitpid(p.pid, nullptr, 0);
        p.status = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  // SIGKILL cannot be caught, so the process has no chance to say goodbye and the others must
  // notice its absence themselves. The wait and the new status keep later calls away from the pid.
  void Kill(int i) {
    Proc& p = procs_[std::size_t(i)];
    kill(p.pid, SIGKILL);
    waitpid(p.pid, nullptr, 0);
    p.status = -1;
  }
  // Waits until the machine's stderr holds text (`times` times); false after seconds.
  bool WaitErr(int i, const std::string& text, int seconds, int times = 1) {
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < until) {
      // The whole file is read again each time, so text that was already there counts too.
      const std::string err = ReadAll(procs_[std::size_t(i)].err);
      int found = 0;
      for (std::size_t at = err.find(text); at != std::string::npos; at = err.find(text, at + 1)) ++found;
      if (found >= times) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  int Status(int i) const { return procs_[std::size_t(i)].status; }
  std::vector<std::string> Out(int i) const { return ReadLines(procs_[std::size_t(i)].out); }
  std::string Err(int i) const { return ReadAll(procs_[std::size_t(i)].err); }

  // The replay of the host's record, played back.
  std::vector<std::string> Replay(const std::string& file) {
    // The replaying process is added as one more machine with its own index and files. Call this
    // after the host has ended, when its record is complete.
    const int i = Start("--replay '" + dir_ + "/" + file + "' --trace");
    Wait(i, Clock::now() + std::chrono::seconds(60));
    EXPECT_EQ(Status(i), 0) << Err(i);
    return RoundLines(Out(i));
  }

 private:
  std::string dir_;
  std::vector<Proc> procs_;
};

// Begins with a space because it is appended directly to the other options.
constexpr const char* kImpair = " --net-impair loss=0.1,delay=30,jitter=10,dup=0.05";

struct MatchCase {
  const char* name;
  const char* host;                    // the host's match options, after --host PORT
  std::vector<std::string> joiners;    // each joiner's options, after --join ADDRESS:PORT
  // Adds kImpair to the host and to all joiners, and doubles the deadline from 60 to 120 seconds.
  bool impaired;
};

// Found by GoogleTest through the type's namespace; without it a failing case would be shown as
// raw bytes.
void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.name; }

class NetMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(NetMatch, EveryMachinePrintsTheHostsRoundsAndTheReplayPlaysThem) {
  const MatchCase& c = GetParam();
  Machines m(c.name);
  const int port = FreePort();
  const std::string impair = c.impaired ? kImpair : "";
  const int host = m.Start("--host " + std::to_string(port) + " " + c.host +
                           " --trace --record host.vrp" + impair);
  ASSERT_TRUE(m.WaitErr(host, "waiting for riders", 10)) << m.Err(host);
  // Spectators first, each taken in by the host before the next machine comes: the match cannot
  // begin before the players are in, so a short match cannot be over before a spectator arrives.
  std::vector<int> machine(c.joiners.size());
  int watchers = 0;
  for (const bool watch : {true, false})
    for (std::size_t j = 0; j < c.joiners.size(); ++j) {
      if ((c.joiners[j].find("--watch") != std::string::npos) != watch) continue;
      machine[j] = m.Start("--join 127.0.0.1:" + std::to_string(port) + " " + c.joiners[j] + " --trace --record j" +
                           std::to_string(j) + ".vrp" + impair);
      if (watch) {
        ASSERT_TRUE(m.WaitErr(host, "joined: a spectator", 30, ++watchers)) << m.Err(host);
      }
    }
  m.WaitAll(c.impaired ? 120 : 60);

  ASSERT_EQ(m.Status(host), 0) << m.Err(host);
  const std::vector<std::string> rounds = MatchLines(m.Out(host));
  ASSERT_FALSE(rounds.empty());
  for (const int j : machine) {
    EXPECT_EQ(m.Status(j), 0) << m.Err(j) << "the host said:\n" << m.Err(host);
    EXPECT_EQ(MatchLines(m.Out(j)), rounds) << "machine " << j;
  }
  // Every machine's own replay plays the match back, not only the host's.
  EXPECT_EQ(m.Replay("host.vrp"), RoundLines(m.Out(host)));
  for (std::size_t j = 0; j < machine.size(); ++j)
    EXPECT_EQ(m.Replay("j" + std::to_string(j) + ".vrp"), RoundLines(m.Out(host))) << "joiner " << j;
}

INSTANTIATE_TEST_SUITE_P(
    Loopback, NetMatch,
    ::testing::Values(
        MatchCase{"two", "--remote 2 --players 3 --riders chcc --rounds 2 --size 160x120 --seed 5",
                  {"--autopilot 11"}, false},
        MatchCase{"four",
                  "--remote 2,3,4 --players 4 --riders chhh --rounds 2 --size 160x120 --seed 9 "
                  "--bullets med",
                  {"--take 2 --autopilot 1", "--take 3 --autopilot 2", "--take 4 --autopilot 3",
                   "--watch"},
                  false},
        MatchCase{"custom_map",
                  "--remote 2 --players 3 --riders chcc --rounds 2 --size 160x120 --seed 6 --map "
                  VORTELLE_SOURCE_DIR "/src/maps/pictures/border.bmp",
                  {"--take 2 --autopilot 12"}, false},
        MatchCase{"two_impaired",
                  "--remote 2 --players 3 --riders chcc --rounds 1 --size 160x120 --seed 5",
                  {"--take 2 --autopilot 11"}, true},
        MatchCase{"four_impaired",
                  "--remote 1,3,4 --players 4 --riders hchh --rounds 1 --size 160x120 --seed 3 "
                  "--bullets weak",
                  {"--take 1 --autopilot 4", "--take 3 --autopilot 5", "--take 4 --autopilot 6"}, true},
        // The rows above play rollback, vortelle-sim's default; lockstep stays as it was.
        MatchCase{"four_lockstep",
                  "--lockstep --remote 2,3,4 --players 4 --riders chhh --rounds 2 --size 160x120 "
                  "--seed 9 --bullets med",
                  {"--take 2 --autopilot 1", "--take 3 --autopilot 2", "--take 4 --autopilot 3",
                   "--watch"},
                  false},
        MatchCase{"two_impaired_lockstep",
                  "--lockstep --remote 2 --players 3 --riders chcc --rounds 1 --size 160x120 --seed 5",
                  {"--take 2 --autopilot 11"}, true}),
    [](const ::testing::TestParamInfo<MatchCase>& i) { return std::string(i.param.name); });

TEST(NetFaults, AJoinerKilledMidRoundLeavesItsRiderToTheComputerOnEveryMachine) {
  Machines m("killed_joiner");
  const int port = FreePort();
  // Lockstep: its pace is the machines' round trips, so the match is still on when one dies.
  const int host = m.Start("--host " + std::to_string(port) +
                           " --remote 2,3 --lockstep --players 4 --riders chhc --rounds 2 --size 300x200 "
                           "--seed 12 --trace --record host.vrp");
  ASSERT_TRUE(m.WaitErr(host, "waiting for riders", 10));
  const std::string join = "--join 127.0.0.1:" + std::to_string(port);
  const int victim = m.Start(join + " --take 2 --autopilot 1 --trace");
  const int other = m.Start(join + " --take 3 --autopilot 2 --trace");
  ASSERT_TRUE(m.WaitErr(host, "input delay", 20)) << m.Err(host);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  m.Kill(victim);
  m.WaitAll(60);

  ASSERT_EQ(m.Status(host), 0) << m.Err(host);
  const std::vector<std::string> lines = MatchLines(m.Out(host));
  ASSERT_FALSE(lines.empty());
  const auto left = std::find_if(lines.begin(), lines.end(),
                                 [](const std::string& l) { return l.rfind("left: ", 0) == 0; });
  ASSERT_NE(left, lines.end());
  EXPECT_EQ(left->rfind("left: riders 2 round ", 0), 0u) << *left;
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.rfind("left: ", 0) == 0; }),
            1);
  EXPECT_EQ(RoundLines(m.Out(host)).size(), 2u);
  EXPECT_EQ(m.Status(other), 0) << m.Err(other);
  EXPECT_EQ(MatchLines(m.Out(other)), lines);
  EXPECT_EQ(m.Replay("host.vrp"), RoundLines(m.Out(host)));
}

TEST(NetFaults, TheHostKilledEndsTheMatchOnTheJoinersWithStatusThree) {
  Machines m("killed_host");
  const int port = FreePort();
  // With 50 rounds the match is still far from over when the host is killed.
  const int host = m.Start("--host " + std::to_string(port) +
                           " --remote 2 --players 2 --riders chcc --rounds 50 --size 400x300 --seed 4");
  ASSERT_TRUE(m.WaitErr(host, "waiting for riders", 10));
  // The spectator is in before the match begins, so that it is there when the host goes.
  const int watcher = m.Start("--join 127.0.0.1:" + std::to_string(port) + " --watch --trace");
  ASSERT_TRUE(m.WaitErr(host, "joined: a spectator", 30)) << m.Err(host);
  const int joiner = m.Start("--join 127.0.0.1:" + std::to_string(port) + " --take 2 --trace");
  ASSERT_TRUE(m.WaitErr(host, "input delay", 20));
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  m.Kill(host);
  const auto killed = Clock::now();
  // This limit merely ends a hung process; the stricter 8 seconds are checked below, once both
  // machines have ended.
  m.WaitAll(20);
  for (int j : {joiner, watcher}) {
    // Player and spectator must end alike, with status 3 and the message as a full line on stdout.
    EXPECT_EQ(m.Status(j), 3) << m.Err(j);
    const std::vector<std::string> out = m.Out(j);
    EXPECT_NE(std::find(out.begin(), out.end(), "The host left the match"), out.end());
  }
  // Silence for more than two seconds is the sign; nothing waits for the network's own timeout.
  EXPECT_LT(Clock::now() - killed, std::chrono::seconds(8));
}

TEST(NetFaults, ADifferentVersionIsRefusedWithAMessageAndTheGameGoesOn) {
  Machines m("version");
  const int port = FreePort();
  const int host = m.Start("--host " + std::to_string(port) +
                           " --remote 2 --players 2 --riders chcc --rounds 1 --size 120x90 --seed 8 --trace");
  ASSERT_TRUE(m.WaitErr(host, "waiting for riders", 10));
  const std::string join = "--join 127.0.0.1:" + std::to_string(port) + " --take 2 --trace";
  // The variable is set for this process alone; the joiner started later uses the same options
  // without it.
  const int stranger = m.Start(join, "VORTELLE_NET_PRETEND_VERSION=0.0-elsewhere");
  // Waits for the refused machine only. The host is still waiting for rider 2, so WaitAll would
  // run into its deadline here.
  m.Wait(stranger, Clock::now() + std::chrono::seconds(20));
  EXPECT_EQ(m.Status(stranger), 1);
  EXPECT_NE(m.Err(stranger).find("Cannot join: a different version of Vortelle"), std::string::npos)
      << m.Err(stranger);
  EXPECT_NE(m.Err(stranger).find("0.0-elsewhere"), std::string::npos);
  EXPECT_TRUE(RoundLines(m.Out(stranger)).empty());
  // Asks for the same rider the refused machine wanted, which shows that the refusal left the
  // place free.
  const int joiner = m.Start(join);
  m.WaitAll(30);
  EXPECT_EQ(m.Status(host), 0) << m.Err(host);
  EXPECT_EQ(m.Status(joiner), 0) << m.Err(joiner);
  EXPECT_FALSE(RoundLines(m.Out(host)).empty());
  EXPECT_EQ(RoundLines(m.Out(joiner)), RoundLines(m.Out(host)));
}

// Throws datagrams at the host's port while a match runs: raw random bytes at the socket, and
// random messages from a machine that connected properly but never joined.
void Pelt(int port, unsigned seed, int seconds) {
  std::mt19937 gen(seed);
  const int s = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(std::uint16_t(port));
  std::string error;
  // May come back empty if no connection was made; the raw datagrams are sent all the same.
  std::unique_ptr<vortelle::net::TEnetTransport> stranger =
      vortelle::net::TEnetTransport::Connect("127.0.0.1", std::uint16_t(port), 2000, {}, 1, error);
  const auto until = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < until) {
    // From 0 to 1499 bytes, so empty datagrams occur as well.
    std::string bytes(std::size_t(gen() % 1500), '\0');
    for (char& b : bytes) b = char(gen());
    sendto(s, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    if (stranger) {
      // Some look like ours at first glance.
      if (bytes.size() >= 4 && gen() % 2 == 0) {
        // Half of the messages that are long enough get a plausible start, with a kind from 1 to
        // 8, so that they pass the first checks and random bytes reach the reading of the fields.
        bytes[0] = 'V';
        bytes[1] = 'N';
        bytes[2] = 1;
        bytes[3] = char(1 + gen() % 8);
      }
      stranger->Send(0, bytes);
      vortelle::net::TNetEvent ev;
      stranger->Poll(ev, 0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  close(s);
}

TEST(NetFaults, RandomDatagramsAtARunningHostChangeNothing) {
  // Lockstep: with its delay pinned the same match plays twice alike (under rollback the host's
  // virtual clock counts the ticks it played ahead, which depend on timing).
  const std::string match =
      " --lockstep --remote 2 --players 3 --riders chcc --rounds 3 --size 300x200 --seed 21 --trace";
  std::vector<std::string> clean, pelted;
  for (int run = 0; run < 2; ++run) {
    Machines m(run == 0 ? "clean" : "pelted");
    const int port = FreePort();
    const int host = m.Start("--host " + std::to_string(port) + match, "VORTELLE_NET_DELAY=2");
    ASSERT_TRUE(m.WaitErr(host, "waiting for riders", 10));
    std::thread pelter;
    if (run == 1) pelter = std::thread(Pelt, port, 77u, 3);
    const int joiner = m.Start("--join 127.0.0.1:" + std::to_string(port) + " --take 2 --autopilot 5 --trace");
    m.WaitAll(60);
    if (pelter.joinable()) pelter.join();
    ASSERT_EQ(m.Status(host), 0) << m.Err(host);
    ASSERT_EQ(m.Status(joiner), 0) << m.Err(joiner);
    EXPECT_EQ(MatchLines(m.Out(joiner)), MatchLines(m.Out(host)));
    (run == 0 ? clean : pelted) = MatchLines(m.Out(host));
    if (run == 1) {
      // The stranger's messages reached the host and were dropped.
      EXPECT_EQ(m.Err(host).find("dropped 0 undecodable, 0 out of place, 0 from strangers"),
                std::string::npos)
          << m.Err(host);
    }
  }
  ASSERT_FALSE(clean.empty());
  EXPECT_EQ(pelted, clean);
}

}  // namespace
