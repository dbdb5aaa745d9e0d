/*
 * Creates and destroys the program's windows, and tells whether a match, replay or joined game
 * already holds the program. The windows made on demand may be null, both in MatchLoopBusy and
 * during the teardown.
 */
#include "screens/forms.h"

#include "screens/about.h"
#include "screens/controllers.h"
#include "screens/key.h"
#include "screens/main.h"
#include "screens/net_play.h"
#include "screens/network.h"
#include "screens/options.h"
#include "screens/play.h"
#include "screens/replay_view.h"
#include "screens/replays.h"
#include "screens/settings.h"

namespace vortelle {

void CreateForms() {
  MainForm = new TMainForm();
  PlayForm = new TPlayForm();
  SettingsForm = new TSettingsForm();
  OptionForm = new TOptionForm();
  AboutForm = NewAboutForm();
  KeyForm = new TKeyForm();
  // Comes last because starting the pads sets a poll on the Settings window's host.
  StartPads();
}

bool MatchLoopBusy() {
  return (SettingsForm != nullptr && SettingsForm->MatchRunning()) ||
         (ReplayWindow != nullptr && ReplayWindow->Playing()) ||
         (NetworkForm != nullptr && NetworkForm->Joined() != nullptr);
}

void DestroyForms() {
  // Comes first because it takes that poll off the host, which needs SettingsForm alive. The six
  // lasting windows then go in the reverse of their creation order.
  StopPads();
  delete NetPlayWindow;
  NetPlayWindow = nullptr;
  delete NetworkForm;  // made when first asked for; a game hosted or joined ends with it
  NetworkForm = nullptr;
  delete ReplaysForm;  // made when first asked for
  ReplaysForm = nullptr;
  delete ReplayWindow;
  ReplayWindow = nullptr;
  delete KeyForm;
  KeyForm = nullptr;
  DestroyAboutForms();
  delete OptionForm;
  OptionForm = nullptr;
  delete SettingsForm;
  SettingsForm = nullptr;
  delete PlayForm;
  PlayForm = nullptr;
  delete MainForm;
  MainForm = nullptr;
}

}  // namespace vortelle
