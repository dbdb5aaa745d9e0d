#pragma once
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <functional>

#include "engine/colors.h"

class QPushButton;

namespace vortelle {

// System colours the windows use, as packed colours.
inline constexpr TColor clBtnFace = 0xF0F0F0;   // window background
inline constexpr TColor clWindow = 0xFFFFFF;    // an enabled field
inline constexpr TColor clSilver = 0xC0C0C0;    // a greyed field
inline constexpr TColor clGrayText = 0x808080;  // the text of a disabled control

QColor ToQColor(TColor c);

// Sets the background colour of a window.
void SetFormColor(QWidget* form, TColor color);
// Gives a widget a text colour (a label's font colour, a button's caption colour).
void SetFontColor(QWidget* widget, TColor color);
TColor FontColor(const QWidget* widget);

// A label: a caption at a place, in a font colour, sized to its text.
class TLabel : public QLabel {
 public:
  TLabel(QWidget* parent, const QString& caption, int left, int top, TColor color = clBlack);

  QString Caption() const { return text(); }
  void SetCaption(const QString& caption);
};

// A single-line text field whose background colour tells whether it applies.
class TEdit : public QLineEdit {
 public:
  explicit TEdit(QWidget* parent);

  QString Text() const { return text(); }
  void SetText(const QString& t) { setText(t); }
  TColor Color() const { return color_; }
  void SetColor(TColor color);

 private:
  TColor color_ = clWindow;
};

// An editable combo box: a text field with a drop-down list. Its text may be an entry of the
// list or anything typed. ItemIndex is the entry chosen from the list, -1 when none is: typing
// into the field (or pressing Enter on it) never selects an entry.
class TComboBox : public QComboBox {
 public:
  TComboBox(QWidget* parent, const QStringList& items, const QString& text);

  int ItemIndex() const { return item_index_; }
  // Chooses entry i and shows its text; -1 clears the choice and keeps the text.
  void SetItemIndex(int i);
  QString Text() const { return currentText(); }
  // Sets the shown text; the chosen entry stays as it was.
  void SetText(const QString& text);
  void AddItem(const QString& item) { addItem(item); }
  QStringList Items() const;

  TColor Color() const { return color_; }
  void SetColor(TColor color);

  // The user chose an entry or edited the text.
  std::function<void()> OnChange;
  // The user double-clicked the text field.
  std::function<void()> OnDblClick;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int item_index_ = -1;
  TColor color_ = clWindow;
};

// A picture control that reports clicks: a transparent area over part of a picture, or a
// holder of a picture drawn unscaled from its top left corner.
class TImage : public QLabel {
 public:
  explicit TImage(QWidget* parent);

  std::function<void()> OnClick;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool pressed_ = false;
};

}  // namespace vortelle

namespace vortelle {

// Places a window in the centre of its screen's work area.
void CenterOnScreen(QWidget* window);

// A push button with a caption at a place.
QPushButton* MakeButton(QWidget* parent, const QString& caption, const QRect& geometry);

}  // namespace vortelle
