/*
 * Holds an integer as the text of a spin box's line edit, with no separate copy of the value.
 * Stepping and losing the focus both read the text, bound it and write it back as a plain number.
 * Validation looks only at single characters, so a lone "-" can stand while the user types.
 */
#include "platform/spin_edit.h"

#include <QLineEdit>
#include <algorithm>
#include <climits>

namespace vortelle {

TCSpinEdit::TCSpinEdit(QWidget* parent, int min_value, int max_value, int increment, int value)
    : QAbstractSpinBox(parent), min_(min_value), max_(max_value), increment_(increment) {
  setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
  SetValue(value);
}

int TCSpinEdit::Bounded(long long value) const {
  // The bounds may come in either order; equal ones mean no bounds.
  if (min_ != max_)
    return int(std::clamp<long long>(value, std::min(min_, max_), std::max(min_, max_)));
  // No bounds: only what an int holds.
  return int(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

int TCSpinEdit::Value() const {
  bool ok = false;
  // Empty text, a lone sign or a number too large for an int fails here and reads as min_.
  const int typed = text().trimmed().toInt(&ok, 10);
  return Bounded(ok ? typed : min_);
}

void TCSpinEdit::SetValue(int value) {
  lineEdit()->setText(QString::number(Bounded(value)));
}

void TCSpinEdit::stepBy(int steps) {
  // Summed as long long so that it cannot overflow before it is bounded: from 5, two steps of 4
  // give 13, which bounds of 0 to 10 turn into 10.
  SetValue(Bounded(static_cast<long long>(Value()) + static_cast<long long>(steps) * increment_));
  lineEdit()->selectAll();
}

QValidator::State TCSpinEdit::validate(QString& input, int&) const {
  // Digits and signs only, as keys; whether they make a number is decided when it is read.
  for (QChar c : input)
    if ((c < QLatin1Char('0') || c > QLatin1Char('9')) && c != QLatin1Char('-') &&
        c != QLatin1Char('+'))
      return QValidator::Invalid;
  return QValidator::Acceptable;
}

void TCSpinEdit::focusOutEvent(QFocusEvent* event) {
  SetValue(Value());
  QAbstractSpinBox::focusOutEvent(event);
}

}  // namespace vortelle
