#pragma once
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "gui_soak/monitor.h"

class QWidget;

namespace vortelle::soak {

struct TSoakOptions {
  int Seconds = 60;
  std::uint64_t Seed = 0;
  int HangMs = 10000;
  // The round's two 2000 ms waits take this share of their time.
  double SleepScale = 0.002;
  bool Trace = false;  // print every action
};

// Random key and mouse input across the six windows, one step each time the event loop comes
// back: the step queues the next one before it acts, so an action that does not return for a
// while (Go! runs the match, About and the message boxes are modal) still leaves the next step
// to run inside it. The steps depend only on the seed and what the windows show, so a seed
// replays the same session as long as timing does not change what they show.
//
// Besides crashes and hangs (the monitor's), a step fails the soak when the windows break the
// rules of the ways between them, when a message is not one the program is meant to show, or
// when bad input does not get its message: every custom map that cannot be used gets exactly
// its message at Go! and ends the match, and every picture export writes its file or, where a
// folder takes the name, says so.
class TSoakDriver {
 public:
  TSoakDriver(const TSoakOptions& options, TActionLog& log, TMonitor& monitor);

  // Makes the map files in the current directory, sets the windows up for short matches, shows
  // the title window and queues the first step. The event loop ends after the given seconds
  // once every window is closed again and no match runs.
  void Start();

  bool Failed() const { return !failure_.isEmpty(); }
  const QString& Failure() const { return failure_; }
  std::uint64_t Steps() const { return step_; }
  QString Summary() const;

 private:
  // What a custom map name gives at Go!: nothing when it loads, else its message; names the
  // soak did not make may give any of the map messages.
  struct TMapCase {
    QString Name;
    QString Message;
  };

  void PostStep();
  void Step();
  void Act();
  void WindDown();
  bool CheckWindows();
  void KeepMatchesShort();
  void Fail(const QString& why);
  void Log(const QString& action);
  void Count(const char* what) { ++counts_[what]; }

  void OnModal(QWidget* modal);
  void OnPopup(QWidget* popup);
  void OnTitle();
  void OnPlay(bool in_match);
  void OnSettings();
  void OnOptions();
  void OnKeyList();

  void ClickGo();
  void TypeOnTitle(char c);
  void ClickAt(QWidget* window);
  void TypeInto(QWidget* field, const QString& text);
  void SpinEditAction(QWidget* edit, const QStringList& texts, const QString& name);
  void ComboAction(QWidget* box, const QStringList& texts, const QString& name);
  void MakeMapFiles();
  const TMapCase* MapCase(const QString& name) const;
  static bool IsMapMessage(const QString& message);
  QStringList MessagesSince(qsizetype count) const;

  int Uniform(int lo, int hi);
  bool Chance(double p);
  template <class T>
  const T& Pick(const std::vector<T>& items) {
    return items[std::size_t(Uniform(0, int(items.size()) - 1))];
  }
  QString Pick(const QStringList& items) { return items[Uniform(0, int(items.size()) - 1)]; }

  const TSoakOptions options_;
  TActionLog& log_;
  TMonitor& monitor_;
  std::mt19937_64 rng_;
  QElapsedTimer clock_;
  std::uint64_t step_ = 0;
  std::uint32_t calendar_calls_ = 0;
  bool winding_down_ = false;
  bool stopped_ = false;
  std::uint64_t wind_down_steps_ = 0;
  QString failure_;

  std::vector<TMapCase> map_cases_;
  QStringList dialog_files_;  // what the Load Map dialog is given to choose
  // The latest message boxes the program showed, and how many it showed in all: an action
  // compares the count before and after it (the soak's own memory must stay flat too).
  QStringList messages_;
  qsizetype message_count_ = 0;
  QPointer<QWidget> modal_;  // the modal window the steps are working on
  std::map<std::string, std::uint64_t> counts_;
};

}  // namespace vortelle::soak
