/*
 * Builds the About window from controls at fixed places over one stored picture, and keeps the
 * windows made so far in a list that owns them. NewAboutForm adds a window to that list, drops the
 * earlier hidden ones and returns the new one; it leaves AboutForm for the caller to set. One
 * image control reacts to clicks by reaching into the Options window, so OptionForm must exist by
 * then.
 */
#include "screens/about.h"

#include <QPainter>
#include <QPushButton>
#include <memory>
#include <vector>

#include "maps/stored_pictures.h"
#include "platform/controls.h"
#include "platform/fonts.h"
#include "platform/message.h"
#include "screens/options.h"

namespace vortelle {

TAboutForm* AboutForm = nullptr;

namespace {

// The list owns the windows made by NewAboutForm, while AboutForm merely points to one of them.
// Being a static inside the function, it comes into being at the first call.
std::vector<std::unique_ptr<TAboutForm>>& AboutForms() {
  static std::vector<std::unique_ptr<TAboutForm>> forms;
  return forms;
}

// The 15 x 15 symbol before the year: a "c" in a ring.
QPixmap CopyrightSymbol() {
  QPixmap pm(15, 15);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(ToQColor(clAqua), 1.2));
  p.drawEllipse(QRectF(1, 1, 13, 13));
  // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. The arc
  // starts at 40 degrees and sweeps 280 to end at 320, so the 80 degrees left open on the right
  // make it a "c".
  p.drawArc(QRectF(4.5, 4.5, 6, 6), 40 * 16, 280 * 16);
  return pm;
}

TLabel* AquaLabel(QWidget* parent, const QString& caption, int left, int top, int height) {
  auto* label = new TLabel(parent, caption, left, top, clAqua);
  label->setFont(SansFont(height));
  label->adjustSize();
  return label;
}

}  // namespace

TAboutForm::TAboutForm()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint) {
  setWindowTitle(QStringLiteral("About Vortelle"));
  setFont(SansFont(13));
  SetFormColor(this, clBtnFace);
  setFixedSize(593, 460);

  // The picture drawn unscaled from the control's corner, which lies 48 left and 32 above the
  // client area.
  Image1 = new TImage(this);
  // The picture ends at x = -48 + 640 = 592 and y = -32 + 425 = 393, so the labels from 400 down
  // stand below it. It is created before the other controls because later siblings are stacked on
  // top.
  Image1->setGeometry(-48, -32, 640, 425);
  Image1->setPixmap(QPixmap::fromImage(StoredPicture(TStoredPicture::Logo)));

  Image4 = new TImage(this);
  Image4->setGeometry(288, 0, 41, 41);
  Image4->setToolTip(
      QStringLiteral("Millions of people died for the American flag. What have WE "
                     "done to show our patriotism?"));
  Image4->OnClick = [this] { Guarded([this] { Image4Click(); }); };

  Image3 = new TImage(this);
  Image3->setGeometry(13, 224, 121, 145);
  Image3->setToolTip(QStringLiteral("The author of Vortelle, Quarnel Software"));

  Label6 = AquaLabel(this, QStringLiteral("oftware"), 352, 160, 19);
  // Short enough to end on the black left of the letters.
  Label3 = AquaLabel(this, QStringLiteral("Made by Quarnel Software"), 24, 376, 11);
  Label5 = AquaLabel(this, QStringLiteral("Copyright"), 496, 376, 11);
  Image2 = new TImage(this);
  Image2->setGeometry(543, 376, 15, 15);
  Image2->setPixmap(CopyrightSymbol());
  Label4 = AquaLabel(this, QStringLiteral("2026"), 560, 376, 11);
  for (QWidget* w : {static_cast<QWidget*>(Label5), static_cast<QWidget*>(Image2),
                     static_cast<QWidget*>(Label4)})
    w->setToolTip(QStringLiteral("Vortelle 1.0, made by Quarnel Software in 2026"));

  Label7 = new TLabel(this, QStringLiteral("Freeware"), 268, 400, clRed);
  Label1 = new TLabel(this, QStringLiteral("Mail: vortelle@quarnel.example"), 8, 424, clBlue);
  Label2 = new TLabel(this, QStringLiteral("Web: quarnel.example/vortelle"), 8, 440, clBlue);

  Button1 = new QPushButton(QStringLiteral("OK"), this);
  Button1->setGeometry(270, 424, 53, 25);
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
}

void TAboutForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  CenterOnScreen(this);
}

void TAboutForm::Image4Click() {
  OptionForm->ComboBox1->AddItem(QStringLiteral("Logo"));
}

TAboutForm* NewAboutForm() {
  std::vector<std::unique_ptr<TAboutForm>>& forms = AboutForms();
  forms.push_back(std::make_unique<TAboutForm>());
  // The vector may move its elements when it grows or erases, but the window itself stays where it
  // is, so this pointer remains good. The new window is not visible yet either, which is why the
  // erase has to spare it by its address.
  TAboutForm* made = forms.back().get();
  // An earlier About window is never shown again, yet one that has been shown keeps a
  // window-sized drawing buffer: every Help > About would add a megabyte for good.
  std::erase_if(forms, [made](const auto& f) { return f.get() != made && !f->isVisible(); });
  return made;
}

// Clearing the list deletes the windows, whether shown or not, so the pointer into it has to go as
// well.
void DestroyAboutForms() {
  AboutForms().clear();
  AboutForm = nullptr;
}

}  // namespace vortelle
