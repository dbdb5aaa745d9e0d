#pragma once
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class QGroupBox;
class QPushButton;
class QRadioButton;

namespace vortelle {

class TCSpinEdit;
class TComboBox;
class TEdit;
class TLabel;

// The Options window: map, bullets, speed ratio and each rider's kind and difficulty. Its
// handlers only keep the controls consistent; the match reads the values at Go!.
class TOptionForm : public QWidget {
 public:
  TOptionForm();

  QGroupBox* GroupBox1 = nullptr;  // "Map"
  QRadioButton* RdioBtn1 = nullptr;
  TComboBox* ComboBox1 = nullptr;
  QRadioButton* RdioBtn2 = nullptr;
  TEdit* MapEdit = nullptr;
  QPushButton* LoadBtn = nullptr;
  QGroupBox* GroupBox2 = nullptr;  // "Goodies"
  TLabel* Label1 = nullptr;
  TComboBox* BulletsCBox = nullptr;
  TLabel* Label2 = nullptr;
  TComboBox* BStrengthCBox = nullptr;
  TLabel* Label13 = nullptr;
  TCSpinEdit* SpeedRatioEdit = nullptr;
  QPushButton* KeyListBtn = nullptr;
  QGroupBox* GroupBox3 = nullptr;  // "Players"
  TLabel *Label4 = nullptr, *Label5 = nullptr, *Label6 = nullptr, *Label7 = nullptr;
  TComboBox *Player1CBox = nullptr, *Player2CBox = nullptr, *Player3CBox = nullptr,
            *Player4CBox = nullptr;
  TLabel *Label8 = nullptr, *Label9 = nullptr, *Label10 = nullptr, *Label11 = nullptr;
  TComboBox *Difficult1CBox = nullptr, *Difficult2CBox = nullptr, *Difficult3CBox = nullptr,
            *Difficult4CBox = nullptr;
  QPushButton* BitBtn1 = nullptr;  // "Done"

  // Each rider's row: its kind box, its "Difficulty:" label and its difficulty box.
  std::array<TComboBox*, 4> PlayerCBox{};
  std::array<TLabel*, 4> DifficultyLbl{};
  std::array<TComboBox*, 4> DifficultCBox{};

  // Bullets are on when the second entry, "On", is chosen.
  bool BulletsOn() const;

  // While this machine hosts a network game, each kind box also offers "Remote": that rider is
  // steered from another machine. Offered no more, a remote rider is a human one again.
  void OfferRemote(bool offer);
  // The riders whose kind box says "Remote" (bit r = rider r + 1).
  std::uint8_t RemoteRiders() const;

  void BitBtn1Click();
  void FormClose();
  void RdioBtn1Click();
  void RdioBtn2Click();
  void LoadBtnClick();
  void BulletsCBoxChange();
  void KeyListBtnClick();
  void PlayerCBoxChange(int rider);
  void PlayerCBoxDblClick(int rider);

  // The enabling and greying that the handlers do, for a window put back as it was.
  void SetOtherMapEnabled(bool other);  // "Use other map" (true) or "Premade maps"
  void SetStrengthEnabled(bool enabled);
  void SetDifficultyEnabled(int rider, bool enabled);

  // The "Load Map" dialog: the chosen file with its full path, or nothing when cancelled.
  // Tests put a scripted answer here.
  std::function<std::optional<QString>(QWidget* parent)> OpenPicDialog;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  bool placed_ = false;
};

extern TOptionForm* OptionForm;

}  // namespace vortelle
