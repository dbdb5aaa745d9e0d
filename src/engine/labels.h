#pragma once
#include <array>
#include <string>
#include <string_view>

#include "engine/arena.h"
#include "engine/colors.h"
#include "engine/text_mask.h"

namespace vortelle {

// The play window's labels, in the order they stack (later ones lie on top).
enum class TPlayLabel : int {
  Label1,
  ScoreP1Lbl,
  Label2,
  ScoreP2Lbl,
  Label3,
  ScoreP3Lbl,
  Label4,
  ScoreP4Lbl,
  PauseLbl,
  GameOverLbl,
  WinLbl,
  BonusLbl,
  Label5,
  RoundLbl,
};
inline constexpr int kPlayLabelCount = 14;

// Each rider's name and score label.
inline constexpr std::array<TPlayLabel, 4> kNameLabels{TPlayLabel::Label1, TPlayLabel::Label2,
                                                       TPlayLabel::Label3, TPlayLabel::Label4};
inline constexpr std::array<TPlayLabel, 4> kScoreLabels{
    TPlayLabel::ScoreP1Lbl, TPlayLabel::ScoreP2Lbl, TPlayLabel::ScoreP3Lbl, TPlayLabel::ScoreP4Lbl};

// Caption, place, colour and visibility of the play window's labels. Every change is pushed to
// the arena at once, so a rider meets a label's text exactly where the window shows it.
class TPlayLabels {
 public:
  struct State {
    std::string Caption;
    int Left = 0;
    int Top = 0;
    TColor Color = clWhite;
    bool Visible = false;
  };

  // raster may be null: the labels then keep their state but put no pixels on the arena.
  TPlayLabels(TArena& arena, ITextRaster* raster);

  const State& Get(TPlayLabel id) const { return labels_[Index(id)]; }
  const std::string& Caption(TPlayLabel id) const { return Get(id).Caption; }
  bool Visible(TPlayLabel id) const { return Get(id).Visible; }

  void SetCaption(TPlayLabel id, std::string_view caption);
  void SetLeft(TPlayLabel id, int left);
  void SetTop(TPlayLabel id, int top);  // replays put a label back where it was
  void SetColor(TPlayLabel id, TColor color);
  void SetVisible(TPlayLabel id, bool visible);
  void Show(TPlayLabel id) { SetVisible(id, true); }
  void Hide(TPlayLabel id) { SetVisible(id, false); }

  // The box a label covers, in client coordinates (width 0 without a raster).
  int BoxWidth(TPlayLabel id) const { return masks_[Index(id)].Width; }

  // Every label's state, for a match's saved state. Saving into the same array again reuses
  // its captions' storage.
  using TSaved = std::array<State, kPlayLabelCount>;
  void Save(TSaved& out) const { out = labels_; }
  // Back to a saved state whose boxes the arena's own rewind has put back: touches no pixel,
  // renders again only the captions that differ.
  void Restore(const TSaved& saved);

 private:
  static std::size_t Index(TPlayLabel id) { return std::size_t(id); }
  // Renders every caption and puts all labels on the arena.
  void Refresh();
  void Render(TPlayLabel id);
  void Sync(TPlayLabel id);

  TArena& arena_;
  ITextRaster* raster_;
  std::array<State, kPlayLabelCount> labels_;
  std::array<TTextMask, kPlayLabelCount> masks_;
};

}  // namespace vortelle
