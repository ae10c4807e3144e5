// "Симулятор конфигурационной обработки ППКОП Торнал-16": runs the compiled
// program over the model one cycle at a time or continuously, and shows one
// ray's variables, parameters and outputs and every line the program wrote.
// The window owns no simulation data; the model keeps it between openings.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <optional>

#include <QDialog>
#include <QTimer>

#include "platform/safe_write.h"
#include "simulator/event_log.h"
#include "simulator/interpreter.h"
#include "simulator/scenario/scenario.h"
#include "simulator/ui/simulator_session.h"
#include "simulator/trace.h"
#include "simulator/vcd_writer.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QSpinBox;
class QTreeView;

namespace t16::simui {

class EventListModel;
class StateListModel;
class TimelineView;

class SimulatorWindow : public QDialog, private sim::EventSink {
  Q_OBJECT

 public:
  // The cycles the timeline keeps: a few hundred, as far as a wide window shows.
  static constexpr std::size_t kTimelineCycles = 400;

  explicit SimulatorWindow(SimulatorSession& session, QWidget* parent = nullptr);
  ~SimulatorWindow() override;

  void InitCommand();
  // The cycles of the count beside "Шаг".
  void StepCommand();
  // Cycles until the program writes a line, at most the session's limit.
  void UntilEventCommand();
  void RunCommand();
  void StopCommand();
  void ConfigureCommand();
  void ClearCommand();
  void SaveEventsCommand();
  // "Сохранить временную диаграмму (VCD)...": the run since its Init, every
  // registered ray's signals, as t16c simulate --vcd writes them.
  void SaveVcdCommand();
  const sim::VcdRecording& vcdRecording() const { return vcd_; }
  void ExitCommand();
  // "?": the language reference at its chapter on the simulator.
  void HelpCommand();

  // "Авто": recording what the user does as a scenario, and running one.
  // Recording starts from Init with the configuration in a file; every
  // state the user sets is recorded before the cycle it comes in.
  void RecordScenarioCommand();
  // An expectation of the row's value after the cycle just run.
  void ExpectCurrentCommand(sim::SimList list, const QModelIndex& index);
  void SaveScenarioCommand();
  // Init, then the whole scenario at once; the unmet expectations go to the
  // event list and the timeline, the count of those held to the info line.
  void RunScenarioCommand();
  bool recording() const { return recording_; }
  // The outcomes of the last scenario run in the window, as the core decided them.
  const std::vector<sim::Outcome>& scenarioOutcomes() const { return scenarioOutcomes_; }
  // The action of the "Авто" menu and the lists' context menu, by object name.
  QAction* scenarioAction(const char* name) const;

  // One tick of the cycle timer.
  void Tick();
  // A double click on a parameter row: its state dialog.
  void ChangeParameterState(const QModelIndex& index);

  bool running() const { return running_; }
  int shownRay() const { return shownRay_; }
  QTimer& cycleTimer() { return cycleTimer_; }
  // The shown ray's timeline.
  const sim::Timeline& timeline() const { return timelines_.Of(shownRay_); }
  const sim::EventLog& eventLog() const { return eventLog_; }
  StateListModel& listModel(sim::SimList list) { return *listModels_[static_cast<std::size_t>(list)]; }

  void done(int result) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void AddLine(std::string_view line) override;
  // Asks for a file to save to and writes it with `write`; a failure is said
  // in a box. False when cancelled or failed.
  bool SaveThroughDialog(const QString& caption, const QString& fileName, const QString& filter,
                         const std::function<WriteResult(const std::string& path)>& write);
  void FillRayList();
  // The ray of the selected row of the ray list, or -1.
  int SelectedRay() const;
  // Rebuilds the four lists for another ray; only the icons for the same one.
  void Refresh(int ray);
  void ShowRay(int ray);
  void UpdateIcons();
  void UpdateCounters();
  // The event list catches up with the log; the notice says what the limit dropped.
  void ShowNewEvents();
  void EnableRunButtons(bool enabled);
  // Init, the step and its count, until an event: what a continuous run locks.
  void EnableStepping(bool enabled);
  void StartCycleTimer();
  void SaveRunSettings();
  void RunCycles(int count);
  // After the model's configuration changed under the window: the ray list
  // and the timelines anew.
  void RebuildForConfiguration();
  // The run buttons, the shown ray and the counters for the rays registered now.
  void ShowConfigured();
  // A changed program lost the configuration: offers its last file again.
  void OfferLastConfiguration();
  void ResizeToScreen();
  void BuildScenarioMenu(QPushButton* autoButton);
  void EnableScenarioActions();
  void StopRecording();
  // The information line is narrower than its longer texts: it shows their
  // beginning, and its tooltip the whole.
  void ShowInfo(const QString& text);
  // The signal a row of a list shows, for an expectation; none for a row
  // that no scenario can name (a time parameter, a ray state flag).
  std::optional<sim::TraceSignal> SignalOfRow(sim::SimList list, const QModelIndex& index) const;
  void RunScenario(const QString& path, const sim::RunOptions& options);
  // The cycles of a prepared run; true when the user stopped it before its end.
  bool RunScenarioCycles(sim::ScenarioRun& run, const QString& name, const sim::RunOptions& options);

  SimulatorSession& session_;
  sim::SimModel& model_;
  bool running_ = false;
  bool settingsSaved_ = false;
  int shownRay_ = -1;
  std::uint32_t cycleTime_;
  std::uint32_t displayPeriod_;
  QTimer cycleTimer_;    // cycles
  QTimer displayTimer_;  // list refresh, when cycles run faster than the display period
  sim::RayTimelines timelines_{kTimelineCycles};
  sim::VcdRecording vcd_;
  sim::EventLog eventLog_;
  std::optional<sim::ScenarioRecorder> recorder_;  // kept for saving after the recording stops
  bool recording_ = false;
  std::vector<sim::Outcome> scenarioOutcomes_;
  // The list whose current row "Ожидать текущее состояние" of the menu takes.
  sim::SimList lastList_ = sim::SimList::kParameters;
  // By SimList: parameters, globals, locals, outputs.
  std::array<StateListModel*, 4> listModels_{};
  EventListModel* eventModel_ = nullptr;

  QPushButton* initButton_ = nullptr;
  QPushButton* stepButton_ = nullptr;
  QPushButton* runButton_ = nullptr;
  QPushButton* stopButton_ = nullptr;
  QPushButton* untilEventButton_ = nullptr;
  QSpinBox* stepCountField_ = nullptr;
  QPushButton* configButton_ = nullptr;
  QPushButton* autoButton_ = nullptr;
  std::array<QTreeView*, 4> listViews_{};  // by SimList
  QComboBox* speedCombo_ = nullptr;
  QComboBox* rayCombo_ = nullptr;
  QTreeView* parameterList_ = nullptr;
  QTreeView* eventList_ = nullptr;
  QLabel* dropNotice_ = nullptr;
  QLineEdit* infoLine_ = nullptr;
  QLineEdit* cycleTimeField_ = nullptr;
  QLineEdit* simulatedTimeField_ = nullptr;
  QLineEdit* cycleCountField_ = nullptr;
  TimelineView* timelineView_ = nullptr;
};

}  // namespace t16::simui
