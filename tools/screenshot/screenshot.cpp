// Plays a match of one scripted person against three computer riders on the offscreen
// platform and saves the play window, as it shows at one tick, to a PNG file.
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPushButton>
#include <cstdio>

#include "engine/match.h"
#include "platform/application.h"
#include "platform/controls.h"
#include "platform/fonts.h"
#include "platform/message.h"
#include "platform/spin_edit.h"
#include "screens/forms.h"
#include "screens/main.h"
#include "screens/options.h"
#include "screens/play.h"
#include "screens/settings.h"

namespace {

using namespace vortelle;

// The last scripted key falls at tick 380, so the picture at tick 420 shows a rider that has had
// all five, unless the round ends sooner.
constexpr int kShotTick = 420;

// Rider 1's player: the tick after which a key is pressed.
struct TScriptedKey {
  // Compared for equality with the match's tick, so an entry for tick 0 would not fire: the hook
  // returns early there.
  int tick;
  int key;
};
constexpr TScriptedKey kKeys[] = {
    {60, Qt::Key_L}, {150, Qt::Key_K}, {230, Qt::Key_J}, {330, Qt::Key_K}, {380, Qt::Key_L}};

}  // namespace

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: vortelle-screenshot OUTPUT.png\n");
    return 2;
  }
  const QString output = QString::fromLocal8Bit(argv[1]);
  // Failure is the starting value. Only a successful save in the hook sets 0, so a match that ends
  // without a picture exits with 1.
  int status = 1;
  SetErrorSink([](const QString& m) { std::fprintf(stderr, "%s\n", qPrintable(m)); });
  for (const QString& problem : LoadFonts()) std::fprintf(stderr, "%s\n", qPrintable(problem));

  CreateForms();
  SettingsForm->PlayersEdit->SetValue(4);
  SettingsForm->RoundsEdit->SetValue(1);
  OptionForm->SpeedRatioEdit->SetValue(0);
  OptionForm->BulletsCBox->SetItemIndex(1);
  OptionForm->BStrengthCBox->SetItemIndex(1);
  OptionForm->ComboBox1->SetItemIndex(1);  // the "Border" map
  // Index 0 is rider 1, who is left out here because the scripted keys steer that one.
  for (int r = 1; r < 4; ++r) {
    OptionForm->PlayerCBox[std::size_t(r)]->SetItemIndex(1);
    OptionForm->DifficultCBox[std::size_t(r)]->SetItemIndex(2);
  }
  TQtMatchHost& host = SettingsForm->Host();
  host.SetSleepScale(0.0);
  host.SetCalendar([] { return 1000u; });
  host.SetMessageHook([&](const TMessagePoint& p) {
    if (p.Match == nullptr || p.Paused || p.Match->Tick() == 0) return;
    const int tick = p.Match->Tick();
    // The key is posted, not handled on the spot: it reaches PlayForm when events are next
    // processed. Qt's queue owns the posted event and deletes it.
    for (const TScriptedKey& k : kKeys)
      if (k.tick == tick)
        QCoreApplication::postEvent(PlayForm,
                                    new QKeyEvent(QEvent::KeyPress, k.key, Qt::NoModifier));
    // A round that is over before the chosen tick still gives a picture. Pending events run first,
    // so that waiting repaints and keys are dealt with before the window is grabbed.
    if (tick == kShotTick || p.Match->RoundOver()) {
      QCoreApplication::processEvents();
      if (PlayForm->grab().toImage().save(output, "PNG")) status = 0;
      PlayForm->close();
    }
  });

  MainForm->show();
  MainForm->NewGame1Click();
  QCoreApplication::processEvents();
  SettingsForm->GoBtnClick();
  DestroyForms();
  if (status != 0) std::fprintf(stderr, "no picture was saved\n");
  return status;
}
