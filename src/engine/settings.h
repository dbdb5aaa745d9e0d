#pragma once
#include <array>
#include <string>
#include <string_view>

namespace vortelle {

inline constexpr int kCustomMapChoice = -2;

enum class TStrength { Weak, Med, Strong };

// A match's settings as the Settings and Options windows hold them when Go! is pressed.
// The raw texts and indexes are kept; the accessors convert them the one way the game does.
struct TMatchSettings {
  int Players = 2;                    // PlayersEdit
  int Rounds = 10;                    // RoundsEdit
  int Speed = 60;                     // SpeedEdit
  int SpeedRatio = 500;               // SpeedRatioEdit
  int BulletsIndex = -1;              // BulletsCBox item index; 1 is "On"
  std::string StrengthText = "Weak";  // BStrengthCBox text
  int MapChoice = 0;                  // -2: custom file, else ComboBox1 item index
  std::string CustomMapFile;          // MapEdit, copied when the choice is -2
  std::string PremadeMap = "Blank";   // ComboBox1 text
  std::array<std::string, 4> KindText{"Human", "Human", "Human", "Human"};  // PlayerNCBox
  std::array<std::string, 4> DifficultyText{"Select", "Select", "Select",
                                            "Select"};  // DifficultNCBox
  std::array<int, 4> DifficultyIndex{-1, -1, -1, -1};
  // The release whose Expert plays: empty for this program's; a replay recorded by an earlier
  // release names it. Not a window's field, and not written: a replay's version says it.
  std::string ExpertRelease;

  bool BulletsOn() const { return BulletsIndex == 1; }
  TStrength Strength() const;
  double SpeedFactor() const { return double(SpeedRatio) / double(Speed); }
  bool IsHuman(int rider) const;
  int FireLevel(int rider) const;  // 0 easy, 1 medium, 2 anything else
  int SteerLevel(int rider) const { return DifficultyIndex[std::size_t(rider)]; }
};

// A to Z become a to z; nothing else changes.
std::string LowerAscii(std::string_view s);

}  // namespace vortelle
