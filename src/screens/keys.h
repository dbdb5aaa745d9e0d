#pragma once
#include <QWidget>
#include <array>
#include <functional>

#include "input/key_bindings.h"

class QLabel;
class QPushButton;

namespace vortelle {

// Game > Keys...: each rider's five keys and the pause key, each on a button; a click on one
// and the next key pressed gives that action the key, unless another action has it or it is
// Esc or F11 (the status line says why). Two presets set the whole table.
class TKeysForm : public QWidget {
 public:
  explicit TKeysForm(QWidget* parent = nullptr);

  // Button of rider r's action a (r 0 to 3), and the pause key's.
  std::array<std::array<QPushButton*, kKeyActions>, kMaxPlayers> KeyBtn{};
  QPushButton* PauseBtn = nullptr;
  QPushButton* ClassicBtn = nullptr;
  QPushButton* LaptopBtn = nullptr;
  QPushButton* CloseBtn = nullptr;
  QLabel* Status = nullptr;  // what the last key did, or what to do now

  // Called after every change of the keys.
  std::function<void()> OnChange;

  // Waits for the key of slot; the next key press gives it (as a click on its button does).
  void StartChoosing(TKeySlot slot);
  bool Choosing() const { return choosing_; }
  // A key for the slot waited for: taken or refused.
  void KeyChosen(int key);
  void Preset(const TKeyBindings& keys);
  // Shows the keys in use.
  void ShowKeys();

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QPushButton* Button(TKeySlot slot) const;
  void StopChoosing();

  bool choosing_ = false;
  TKeySlot slot_;
  bool placed_ = false;
};

extern TKeysForm* KeysForm;

}  // namespace vortelle
