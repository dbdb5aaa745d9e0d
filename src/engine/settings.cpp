/*
 * Converts the raw window texts anew at every call; unknown text falls back to Strong, a computer
 * rider or fire level 2 and is never an error.
 */
#include "engine/settings.h"

namespace vortelle {

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

TStrength TMatchSettings::Strength() const {
  // Compared exactly, case included: anything unknown is Strong.
  if (StrengthText == "Weak") return TStrength::Weak;
  if (StrengthText == "Med") return TStrength::Med;
  return TStrength::Strong;
}

bool TMatchSettings::IsHuman(int rider) const {
  return LowerAscii(KindText[std::size_t(rider)]) == "human";
}

int TMatchSettings::FireLevel(int rider) const {
  // Unlike in Strength, case is ignored: "EASY" gives 0.
  const std::string t = LowerAscii(DifficultyText[std::size_t(rider)]);
  if (t == "easy") return 0;
  if (t == "medium") return 1;
  return 2;
}

}  // namespace vortelle
