/*
 * Holds each label's text, place, colour and visibility next to a rendered mask of its text, and
 * mirrors both onto the arena, one overlay per label. Setters ignore an unchanged value; otherwise
 * they store it, and Sync decides between showing and hiding the overlay. Only a changed caption
 * needs a new mask, so moving or recolouring a label reuses the old one.
 */
#include "engine/labels.h"

namespace vortelle {

namespace {

// Rows are matched to labels by position, so their order must be that of TPlayLabel.
struct InitialLabel {
  const char* caption;
  int left, top;
  TColor color;
  bool visible;
};

// The play window's labels as it is created.
constexpr std::array<InitialLabel, kPlayLabelCount> kInitial{{
    {"Player 1:", 5, 0, clWhite, true},
    {"0", 82, 0, clWhite, true},
    {"Player 2:", 146, 0, clWhite, false},
    {"0", 224, 0, clWhite, false},
    {"Player 3:", 290, 0, clWhite, false},
    {"0", 368, 0, clWhite, false},
    {"Player 4:", 434, 0, clWhite, false},
    {"0", 512, 0, clWhite, false},
    {"Pause!", 248, 0, clRed, false},
    {"Game Over!", 88, 64, clRed, false},
    {"Player 1 Wins!", 88, 96, clRed, false},
    {"Bonus: 10 Points!", 72, 128, clRed, false},
    {"Round", 248, 64, clRed, false},
    {"1", 312, 64, clRed, false},
}};

}  // namespace

TPlayLabels::TPlayLabels(TArena& arena, ITextRaster* raster) : arena_(arena), raster_(raster) {
  for (std::size_t i = 0; i < labels_.size(); ++i) {
    const InitialLabel& init = kInitial[i];
    labels_[i] = State{init.caption, init.left, init.top, init.color, init.visible};
  }
  Refresh();
}

void TPlayLabels::Refresh() {
  for (int i = 0; i < kPlayLabelCount; ++i) {
    Render(TPlayLabel(i));
    Sync(TPlayLabel(i));
  }
}

void TPlayLabels::SetCaption(TPlayLabel id, std::string_view caption) {
  State& s = labels_[Index(id)];
  if (s.Caption == caption) return;
  s.Caption.assign(caption);
  // A hidden label is rendered too, so that showing it later needs only Sync: RoundLbl's number,
  // set before its Show, is ready by then.
  Render(id);
  if (s.Visible) Sync(id);
}

void TPlayLabels::SetLeft(TPlayLabel id, int left) {
  State& s = labels_[Index(id)];
  if (s.Left == left) return;
  s.Left = left;
  if (s.Visible) Sync(id);
}

void TPlayLabels::SetTop(TPlayLabel id, int top) {
  State& s = labels_[Index(id)];
  if (s.Top == top) return;
  s.Top = top;
  if (s.Visible) Sync(id);
}

void TPlayLabels::SetColor(TPlayLabel id, TColor color) {
  State& s = labels_[Index(id)];
  if (s.Color == color) return;
  s.Color = color;
  if (s.Visible) Sync(id);
}

void TPlayLabels::SetVisible(TPlayLabel id, bool visible) {
  State& s = labels_[Index(id)];
  if (s.Visible == visible) return;
  s.Visible = visible;
  // Unlike the other setters this one syncs in both directions, since hiding has to take the
  // overlay away.
  Sync(id);
}

void TPlayLabels::Restore(const TSaved& saved) {
  for (int i = 0; i < kPlayLabelCount; ++i) {
    State& s = labels_[std::size_t(i)];
    // Compared before the assignment overwrites the old caption; masks are not saved, so one that
    // no longer fits must be rebuilt.
    const bool caption_changed = s.Caption != saved[std::size_t(i)].Caption;
    s = saved[std::size_t(i)];
    if (caption_changed) Render(TPlayLabel(i));
  }
}

void TPlayLabels::Render(TPlayLabel id) {
  TTextMask& m = masks_[Index(id)];
  if (raster_ != nullptr) {
    raster_->Render(labels_[Index(id)].Caption, m);
  } else {
    // An empty mask makes Sync hide the overlay whatever Visible says.
    m.Width = m.Height = 0;
    m.Bits.clear();
  }
}

void TPlayLabels::Sync(TPlayLabel id) {
  const State& s = labels_[Index(id)];
  const TTextMask& m = masks_[Index(id)];
  if (s.Visible && m.Width > 0 && m.Height > 0)
    arena_.SetOverlay(int(id), true, s.Left, s.Top, m, s.Color);
  else
    arena_.HideOverlay(int(id));
}

}  // namespace vortelle
