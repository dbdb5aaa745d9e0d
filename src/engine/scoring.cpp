/*
 * Ends a round once at most one rider is left, and keeps the score captions current.
 * EndOfRoundTest relies on the crash marks and count that RiderStep keeps; it picks the winner,
 * pays the bonus and fills the labels before it reports the result to the host. ShowScores touches
 * a caption only when its whole number changes.
 */
#include <charconv>
#include <string_view>

#include "engine/match.h"
#include "engine/scoring.h"

namespace vortelle {

namespace {

constexpr std::array<const char*, 4> kWinCaptions{"Player 1 Wins", "Player 2 Wins", "Player 3 Wins",
                                                  "Player 4 Wins"};

}  // namespace

void TMatch::EndOfRoundTest() {
  if (core_.CrashCount < players_ - 1) return;
  core_.RoundOver = 1;
  const int width = host_.PlayWidth();
  labels_.SetLeft(TPlayLabel::WinLbl, width / 2 - 57);
  labels_.SetLeft(TPlayLabel::BonusLbl, width / 2 - 72);

  // 1 to 4 for a rider, 0 when all have crashed, as when both of two players crash before the test
  // runs. Riders 3 and 4 also need the player count, so a slot nobody plays can't win.
  core_.Winner = 0;
  if (core_.Riders[0].Crashed == 0)
    core_.Winner = 1;
  else if (core_.Riders[1].Crashed == 0)
    core_.Winner = 2;
  else if (core_.Riders[2].Crashed == 0 && players_ >= 3)
    core_.Winner = 3;
  else if (core_.Riders[3].Crashed == 0 && players_ == 4)
    core_.Winner = 4;

  if (core_.Winner != 0) {
    const std::size_t w = std::size_t(core_.Winner - 1);
    labels_.SetColor(TPlayLabel::WinLbl, kPlayers[w].Color);
    labels_.SetColor(TPlayLabel::BonusLbl, kPlayers[w].Color);
    labels_.SetCaption(TPlayLabel::WinLbl, kWinCaptions[w]);
    core_.Riders[w].Score = AddPoints(core_.Riders[w].Score, kWinnerBonus);
  } else {
    labels_.SetColor(TPlayLabel::WinLbl, clWhite);
    labels_.SetColor(TPlayLabel::BonusLbl, clWhite);
    labels_.SetCaption(TPlayLabel::WinLbl, "You All Lost!");
    labels_.SetCaption(TPlayLabel::BonusLbl, "No Bonus Points!");
  }
  labels_.Show(TPlayLabel::BonusLbl);
  labels_.Show(TPlayLabel::WinLbl);
  if (core_.Winner != 0)
    host_.OnMatchEvent(TMatchEvent::RoundWon, core_.Winner - 1);
  else
    host_.OnMatchEvent(TMatchEvent::AllLost, -1);
}

void TMatch::ShowScores() {
  for (std::size_t r = 0; r < 4; ++r) {
    // The shown value changes once in 50 ticks: leave the caption alone in between.
    const int shown = ShownScore(core_.Riders[r].Score);
    if (shown == core_.ShownScores[r]) continue;
    core_.ShownScores[r] = shown;
    char buf[16];
    // to_chars writes no terminating zero, so the length comes from its end pointer; 16 bytes hold
    // any 32-bit int.
    const auto res = std::to_chars(buf, buf + sizeof buf, shown);
    labels_.SetCaption(kScoreLabels[r], std::string_view(buf, std::size_t(res.ptr - buf)));
  }
}

}  // namespace vortelle
