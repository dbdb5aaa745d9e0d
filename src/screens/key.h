#pragma once
#include <QWidget>
#include <array>

class QPushButton;

namespace vortelle {

class TLabel;

// The key list: which keys steer each rider, and the keys of reset and pause, as they are now.
class TKeyForm : public QWidget {
 public:
  TKeyForm();

  QPushButton* BackBtn = nullptr;

  void BackBtnClick();
  // Puts the keys in use on the list.
  void ShowKeys();
  // The listed key of rider r's row (0 up, 1 left, 2 right, 3 down, 4 shoot), and pause's.
  QString KeyText(int rider, int row) const;
  QString PauseText() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool placed_ = false;
  std::array<std::array<TLabel*, 5>, 4> key_labels_{};
  TLabel* pause_label_ = nullptr;
};

extern TKeyForm* KeyForm;

}  // namespace vortelle
