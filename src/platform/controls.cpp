#include "platform/controls.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>

namespace vortelle {

QColor ToQColor(TColor c) {
  return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

namespace {

TColor FromQColor(const QColor& q) {
  return RGB(std::uint8_t(q.red()), std::uint8_t(q.green()), std::uint8_t(q.blue()));
}

void SetRole(QWidget* w, QPalette::ColorRole role, TColor color) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::All, role, ToQColor(color));
  w->setPalette(pal);
}

// A field's background, and its text greyed but readable on silver while it is disabled.
void SetFieldColor(QWidget* w, TColor color) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::All, QPalette::Base, ToQColor(color));
  pal.setColor(QPalette::Disabled, QPalette::Text, ToQColor(clGrayText));
  pal.setColor(QPalette::Disabled, QPalette::ButtonText, ToQColor(clGrayText));
  w->setPalette(pal);
}

}  // namespace

void SetFormColor(QWidget* form, TColor color) {
  SetRole(form, QPalette::Window, color);
  form->setAutoFillBackground(true);
}

void SetFontColor(QWidget* widget, TColor color) {
  // Enabled text only: a disabled control keeps the greyed text of its style.
  QPalette pal = widget->palette();
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
    pal.setColor(g, QPalette::WindowText, ToQColor(color));
    pal.setColor(g, QPalette::ButtonText, ToQColor(color));
    pal.setColor(g, QPalette::Text, ToQColor(color));
  }
  widget->setPalette(pal);
}

TColor FontColor(const QWidget* widget) {
  return FromQColor(widget->palette().color(QPalette::Active, widget->foregroundRole()));
}

TLabel::TLabel(QWidget* parent, const QString& caption, int left, int top, TColor color)
    : QLabel(caption, parent) {
  SetFontColor(this, color);
  move(left, top);
  adjustSize();
}

void TLabel::SetCaption(const QString& caption) {
  setText(caption);
  adjustSize();
}

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {}

void TEdit::SetColor(TColor color) {
  color_ = color;
  SetFieldColor(this, color);
}

TComboBox::TComboBox(QWidget* parent, const QStringList& items, const QString& text)
    : QComboBox(parent) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  setCompleter(nullptr);
  addItems(items);
  setCurrentIndex(-1);
  setEditText(text);
  lineEdit()->installEventFilter(this);
  // When the field loses the focus Qt picks the entry whose text matches what was typed and
  // reports it as activated; only a choice from the list may select an entry, so the combo
  // box does not hear the field finish editing.
  disconnect(lineEdit(), &QLineEdit::editingFinished, this, nullptr);
  connect(this, &QComboBox::activated, this, [this](int index) {
    item_index_ = index;
    if (OnChange) OnChange();
  });
  connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString&) {
    item_index_ = -1;
    if (OnChange) OnChange();
  });
}

void TComboBox::SetItemIndex(int i) {
  if (i < -1 || i >= count()) return;
  item_index_ = i;
  if (i >= 0) setCurrentIndex(i);
}

void TComboBox::SetText(const QString& text) {
  setEditText(text);
}

QStringList TComboBox::Items() const {
  QStringList items;
  for (int i = 0; i < count(); ++i) items << itemText(i);
  return items;
}

void TComboBox::SetColor(TColor color) {
  color_ = color;
  SetFieldColor(this, color);
  SetFieldColor(lineEdit(), color);
}

bool TComboBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lineEdit()) {
    if (event->type() == QEvent::MouseButtonDblClick) {
      if (OnDblClick) OnDblClick();
      return true;
    }
    if (event->type() == QEvent::KeyPress) {
      // Enter would make Qt choose the entry that matches the typed text.
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;
    }
  }
  return QComboBox::eventFilter(watched, event);
}

TImage::TImage(QWidget* parent) : QLabel(parent) {
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TImage::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  QLabel::mousePressEvent(event);
}

void TImage::mouseReleaseEvent(QMouseEvent* event) {
  const bool click =
      pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  QLabel::mouseReleaseEvent(event);
  if (click && OnClick) OnClick();
}

}  // namespace vortelle

#include <QScreen>

namespace vortelle {

void CenterOnScreen(QWidget* window) {
  const QScreen* screen = window->screen();
  if (screen == nullptr) return;
  // A window's position is that of its frame; before it is on screen the frame is not known and
  // the client area is centred instead.
  const QRect area = screen->availableGeometry();
  const QSize size = window->frameGeometry().size();
  window->move(area.x() + (area.width() - size.width()) / 2,
               area.y() + (area.height() - size.height()) / 2);
}

QPushButton* MakeButton(QWidget* parent, const QString& caption, const QRect& geometry) {
  auto* b = new QPushButton(caption, parent);
  b->setGeometry(geometry);
  return b;
}

}  // namespace vortelle
