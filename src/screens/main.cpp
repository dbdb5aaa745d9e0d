/*
 * Builds the title window and carries out its menu commands, mostly by bringing other windows to
 * the front. The constructor connects most menu entries to a handler, which runs inside Guarded.
 * The play, Settings and Controllers windows must already exist when their entries are chosen,
 * while the replay, network and key windows are made on first use. Typed characters take a
 * separate path: the key handler filters them, the export object consumes them, and two labels
 * over the picture are then redrawn from its state.
 */
#include "screens/main.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScopeGuard>

#include "maps/stored_pictures.h"
#include "platform/application.h"
#include "platform/controls.h"
#include "platform/fonts.h"
#include "platform/message.h"
#include "platform/palette.h"
#include "screens/about.h"
#include "screens/controllers.h"
#include "screens/keys.h"
#include "screens/network.h"
#include "screens/play.h"
#include "screens/replays.h"
#include "screens/settings.h"

namespace vortelle {

TMainForm* MainForm = nullptr;

namespace {

constexpr int kTitleClientWidth = 481, kTitleClientHeight = 336;

}  // namespace

TMainForm::TMainForm() {
  setWindowTitle(QStringLiteral(
      "Vortelle        Version 1.0                                   Quarnel Software"));
  setFont(SansFont(13));
  SetFormColor(this, clBtnFace);

  Game1 = menuBar()->addMenu(QStringLiteral("Game"));
  NewGame1 = Game1->addAction(QStringLiteral("&New Game..."));
  NewGame1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
  NetworkGame1 = Game1->addAction(QStringLiteral("Ne&twork Game..."));
  Replays1 = Game1->addAction(QStringLiteral("&Replays..."));
  Controllers1 = Game1->addAction(QStringLiteral("&Controllers..."));
  Keys1 = Game1->addAction(QStringLiteral("&Keys..."));
  N1 = Game1->addSeparator();
  Sound1 = Game1->addAction(QStringLiteral("&Sound"));
  Sound1->setCheckable(true);
  Sound1->setChecked(true);
  Colours1 = Game1->addMenu(QStringLiteral("Colo&urs"));
  ColoursClassic1 = Colours1->addAction(QStringLiteral("&Classic"));
  ColoursSafe1 = Colours1->addAction(QStringLiteral("Colour-&blind safe"));
  // An action group is exclusive by default, so checking one entry unchecks the other. The initial
  // check comes before the toggled signal is connected, so building the window does not run
  // ColoursClick.
  auto* colours = new QActionGroup(this);
  for (QAction* a : {ColoursClassic1, ColoursSafe1}) {
    a->setCheckable(true);
    colours->addAction(a);
  }
  (ActivePalette() == TPalette::ColourSafe ? ColoursSafe1 : ColoursClassic1)->setChecked(true);
  RestoreDefaults1 = Game1->addAction(QStringLiteral("Restore &Defaults"));
  N2 = Game1->addSeparator();
  Exit1 = Game1->addAction(QStringLiteral("E&xit"));
  Help1 = menuBar()->addMenu(QStringLiteral("Help"));
  About1 = Help1->addAction(QStringLiteral("&About..."));
  connect(NewGame1, &QAction::triggered, this, [this] { Guarded([this] { NewGame1Click(); }); });
  connect(NetworkGame1, &QAction::triggered, this,
          [this] { Guarded([this] { NetworkGame1Click(); }); });
  connect(Replays1, &QAction::triggered, this, [this] { Guarded([this] { Replays1Click(); }); });
  connect(Controllers1, &QAction::triggered, this,
          [this] { Guarded([this] { Controllers1Click(); }); });
  connect(Keys1, &QAction::triggered, this, [this] { Guarded([this] { Keys1Click(); }); });
  // Restore Defaults and the remembered values check an entry without a click: toggled covers both.
  connect(ColoursSafe1, &QAction::toggled, this, [this] { Guarded([this] { ColoursClick(); }); });
  connect(Exit1, &QAction::triggered, this, [this] { Guarded([this] { Exit1Click(); }); });
  connect(About1, &QAction::triggered, this, [this] { Guarded([this] { About1Click(); }); });

  // The title picture fills the client area at every size.
  Image1 = new TImage(this);
  Image1->setScaledContents(true);
  Image1->setPixmap(QPixmap::fromImage(StoredPicture(TStoredPicture::Title)));
  // An explicit minimum replaces the widget's own minimum size hint, so the window can be made
  // smaller than the picture.
  Image1->setMinimumSize(1, 1);
  setCentralWidget(Image1);

  // The x of 0 is provisional: ShowExportState centres both labels before it shows them.
  Label1 = new TLabel(Image1, QStringLiteral("Print Picture"), 0, 8, clBlue);
  Label1->setAutoFillBackground(true);
  Label1->hide();
  Label2 = new TLabel(Image1, QStringLiteral("Picture Saved"), 0, 32, clBlue);
  Label2->setAutoFillBackground(true);
  Label2->hide();

  // A main window's size includes its menu bar, so the bar's height is added to leave the picture
  // its full 336 rows; a bar 22 high gives a window 358 high.
  resize(kTitleClientWidth, kTitleClientHeight + menuBar()->sizeHint().height());
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Only the first show centres the window; when it is shown again after a game it stays where the
  // player left it.
  if (!placed_) {
    placed_ = true;
    CenterOnScreen(this);
  }
}

void TMainForm::SetPlace(const QPoint& place) {
  // Set so that a first show after this call does not centre the window over the given place.
  placed_ = true;
  move(place);
}

void TMainForm::NewGame1Click() {
  PlayForm->ShowForGame();
  hide();
  PlayForm->LayOut(TLayoutCause::NewGame);
  // Settings is shown and activated last, so that it ends up in front of the play window.
  SettingsForm->show();
  SettingsForm->raise();
  SettingsForm->activateWindow();
}

void TMainForm::Replays1Click() {
  if (ReplaysForm == nullptr) ReplaysForm = new TReplaysForm();
  ReplaysForm->show();
  ReplaysForm->raise();
  ReplaysForm->activateWindow();
}

void TMainForm::NetworkGame1Click() {
  if (NetworkForm == nullptr) NetworkForm = new TNetworkForm();
  NetworkForm->show();
  NetworkForm->raise();
  NetworkForm->activateWindow();
}

void TMainForm::Controllers1Click() {
  ControllersForm->show();
  ControllersForm->raise();
  ControllersForm->activateWindow();
}

void TMainForm::Keys1Click() {
  if (KeysForm == nullptr) {
    // A window of its own that goes with the title window.
    KeysForm = new TKeysForm(this);
    // OnKeysChange is looked up at each change, so it may be set after this window is made; the
    // test matters because calling an empty std::function throws.
    KeysForm->OnChange = [this] {
      if (OnKeysChange) OnKeysChange();
    };
    // The title window owns this one and deletes it; clearing the global then keeps it from
    // pointing at a destroyed window.
    connect(KeysForm, &QObject::destroyed, [] { KeysForm = nullptr; });
  }
  KeysForm->show();
  KeysForm->raise();
  KeysForm->activateWindow();
}

void TMainForm::ColoursClick() {
  const TPalette palette = ColoursSafe1->isChecked() ? TPalette::ColourSafe : TPalette::Classic;
  // Leaves without repainting when the checked entry already matches the palette in use.
  if (palette == ActivePalette()) return;
  SetActivePalette(palette);
  // Every arena window converts its whole picture again at its next paint.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) w->update();
}

void TMainForm::Exit1Click() {
  QCoreApplication::quit();
}

void TMainForm::About1Click() {
  AboutForm = NewAboutForm();
  SetHintHidePause(7500);
  // Runs an event loop of its own, so the next line is reached only once the About window is
  // finished.
  AboutForm->exec();
  AboutForm->hide();
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // The title window is the main window: closing it ends the program.
  event->accept();
  // Quitting is explicit because other windows may still be open and would keep the program
  // running.
  QCoreApplication::quit();
}

void TMainForm::keyPressEvent(QKeyEvent* event) {
  const QString text = event->text();
  // Keys without text, such as Shift alone, and characters beyond 8 bits are not passed on: é
  // (233) goes through, € (8364) does not.
  if (text.size() == 1 && text.at(0).unicode() < 256) {
    const char c = char(text.at(0).unicode());
    Guarded([&] { FormKeyPress(c); });
  }
  QMainWindow::keyPressEvent(event);
}

void TMainForm::FormKeyPress(char key) {
  // The guard refreshes the labels on the way out, even if OnChar throws.
  const auto show = qScopeGuard([this] { ShowExportState(); });
  export_.OnChar(key);
}

void TMainForm::ShowExportState() {
  // Both labels stand centred near the top of the title picture.
  const int w = Image1->width();
  // The caption holds the typed 8-bit characters: Latin-1, as the key handler made them.
  const std::string& caption = export_.Label1Caption();
  // The caption is set before the width is read, so the centring uses the new text; a label 81
  // wide on a picture 481 wide lands at x = 200.
  Label1->SetCaption(QString::fromLatin1(caption.data(), qsizetype(caption.size())));
  Label1->move((w - Label1->width()) / 2, 8);
  Label1->setVisible(export_.Label1Visible());
  Label2->move((w - Label2->width()) / 2, 32);
  Label2->setVisible(export_.Label2Visible());
}

}  // namespace vortelle
