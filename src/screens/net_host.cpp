#include "screens/net_host.h"

#include <QCoreApplication>
#include <QDateTime>
#include <algorithm>

#include "engine/match.h"
#include "maps/map_access.h"
#include "net/lockstep.h"
#include "net_qt/sessions.h"
#include "platform/fonts.h"
#include "platform/screen_line.h"
#include "screens/net_play.h"
#include "screens/play.h"
#include "screens/replay_keeper.h"
#include "screens/settings.h"

namespace vortelle {

namespace {
// After the match: how long the others have to send their last hashes and say goodbye.
constexpr int kLingerMs = 1500;
}  // namespace

namespace {

// The match itself, through the link as it stands.
QString PlayHosted(THostSession& session, const TMatchSettings& settings, std::uint8_t remote) {
  net::THostLink& link = session.Link();
  TArena& arena = PlayForm->Arena();
  TPlayLabels& labels = PlayForm->Labels();
  TControlBoard& board = SettingsForm->Board;
  TQtMatchHost& host = SettingsForm->Host();
  net::TLockstepHost lock(host, arena, labels, board, link, std::uint8_t(0x0F & ~remote), true);
  lock.SetDelay(link.Delay());
  // The banner and a wait for a slow machine still answer Esc and the window's close at once.
  lock.SetWaitEvents([] {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return PlayForm->isVisible();
  });
  TScreenLine line(PlayForm);
  lock.SetOnTakeOver([&line](std::uint8_t riders, int, int) { line.Say(LeftLine(riders)); });
  TReplayKeeper keeper(lock, *PlayForm, labels, board);
  keeper.SetOnResize([&lock](int w, int h) { lock.NoteResize(w, h); });
  TMatch match(keeper.Host(), arena, labels, board, settings);
  lock.SetMatch(&match);
  keeper.Begin(settings);
  host.BeginMatch(&match);
  struct EndAtExit {
    TQtMatchHost& host;
    THostSession& session;
    ~EndAtExit() {
      host.EndMatch();
      session.SetInMatch(false);
    }
  } end{host, session};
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

}  // namespace

std::uint8_t RemoteRidersInPlay(int players, std::uint8_t remote_kinds) {
  return std::uint8_t(remote_kinds & ((1u << std::clamp(players, 0, 4)) - 1u));
}

QString RunHostedMatch(THostSession& session, TMatchSettings settings) {
  net::THostLink& link = session.Link();
  const std::uint8_t remote = link.Remote();
  // A remote rider is a human one to the match: its keys come from another machine.
  for (int r = 0; r < 4; ++r)
    if ((remote >> r) & 1) settings.KindText[std::size_t(r)] = "Human";

  TArena& arena = PlayForm->Arena();
  TPlayLabels& labels = PlayForm->Labels();
  TControlBoard& board = SettingsForm->Board;
  net::TWelcome welcome;
  static_cast<record::TMatchStart&>(welcome) = record::TakeStart(
      settings, QDateTime::currentSecsSinceEpoch(), kPlayLabelFontName, arena, labels, board);
  welcome.Version = NetVersion();
  if (settings.MapChoice == kCustomMapChoice) {
    // The others get the file's bytes; a file that cannot be read stops here, with its message.
    welcome.Map = MapAccess().ReadFile(settings.CustomMapFile);
    if (welcome.Map.size() > net::kMaxWelcomeMapBytes)
      return QStringLiteral("The map file is too large to send to the other machines");
  }
  link.SetWelcome(std::move(welcome));
  link.Begin();
  session.Announce(true);
  session.SetInMatch(true);

  QString result = PlayHosted(session, settings, remote);
  // A fresh link for the next match, once nothing of this one refers to the old.
  session.NextMatch();
  return result;
}


}  // namespace vortelle
