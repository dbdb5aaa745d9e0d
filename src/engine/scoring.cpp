/*
 * Settles a round and keeps the score labels current. EndOfRoundTest reads the crash count and
 * flags that RiderStep leaves behind, picks the winner, adds the bonus and tells the host;
 * ShowScores then brings changed scores to the labels when it is next called.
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
  // With four players the round goes on until three have crashed.
  if (crash_count_ < players_ - 1) return;
  round_over_ = 1;
  const int width = host_.PlayWidth();
  labels_.SetLeft(TPlayLabel::WinLbl, width / 2 - 57);
  labels_.SetLeft(TPlayLabel::BonusLbl, width / 2 - 72);

  winner_ = 0;
  // The first rider not crashed wins. Seats 3 and 4 also need the player count: if both riders of
  // a two-player round crash, seat 3 may still hold 0, yet winner_ must stay 0.
  if (riders_[0].Crashed == 0)
    winner_ = 1;
  else if (riders_[1].Crashed == 0)
    winner_ = 2;
  else if (riders_[2].Crashed == 0 && players_ >= 3)
    winner_ = 3;
  else if (riders_[3].Crashed == 0 && players_ == 4)
    winner_ = 4;

  if (winner_ != 0) {
    const std::size_t w = std::size_t(winner_ - 1);
    labels_.SetColor(TPlayLabel::WinLbl, kPlayers[w].Color);
    labels_.SetColor(TPlayLabel::BonusLbl, kPlayers[w].Color);
    labels_.SetCaption(TPlayLabel::WinLbl, kWinCaptions[w]);
    riders_[w].Score = AddPoints(riders_[w].Score, kWinnerBonus);
  } else {
    labels_.SetColor(TPlayLabel::WinLbl, clWhite);
    labels_.SetColor(TPlayLabel::BonusLbl, clWhite);
    labels_.SetCaption(TPlayLabel::WinLbl, "You All Lost!");
    labels_.SetCaption(TPlayLabel::BonusLbl, "No Bonus Points!");
  }
  labels_.Show(TPlayLabel::BonusLbl);
  labels_.Show(TPlayLabel::WinLbl);
  if (winner_ != 0)
    host_.OnMatchEvent(TMatchEvent::RoundWon, winner_ - 1);
  else
    host_.OnMatchEvent(TMatchEvent::AllLost, -1);
}

void TMatch::ShowScores() {
  for (std::size_t r = 0; r < 4; ++r) {
    // The shown value changes once in 50 ticks: leave the caption alone in between.
    const int shown = ShownScore(riders_[r].Score);
    if (shown == shown_scores_[r]) continue;
    shown_scores_[r] = shown;
    // An int needs at most 11 characters. to_chars writes no terminator, so the length comes from
    // res.ptr.
    char buf[16];
    const auto res = std::to_chars(buf, buf + sizeof buf, shown);
    labels_.SetCaption(kScoreLabels[r], std::string_view(buf, std::size_t(res.ptr - buf)));
  }
}

}  // namespace vortelle
