// What the simulator's windows share with the application for its whole run:
// the one model, the seam through which they ask the user, and the few
// things that outlive a window (the configuration's information text and
// file, the chosen run speed; the file and the speed also outlive the
// application, through QSettings).
#pragma once

#include <functional>

#include <QDialog>
#include <QString>
#include <QTimer>

#include "dialogs/dialogs.h"
#include "simulator/event_log.h"
#include "simulator/sim_model.h"

namespace t16::simui {

// How a continuous run advances: one cycle per display period, one cycle per
// cycle time (the panel's own pace), or as many cycles as the window can show.
enum class RunSpeed { kDisplayPace = 0, kRealTime = 1, kFastest = 2 };

// The cycle count and the simulated time as the window shows them: 64-bit,
// following the model's 32-bit fields past their wrap, which the simulated
// time reaches after 49 days of simulated time, 23 s of the fastest run at
// the longest cycle time. The model's fields keep their width: the run
// settings are stored in it as they always were.
struct WideCounters {
  std::uint64_t cycles = 0;
  std::uint64_t simulatedMs = 0;

  // Adds what the model's fields advanced since the last look; called after
  // every cycle, so that neither can have gone round in between.
  void Follow(const sim::SimSettings& settings) {
    cycles += static_cast<std::uint32_t>(settings.cycleCount - static_cast<std::uint32_t>(cycles));
    simulatedMs += static_cast<std::uint32_t>(settings.simulatedTime - static_cast<std::uint32_t>(simulatedMs));
  }
  // Init, or a model that was replaced: the model's fields as they are.
  void Restart(const sim::SimSettings& settings) {
    cycles = settings.cycleCount;
    simulatedMs = settings.simulatedTime;
  }
  // On opening: these go on where they were unless the model's fields moved
  // without them (a recompiled program starts at 0).
  void Resume(const sim::SimSettings& settings) {
    if (static_cast<std::uint32_t>(cycles) != settings.cycleCount ||
        static_cast<std::uint32_t>(simulatedMs) != settings.simulatedTime) {
      Restart(settings);
    }
  }
};

struct SimulatorSession {
  SimulatorSession(sim::SimModel& m, Dialogs& d) : model(m), dialogs(d) {}

  sim::SimModel& model;
  Dialogs& dialogs;
  QString configurationInfo;  // shown by the system configuration across its openings
  // The configuration file last saved or loaded, and whether the model still
  // holds what it holds (a change in "Конф" or a scenario's run says no).
  QString configurationFile;
  bool configurationInFile = false;
  // The model holds what a scenario's run set up, which that scenario's file
  // sets up again: nothing a second run would lose. A change in "Конф" or a
  // loaded file says no.
  bool configurationFromScenario = false;
  // Some ray was registered in this run of the application: a model without
  // one since was reset by a changed program, not merely never configured.
  bool configuredInThisRun = false;
  QString workingDirectory;   // where configuration files are proposed
  RunSpeed speed = RunSpeed::kDisplayPace;
  std::size_t eventLimit = sim::EventLog::kDefaultLimit;  // lines the event list keeps
  WideCounters counters;
  // "до события" gives up after this many cycles without a line.
  std::size_t untilEventLimit = 100'000;
  // A scenario's run shows its progress, with a button that stops it, once
  // it has run this long.
  int scenarioProgressDelayMs = 1000;

  // Opens the language reference at a chapter ("simulator"); the
  // application fills it in, the window only asks.
  std::function<void(QWidget* owner, const QString& chapter)> showHelp;

  // Every modal window the simulator opens goes through here, so tests can
  // answer them; returns the dialog's result.
  std::function<int(QDialog&)> runModal = [](QDialog& dialog) { return dialog.exec(); };
  // Starts the cycle timer; false when the system would not start it.
  std::function<bool(QTimer&, int)> startTimer = [](QTimer& timer, int ms) {
    timer.start(ms);
    return timer.isActive();
  };
};

// The configuration file and the run speed, as the last run of the
// application left them; missing or unknown values leave the defaults.
void RestoreRememberedSettings(SimulatorSession& session);
void RememberSettings(const SimulatorSession& session);

}  // namespace t16::simui
