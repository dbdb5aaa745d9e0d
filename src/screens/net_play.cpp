#include "screens/net_play.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QScopeGuard>
#include <bit>
#include <chrono>
#include <thread>

#include "engine/match.h"
#include "input/key_table.h"
#include "maps/map_access.h"
#include "maps/place_map.h"
#include "net/lockstep.h"
#include "net/rollback.h"
#include "net/rollback_links.h"
#include "net_qt/sessions.h"
#include "platform/fonts.h"
#include "platform/key_codes.h"
#include "platform/message.h"
#include "platform/replay_folder.h"
#include "platform/screen_line.h"
#include "screens/controllers.h"
#include "screens/replay_keeper.h"
#include "screens/settings.h"

namespace vortelle {

TNetPlayWindow* NetPlayWindow = nullptr;

QString LeftLine(std::uint8_t riders) {
  const QString list = QString::fromStdString(net::RiderList(riders));
  return (list.size() > 1 ? QStringLiteral("Riders %1 left the match: the computer steers them now")
                          : QStringLiteral("Rider %1 left the match: the computer steers it now"))
      .arg(list);
}

namespace {
const QString kNetPlayTitle = QStringLiteral("Vortelle network game  (P pauses, Esc leaves)");
// More bundles waiting than a round trip's worth: this machine is behind the host.
constexpr std::size_t kBehindBundles = 30;
}  // namespace

// This machine's side of the match's platform: its window, keys, waits and sounds. The host's
// answers come with the stream; this host is asked nothing that matters to the match.
class TNetPlayWindow::TWindowHost : public IMatchHost {
 public:
  explicit TWindowHost(TNetPlayWindow& w) : w_(w) {}
  // Between the pace's slices: false to stop waiting. Lockstep: the lockstep host hears the
  // window and the link there.
  void SetKeepWaiting(std::function<bool()> keep) { keep_waiting_ = std::move(keep); }
  // Whether this machine is behind the host (lockstep only).
  void SetBehind(std::function<bool()> behind) { behind_ = std::move(behind); }
  // Rollback: keys pressed during a wait, put on the board at the next message point (where
  // the rollback host looks for them); the player's Esc there too.
  net::THeldKeys* Held() { return &held_; }
  void LeaveAtNextPoint() { leave_ = true; }
  void ProcessMessages() override {
    w_.Flush();
    held_.Release(w_.board_);
    if (leave_) record::SetBoardValue(w_.board_, record::TBoardField::Quit, 'q');
    leave_ = false;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // The game controllers, where a key would reach the board.
    if (Pads != nullptr && Pads->Running())
      Pads->Poll([this](int key) { Guarded([&] { w_.Key(key); }); });
  }
  void ProcessMessagesWhilePaused() override { ProcessMessages(); }
  // A machine that is behind the host (a spectator who came late) catches up at full speed.
  void Sleep(int ms) override {
    if (ms > 0 && !Behind()) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  // In slices: a host's Speed Ratio may ask for a tick of weeks, and Esc, closing the window
  // and the host are heard meanwhile.
  void PaceWait(double ms) override {
    if (!Behind()) w_.pacer_.Wait(ms, [this] { return !keep_waiting_ || keep_waiting_(); });
  }
  std::uint32_t CalendarSeconds() override { return 0; }
  bool PlayVisible() override { return w_.isVisible(); }
  int PlayWidth() override { return 0; }
  void SetSettingsVisible(bool) override {}
  void PlaceMap(TArena& arena, const TMatchSettings& settings) override {
    if (settings.MapChoice == kCustomMapChoice)
      MapAccess().PlaceBytes(arena, w_.map_name_, w_.map_);
    else
      vortelle::PlaceMap(arena, settings);
  }
  void OnMatchEvent(TMatchEvent event, int rider) override {
    // The sounds, as the play window makes them.
    if (SettingsForm != nullptr) SettingsForm->Host().OnMatchEvent(event, rider);
  }

 private:
  bool Behind() const { return behind_ && behind_(); }

  TNetPlayWindow& w_;
  std::function<bool()> keep_waiting_;
  std::function<bool()> behind_;
  net::THeldKeys held_;
  bool leave_ = false;
};

TNetPlayWindow::TNetPlayWindow() : raster_(PlayLabelFont()) {
  setWindowTitle(kNetPlayTitle);
  line_ = new TScreenLine(this);
}

TNetPlayWindow::~TNetPlayWindow() = default;

QString TNetPlayWindow::Play(TJoinSession& session, const net::TWelcome& welcome) {
  if (playing_) return {};
  if (!welcome.LabelFont.empty() && welcome.LabelFont != kPlayLabelFontName)
    return QStringLiteral("The host draws its labels in a font this program does not have (%1)")
        .arg(QString::fromStdString(welcome.LabelFont));
  playing_ = true;
  left_ = false;
  riders_ = welcome.Riders;
  bullets_on_ = welcome.Settings.BulletsOn();
  map_ = welcome.Map;
  map_name_ = welcome.Settings.CustomMapFile;
  const auto end = qScopeGuard([&] {
    playing_ = false;
    session.SetInMatch(false);
  });
  session.SetInMatch(true);

  // A fresh arena at the host's size, with the host's labels and board.
  Arena() = TArena(welcome.Client.Width, welcome.Client.Height);
  Arena().SetTrackDirty(true);
  labels_.reset();
  labels_.emplace(Arena(), welcome.LabelFont.empty() ? nullptr : &raster_);
  record::ApplyStart(welcome, Arena(), *labels_, board_);
  pacer_ = TPacer{};

  setWindowTitle(kNetPlayTitle);
  ShowFramed();  // first, so that the size fitted to the screen counts the frame
  FitTo(welcome.Client.Width, welcome.Client.Height);
  raise();
  activateWindow();

  TWindowHost window(*this);
  rollback_ = welcome.Rollback;
  counters_ = net::TRollbackCounters{};
  const QString result =
      rollback_ ? PlayRollback(session, welcome, window) : PlayLockstep(session, welcome, window);
  setWindowTitle(QStringLiteral("Vortelle network game (over)"));
  return result;
}

QString TNetPlayWindow::PlayLockstep(TJoinSession& session, const net::TWelcome& welcome, TWindowHost& window) {
  net::TJoinLink& link = session.Link();
  net::TLockstepHost lock(window, Arena(), *labels_, board_, link, welcome.Riders, false);
  lock.SetDelay(welcome.Delay);
  lock.SetOnResize([this](int w, int h) { FitTo(w, h); });
  lock.SetOnTakeOver([this](std::uint8_t riders, int, int) { line_->Say(LeftLine(riders)); });
  lock.SetWaitEvents([this, &window] {
    window.ProcessMessages();
    return isVisible();
  });
  window.SetKeepWaiting([&lock] { return lock.KeepWaiting(); });
  window.SetBehind([&link] { return link.Waiting() > kBehindBundles; });
  // The map is the one the host sent; the host's path is never opened here.
  TReplayKeeper keeper(lock, Arena(), *labels_, board_, SentMapAccess(map_));
  TMatch match(keeper.Host(), Arena(), *labels_, board_, welcome.Settings);
  lock.SetMatch(&match);
  keeper.Begin(welcome.Settings, welcome.LabelFont);
  QString result;
  try {
    match.Run();
  } catch (const std::exception& e) {
    result = QString::fromUtf8(e.what());
  }
  link.Finish();
  keeper.Save();
  Flush();
  left_ = link.Ended() == "Left the match";
  if (link.HostLeft())
    result = QStringLiteral("The host left the match");
  else if (!link.Ended().empty() && link.Ended() != "Left the match")
    result = QString::fromStdString(link.Ended());
  return result;
}

QString TNetPlayWindow::PlayRollback(TJoinSession& session, const net::TWelcome& welcome, TWindowHost& window) {
  // The lobby's work is done: from here the rollback link talks to the host.
  net::TRollbackJoinLink link(session.Transport(), 0);
  net::TRollbackHost host(window, Arena(), *labels_, board_, link, welcome.Riders, false);
  host.SetDelay(welcome.Delay);
  // A spectator has no keys to answer: it plays agreed steps only.
  host.SetSpeculate(welcome.Riders != 0);
  host.SetOnTakeOver([this](std::uint8_t riders, int, int) { line_->Say(LeftLine(riders)); });
  host.SetWaitEvents([this, &window] {
    window.ProcessMessages();
    return isVisible();
  });
  // A slow pace's wait hears the link and the window; keys pressed in it act at the next point.
  window.SetKeepWaiting([this, &window, &link] {
    link.Service(0);
    const bool out = window.Held()->Handle(
        [this, &window] {
          QCoreApplication::processEvents(QEventLoop::AllEvents);
          return isVisible();
        },
        board_);
    if (out) window.LeaveAtNextPoint();
    return !out && link.Ended().empty();
  });
  host.Begin(welcome.Settings, welcome.StartTime, welcome.LabelFont);
  TMatch match(host, Arena(), *labels_, board_, welcome.Settings);
  QString result;
  try {
    host.Run(match);
  } catch (const std::exception& e) {
    result = QString::fromUtf8(e.what());
  }
  link.Finish();
  counters_ = host.Counters();
  // The agreed points only, with the map the host sent.
  record::TReplay& replay = host.Replay();
  replay.Start.Map = map_;
  QString why;
  if (SaveReplay(replay, QDateTime::currentDateTime(), &why).isEmpty())
    ShowErrorMessage(QStringLiteral("No replay of this match was saved: %1.").arg(why));
  Flush();
  const std::string& ended = host.EndReason();
  left_ = ended == "Left the match";
  if (!ended.empty() && !left_) result = QString::fromStdString(ended);
  return result;
}

void TNetPlayWindow::Key(int key) {
  if (!playing_) return;
  // The keys act on this machine's board; the match sends on what they did to its riders. A
  // machine that steers one rider takes every rider's keys for its own.
  if (riders_ != 0 && (riders_ & (riders_ - 1)) == 0)
    key = SameKeyForRider(key, std::countr_zero(unsigned(riders_)));
  FormKeyDown(board_, key, bullets_on_);
}

bool TNetPlayWindow::event(QEvent* event) {
  // Tab and Shift+Tab are keys like any other here, as in the play window.
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      keyPressEvent(key);
      return true;
    }
  }
  return TScaledArenaView::event(event);
}

void TNetPlayWindow::keyPressEvent(QKeyEvent* event) {
  Guarded([&] {
    if (!playing_) {
      if (event->key() == Qt::Key_Escape) close();
      return;
    }
    Key(KeyFromEvent(*event));
  });
  event->accept();
}

void TNetPlayWindow::closeEvent(QCloseEvent* event) {
  // Hidden: the match sees the window gone and leaves.
  event->accept();
}

}  // namespace vortelle
