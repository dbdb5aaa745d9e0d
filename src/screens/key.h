#pragma once
#include <QWidget>

class QPushButton;

namespace vortelle {

// The key list: which keys steer each rider, and the keys of reset and pause.
class TKeyForm : public QWidget {
 public:
  TKeyForm();

  QPushButton* BackBtn = nullptr;

  void BackBtnClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool placed_ = false;
};

extern TKeyForm* KeyForm;

}  // namespace vortelle
