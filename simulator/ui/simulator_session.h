// What the simulator's windows share with the application for its whole run:
// the one model, the seam through which they ask the user, and the few
// things that outlive a window (the configuration's information text, the
// chosen run speed).
#pragma once

#include <functional>

#include <QDialog>
#include <QString>
#include <QTimer>

#include "dialogs.h"
#include "event_log.h"
#include "sim_model.h"

namespace t16::simui {

// How a continuous run advances: one cycle per display period, one cycle per
// cycle time (the panel's own pace), or as many cycles as the window can show.
enum class RunSpeed { kDisplayPace = 0, kRealTime = 1, kFastest = 2 };

struct SimulatorSession {
  SimulatorSession(sim::SimModel& m, Dialogs& d) : model(m), dialogs(d) {}

  sim::SimModel& model;
  Dialogs& dialogs;
  QString configurationInfo;  // shown by the system configuration across its openings
  QString workingDirectory;   // where configuration files are proposed
  RunSpeed speed = RunSpeed::kDisplayPace;
  std::size_t eventLimit = sim::EventLog::kDefaultLimit;  // lines the event list keeps

  // Every modal window the simulator opens goes through here, so tests can
  // answer them; returns the dialog's result.
  std::function<int(QDialog&)> runModal = [](QDialog& dialog) { return dialog.exec(); };
  // Starts the cycle timer; false when the system would not start it.
  std::function<bool(QTimer&, int)> startTimer = [](QTimer& timer, int ms) {
    timer.start(ms);
    return timer.isActive();
  };
};

}  // namespace t16::simui
