// The match's talk with its host, call by call, for matches with pauses, Esc, a closed window,
// one rider and bullets. The expected logs are pinned in data/host_calls.txt: the steppable
// match must make the same calls in the same order as the loop it replaced.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/match.h"
#include "input/key_bindings.h"
#include "input/key_table.h"
#include "record/arena_hash.h"
#include "support/scripted_host.h"

namespace vortelle {
namespace {

// What the host does at a message point, counted from 1 over the whole match.
struct Action {
  int at;                 // message point
  int key = 0;            // pressed there, 0 none
  bool close = false;     // the play window closes there
  bool bad_map = false;   // from here on the map cannot be placed
};

// Writes one token per host call; a message point ends the line.
class LoggingHost : public IMatchHost {
 public:
  LoggingHost(TControlBoard& board, const std::vector<Action>& actions, bool bullets_on)
      : board_(board), actions_(actions), bullets_on_(bullets_on) {}

  void ProcessMessages() override { Point("M"); }
  void ProcessMessagesWhilePaused() override { Point("P"); }
  void Sleep(int ms) override { Add("S" + std::to_string(ms)); }
  void PaceWait(double ms) override {
    char buf[32];
    std::snprintf(buf, sizeof buf, "W%.4f", ms);
    Add(buf);
  }
  std::uint32_t CalendarSeconds() override {
    const std::uint32_t s = 1000u + std::uint32_t(points_ / 256);
    Add("C" + std::to_string(s));
    return s;
  }
  bool PlayVisible() override {
    Add(visible_ ? "V1" : "V0");
    return visible_;
  }
  int PlayWidth() override {
    Add("w");
    return 216;
  }
  void SetSettingsVisible(bool v) override { Add(v ? "s1" : "s0"); }
  void PlaceMap(TArena&, const TMatchSettings&) override {
    Add("m");
    if (bad_map_) throw std::runtime_error("no map");
  }
  void OnTickEnd(const TMatch&) override { Add("e"); }
  void OnRoundOver(const TMatch& m) override {
    char buf[160];
    std::snprintf(buf, sizeof buf, "r%d/%d/%d/%.2f/%.2f/%.2f/%.2f/%016llx", m.Tick(), m.Winner(),
                  m.CrashCount(), double(m.Rider(0).Score), double(m.Rider(1).Score),
                  double(m.Rider(2).Score), double(m.Rider(3).Score),
                  static_cast<unsigned long long>(record::ArenaHash(m.Arena())));
    Add(buf);
  }
  void OnMatchEvent(TMatchEvent e, int rider) override {
    Add("E" + std::to_string(int(e)) + ":" + std::to_string(rider));
  }

  // The lines, identical neighbours folded into "line *n".
  std::string Log() const {
    std::string out, last;
    int run = 0;
    auto flush = [&] {
      if (run == 0) return;
      out += last;
      if (run > 1) out += " *" + std::to_string(run);
      out += '\n';
    };
    std::vector<std::string> lines = lines_;
    if (!line_.empty()) lines.push_back(line_);
    for (const std::string& l : lines) {
      if (run > 0 && l == last) {
        ++run;
        continue;
      }
      flush();
      last = l;
      run = 1;
    }
    flush();
    return out;
  }

 private:
  void Add(const std::string& token) {
    if (!line_.empty()) line_ += ' ';
    line_ += token;
  }
  void Point(const char* token) {
    Add(token);
    lines_.push_back(line_);
    line_.clear();
    ++points_;
    for (const Action& a : actions_) {
      if (a.at != points_) continue;
      if (a.key != 0) FormKeyDown(board_, a.key, bullets_on_);
      if (a.close) visible_ = false;
      if (a.bad_map) bad_map_ = true;
    }
  }

  TControlBoard& board_;
  const std::vector<Action>& actions_;
  bool bullets_on_;
  bool visible_ = true;
  bool bad_map_ = false;
  int points_ = 0;
  std::string line_;
  std::vector<std::string> lines_;
};

struct Scenario {
  const char* name;
  int players;
  const char* kinds;  // per rider: h human, e easy, m medium, d hard, x expert
  bool bullets;
  int rounds;
  std::vector<Action> actions;
  char pause_before = 'z';  // the board at Go!
  char quit_before = 'e';
};

const std::vector<Scenario>& Scenarios() {
  static const std::vector<Scenario> s{
      {"two computers, Strong bullets, two pauses", 2, "dx", true, 2,
       {{40, 'P'}, {44, 'K'}, {300, 'P'}, {302, 'P'}}},
      {"four riders, bullets, Esc mid-round", 4, "hmdx", true, 3,
       {{3, 'L'}, {20, 'N'}, {60, vk::Numpad4}, {400, vk::Esc}}},
      {"window closed in the second round", 2, "hd", false, 2, {{35, 0, true}}},
      {"window closed while paused", 3, "dex", true, 2, {{50, 'P'}, {53, 0, true}}},
      {"Esc while paused", 2, "hh", false, 2, {{10, 'P'}, {12, vk::Esc}}},
      {"one rider", 1, "h", false, 3, {{4, 'L'}}},
      {"one computer rider with bullets", 1, "x", true, 1, {}},
      {"pause and quit pending at Go!", 2, "dd", false, 1, {{3, 'K'}}, 'p', 'q'},
      {"a map that fails in the second round", 2, "dm", false, 3, {{2, 0, false, true}}},
  };
  return s;
}

TMatchSettings SettingsOf(const Scenario& sc) {
  TMatchSettings s;
  // The logs were pinned from the loop the steppable match replaced, when the Expert was 1.0's.
  s.ExpertRelease = "1.0";
  s.Players = sc.players;
  s.Rounds = sc.rounds;
  if (sc.bullets) {
    s.BulletsIndex = 1;
    s.StrengthText = "Strong";
  }
  for (int r = 0; r < sc.players; ++r) {
    const char k = sc.kinds[r];
    if (k == 'h') continue;
    s.KindText[std::size_t(r)] = "Computer";
    const int level = k == 'e' ? 0 : k == 'm' ? 1 : k == 'd' ? 2 : kExpertLevel;
    s.DifficultyIndex[std::size_t(r)] = level;
    s.DifficultyText[std::size_t(r)] = level == 0 ? "Easy" : level == 1 ? "Medium" : "Hard";
  }
  return s;
}

enum class Drive { Run, SaveAndRestoreAtEveryPoint };

// Plays the scenario on a small arena; the log, with how the match ended. Saving the state
// between two message points and restoring it at once must change nothing the host sees.
std::string Play(const Scenario& sc, Drive drive) {
  testing::FakeRaster raster;
  TArena arena(120, 100);
  TPlayLabels labels(arena, &raster);
  TControlBoard board;
  board.PauseLbl = sc.pause_before;
  board.QuitLbl = sc.quit_before;
  const TMatchSettings settings = SettingsOf(sc);
  LoggingHost host(board, sc.actions, settings.BulletsOn());
  TMatch match(host, arena, labels, board, settings);
  std::string end = "end";
  try {
    if (drive == Drive::Run) {
      match.Run();
    } else {
      TMatchState state;
      while (match.Advance()) {
        match.Save(state);
        if (!match.Restore(state)) throw std::runtime_error("a state just saved is refused");
        match.Release(state);
      }
    }
  } catch (const std::runtime_error& e) {
    end = std::string("thrown: ") + e.what();
  }
  return "# " + std::string(sc.name) + "\n" + host.Log() + end + "\n";
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> SplitScenarios(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t next = text.find("\n# ", at);
    next = next == std::string::npos ? text.size() : next + 1;
    out.push_back(text.substr(at, next - at));
    at = next;
  }
  return out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(MatchSteps, TheHostSeesTheSameCallsInTheSameOrder) {
  const std::string path = VORTELLE_HOST_CALLS;
  if (std::getenv("VORTELLE_WRITE_HOST_CALLS") != nullptr) {
    std::ofstream out(path, std::ios::binary);
    for (const Scenario& sc : Scenarios()) out << Play(sc, Drive::Run);
    GTEST_SKIP() << "wrote " << path;
  }
  const std::vector<std::string> pinned = SplitScenarios(ReadFile(path));
  ASSERT_EQ(pinned.size(), Scenarios().size()) << path;
  for (std::size_t i = 0; i < pinned.size() * 2; ++i) {
    const Drive drive = i % 2 == 0 ? Drive::Run : Drive::SaveAndRestoreAtEveryPoint;
    const Scenario& sc = Scenarios()[i / 2];
    SCOPED_TRACE(std::string(sc.name) + (drive == Drive::Run ? ", run" : ", saved and restored"));
    const std::vector<std::string> got = Lines(Play(sc, drive)), want = Lines(pinned[i / 2]);
    std::size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
    if (at == got.size() && at == want.size()) continue;
    ADD_FAILURE() << "first difference at line " << at + 1 << "\n  played: "
                  << (at < got.size() ? got[at] : "(end)")
                  << "\n  pinned: " << (at < want.size() ? want[at] : "(end)");
  }
}

}  // namespace
}  // namespace vortelle
