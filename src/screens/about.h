#pragma once
#include <QDialog>

class QPushButton;

namespace vortelle {

class TImage;
class TLabel;

// The About window: the maker's picture and credits. A click on the small flag in the picture
// adds one more "Logo" entry to the Options window's map list.
class TAboutForm : public QDialog {
  Q_OBJECT

 public:
  TAboutForm();

  TImage* Image1 = nullptr;  // the maker's picture
  TImage* Image2 = nullptr;  // the year notice's symbol
  TImage* Image3 = nullptr;  // over the photograph
  TImage* Image4 = nullptr;  // over the flag
  TLabel* Label1 = nullptr;
  TLabel* Label2 = nullptr;
  TLabel* Label3 = nullptr;
  TLabel* Label4 = nullptr;
  TLabel* Label5 = nullptr;
  TLabel* Label6 = nullptr;
  TLabel* Label7 = nullptr;
  QPushButton* Button1 = nullptr;

  void Image4Click();

 protected:
  void showEvent(QShowEvent* event) override;
};

// The current About window: the one created at start-up, then the one of the latest Help >
// About.
extern TAboutForm* AboutForm;

// Creates one more About window and destroys the earlier ones that are not on show; the last
// one lives until the program ends (DestroyAboutForms).
TAboutForm* NewAboutForm();
void DestroyAboutForms();

}  // namespace vortelle
