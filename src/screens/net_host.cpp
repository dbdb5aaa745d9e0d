#include "screens/net_host.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QScopeGuard>
#include <algorithm>

#include "engine/match.h"
#include "maps/map_access.h"
#include "maps/place_map.h"
#include "net/closed_door.h"
#include "net/lockstep.h"
#include "net/rollback.h"
#include "net/rollback_links.h"
#include "net_qt/sessions.h"
#include "platform/fonts.h"
#include "platform/message.h"
#include "platform/replay_folder.h"
#include "platform/screen_line.h"
#include "screens/net_play.h"
#include "screens/play.h"
#include "screens/replay_keeper.h"
#include "screens/settings.h"

namespace vortelle {

namespace {
// After the match: how long the others have to send their last hashes and say goodbye.
constexpr int kLingerMs = 1500;
// Under rollback a joiner may still be a window of points behind, and under loss its last
// steps can take seconds to get through; the wait ends as soon as every machine said goodbye.
constexpr int kRollbackLingerMs = 8000;
}  // namespace

namespace {

// The window's events during the match's waits (the banner, a slow machine), so that Esc and
// closing the window act at once; false once the window is gone.
bool WindowEvents() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  return PlayForm->isVisible();
}

// The match itself, through the link as it stands.
QString PlayHosted(THostSession& session, const TMatchSettings& settings, std::uint8_t remote) {
  net::THostLink& link = session.Link();
  TArena& arena = PlayForm->Arena();
  TPlayLabels& labels = PlayForm->Labels();
  TControlBoard& board = SettingsForm->Board;
  TQtMatchHost& host = SettingsForm->Host();
  net::TLockstepHost lock(host, arena, labels, board, link, std::uint8_t(0x0F & ~remote), true);
  lock.SetDelay(link.Delay());
  lock.SetWaitEvents(WindowEvents);
  TScreenLine line(PlayForm);
  lock.SetOnTakeOver([&line](std::uint8_t riders, int, int) { line.Say(LeftLine(riders)); });
  TReplayKeeper keeper(lock, *PlayForm, labels, board);
  keeper.SetOnResize([&lock](int w, int h) { lock.NoteResize(w, h); });
  TMatch match(keeper.Host(), arena, labels, board, settings);
  lock.SetMatch(&match);
  keeper.Begin(settings);
  host.BeginMatch(&match);
  const auto end = qScopeGuard([&] {
    host.EndMatch();
    session.SetInMatch(false);
  });
  QString result;
  try {
    match.Run();
  } catch (const std::exception& e) {
    result = QString::fromUtf8(e.what());
  }
  link.MatchOver();
  link.Linger(kLingerMs);
  keeper.Save();
  if (!link.Ended().empty()) result = QString::fromStdString(link.Ended());
  return result;
}

// The host window's platform under rollback: the play window as always, except that a custom
// map is the bytes every machine received, every round (a file changed on this disk between
// rounds would put this machine out of step with the others), and the window's width is the
// arena's at the start (the arena keeps its size through the match).
class TRollbackPlatform : public IMatchHost {
 public:
  TRollbackPlatform(TQtMatchHost& inner, const TMatchSettings& settings, std::string map)
      : inner_(inner), map_name_(settings.CustomMapFile), map_(std::move(map)), width_(inner.PlayWidth()) {}
  void ProcessMessages() override { inner_.ProcessMessages(); }
  void ProcessMessagesWhilePaused() override { inner_.ProcessMessagesWhilePaused(); }
  void Sleep(int ms) override { inner_.Sleep(ms); }
  void PaceWait(double ms) override { inner_.PaceWait(ms); }
  std::uint32_t CalendarSeconds() override { return inner_.CalendarSeconds(); }
  bool PlayVisible() override { return inner_.PlayVisible(); }
  int PlayWidth() override { return width_; }
  void SetSettingsVisible(bool visible) override { inner_.SetSettingsVisible(visible); }
  void PlaceMap(TArena& arena, const TMatchSettings& settings) override {
    if (settings.MapChoice == kCustomMapChoice)
      MapAccess().PlaceBytes(arena, map_name_, map_);
    else
      vortelle::PlaceMap(arena, settings);
  }
  void OnTickEnd(const TMatch& match) override { inner_.OnTickEnd(match); }
  void OnRoundOver(const TMatch& match) override { inner_.OnRoundOver(match); }
  // The sounds: TRollbackHost passes on only what agreement made final (and this machine's own
  // launches), each once.
  void OnMatchEvent(TMatchEvent event, int rider) override { inner_.OnMatchEvent(event, rider); }

 private:
  TQtMatchHost& inner_;
  std::string map_name_, map_;
  const int width_;
};

// Says once, on the play window's bottom line, that the arena does not follow the window.
class TResizeNote : public QObject {
 public:
  TResizeNote(TPlayForm& play, TScreenLine& line)
      : play_(play), line_(line), held_(play.Arena().ClientWidth(), play.Arena().ClientHeight()) {
    play_.installEventFilter(this);
  }
  ~TResizeNote() override { play_.removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!told_ && watched == &play_ && event->type() == QEvent::Resize && play_.size() != held_) {
      told_ = true;
      line_.Say(QStringLiteral("The arena keeps its size until the match ends (a rollback game)"));
    }
    return false;
  }

 private:
  TPlayForm& play_;
  TScreenLine& line_;
  const QSize held_;
  bool told_ = false;
};

// The match under rollback: this machine plays its own keys at once, the others' when they
// come, going back where the host's agreed steps differ from what it played.
QString PlayHostedRollback(THostSession& session, const TMatchSettings& settings, std::uint8_t remote,
                           std::int64_t start_time, const std::string& map) {
  net::THostLink& link = session.Link();
  TArena& arena = PlayForm->Arena();
  TPlayLabels& labels = PlayForm->Labels();
  TControlBoard& board = SettingsForm->Board;
  TQtMatchHost& qt = SettingsForm->Host();
  // The lobby's work is done: from here the rollback link has the machines.
  std::vector<net::TRollbackHostLink::TMember> members;
  std::vector<int> peers;
  for (const net::THostLink::TMachineView& m : link.Machines()) {
    members.push_back({m.Peer, m.Watch ? std::uint8_t(0) : m.Riders});
    peers.push_back(m.Peer);
  }
  net::TClosedDoor door(session.Transport(), std::move(peers), net::kLateForRollback);
  net::TRollbackHostLink roll(door, std::move(members));
  TRollbackPlatform platform(qt, settings, map);
  net::TRollbackHost host(platform, arena, labels, board, roll, std::uint8_t(0x0F & ~remote), true);
  host.SetDelay(link.Delay());
  host.SetWaitEvents(WindowEvents);
  TScreenLine line(PlayForm);
  host.SetOnTakeOver([&line](std::uint8_t riders, int, int) { line.Say(LeftLine(riders)); });
  host.Begin(settings, start_time, kPlayLabelFontName);
  TMatch match(host, arena, labels, board, settings);
  // Every machine's arena has one size for the whole match; a resize is said once.
  PlayForm->HoldArenaSize(true);
  TResizeNote note(*PlayForm, line);
  qt.BeginMatch(&match);
  const auto end = qScopeGuard([&] {
    qt.EndMatch();
    PlayForm->HoldArenaSize(false);
    session.SetInMatch(false);
  });
  QString result;
  try {
    host.Run(match);
  } catch (const std::exception& e) {
    result = QString::fromUtf8(e.what());
  }
  // The goodbyes and last hashes, beating meanwhile: a joiner still in its last round's wait
  // would take the silence for the host gone; one gone silent is let go.
  roll.Linger(kRollbackLingerMs);
  // The agreed points only, with the map every machine played.
  record::TReplay& replay = host.Replay();
  replay.Start.Map = map;
  QString why;
  if (SaveReplay(replay, QDateTime::fromSecsSinceEpoch(start_time), &why).isEmpty())
    ShowErrorMessage(QStringLiteral("No replay of this match was saved: %1.").arg(why));
  if (!host.EndReason().empty()) result = QString::fromStdString(host.EndReason());
  return result;
}

}  // namespace

std::uint8_t RemoteRidersInPlay(int players, std::uint8_t remote_kinds) {
  return std::uint8_t(remote_kinds & ((1u << std::clamp(players, 0, 4)) - 1u));
}

QString RunHostedMatch(THostSession& session, TMatchSettings settings, bool rollback) {
  net::THostLink& link = session.Link();
  const std::uint8_t remote = link.Remote();
  // A remote rider is a human one to the match: its keys come from another machine.
  for (int r = 0; r < 4; ++r)
    if ((remote >> r) & 1) settings.KindText[std::size_t(r)] = "Human";

  TArena& arena = PlayForm->Arena();
  TPlayLabels& labels = PlayForm->Labels();
  TControlBoard& board = SettingsForm->Board;
  net::TWelcome welcome;
  const std::int64_t start_time = QDateTime::currentSecsSinceEpoch();
  static_cast<record::TMatchStart&>(welcome) =
      record::TakeStart(settings, start_time, kPlayLabelFontName, arena, labels, board);
  welcome.Version = NetVersion();
  welcome.Rollback = rollback;
  if (settings.MapChoice == kCustomMapChoice) {
    // The others get the file's bytes; a file that cannot be read stops here, with its message.
    welcome.Map = MapAccess().ReadFile(settings.CustomMapFile);
    if (welcome.Map.size() > net::kMaxWelcomeMapBytes)
      return QStringLiteral("The map file is too large to send to the other machines");
  }
  const std::string map = welcome.Map;
  link.SetWelcome(std::move(welcome));
  // Under rollback the delay is every machine's own keys', not the round trip's.
  if (rollback) link.FixDelay(net::kRollbackOwnDelay);
  link.Begin();
  session.Announce(true);
  session.SetInMatch(true);

  QString result = rollback ? PlayHostedRollback(session, settings, remote, start_time, map)
                            : PlayHosted(session, settings, remote);
  // A fresh link for the next match, once nothing of this one refers to the old.
  session.NextMatch();
  return result;
}


}  // namespace vortelle
