#pragma once
#include <QString>
#include <optional>

#include "engine/labels.h"
#include "input/control_board.h"
#include "net/messages.h"
#include "net/rollback.h"
#include "platform/pace.h"
#include "platform/scaled_view.h"
#include "platform/text_raster.h"

namespace vortelle {

class TJoinSession;
class TScreenLine;

// A joining machine's play window: shows the host's arena at the host's size (scaled down
// without smoothing where this screen is smaller) and sends what this machine's keys do to its
// riders. P pauses every machine and any key resumes; Esc, or closing the window, leaves the
// match, and the computer steers this machine's riders from then on. It plays the host's
// lockstep or rollback match alike.
class TNetPlayWindow : public TScaledArenaView {
 public:
  TNetPlayWindow();
  ~TNetPlayWindow() override;

  // Plays the host's match to its end or until this machine leaves, inside a nested event loop
  // as Go! does. Returns an empty string or the message the match ended with.
  QString Play(TJoinSession& session, const net::TWelcome& welcome);
  bool Playing() const { return playing_; }
  // The last match ended because this machine left it (Esc, or the window closed).
  bool LeftIt() const { return left_; }
  const TControlBoard& Board() const { return board_; }
  // The riders this machine steers in the match that plays (bit r = rider r + 1).
  std::uint8_t Riders() const { return riders_; }
  // The last match played with rollback, and what going back cost it.
  bool Rollback() const { return rollback_; }
  const net::TRollbackCounters& Counters() const { return counters_; }
  // The one line of news at the window's bottom edge.
  const TScreenLine& Line() const { return *line_; }

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  class TWindowHost;
  // A key (or a game controller's press) in the match.
  void Key(int key);
  // The match, as the host's welcome says it plays; an empty string or the message it ended with.
  QString PlayLockstep(TJoinSession& session, const net::TWelcome& welcome, TWindowHost& window);
  QString PlayRollback(TJoinSession& session, const net::TWelcome& welcome, TWindowHost& window);

  TQtTextRaster raster_;
  std::optional<TPlayLabels> labels_;
  TControlBoard board_;
  TPacer pacer_;
  TScreenLine* line_ = nullptr;
  bool playing_ = false;
  bool left_ = false;
  bool bullets_on_ = false;
  bool rollback_ = false;
  net::TRollbackCounters counters_;
  std::uint8_t riders_ = 0;
  std::string map_;  // the custom map's bytes the host sent
  std::string map_name_;
};

extern TNetPlayWindow* NetPlayWindow;

// "Riders 2,3 left the match: the computer steers them now"
QString LeftLine(std::uint8_t riders);

}  // namespace vortelle
