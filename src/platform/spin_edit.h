#pragma once
#include <QAbstractSpinBox>

namespace vortelle {

// An integer field with up and down arrows. The arrows, the Up and Down keys and the mouse
// wheel change the value by the step. When the minimum and the maximum differ the value is held
// between them: a step past a bound stops at the bound, and a typed value outside is pulled to
// the nearest bound when the field loses the focus. A text that is not a whole number reads as
// the minimum, and the field then shows the minimum. With both bounds 0 there are no bounds.
class TCSpinEdit : public QAbstractSpinBox {
 public:
  TCSpinEdit(QWidget* parent, int min_value, int max_value, int increment, int value);

  int MinValue() const { return min_; }
  int MaxValue() const { return max_; }
  // The value the field stands for now, bounds applied.
  int Value() const;
  void SetValue(int value);

  void stepBy(int steps) override;
  QValidator::State validate(QString& input, int& pos) const override;

 protected:
  StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
  void focusOutEvent(QFocusEvent* event) override;

 private:
  int Bounded(long long value) const;

  int min_, max_, increment_;
};

}  // namespace vortelle
