// "Симулятор конфигурационной обработки ППКОП Торнал-16": runs the compiled
// program over the model one cycle at a time or continuously, and shows one
// ray's variables, parameters and outputs and every line the program wrote.
// The window owns no simulation data; the model keeps it between openings.
#pragma once

#include <QDialog>
#include <QTimer>

#include "interpreter.h"
#include "simulator_session.h"
#include "trace.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace t16::simui {

class TimelineView;

class SimulatorWindow : public QDialog, private sim::EventSink {
  Q_OBJECT

 public:
  // The cycles the timeline keeps: a few hundred, as far as a wide window shows.
  static constexpr std::size_t kTimelineCycles = 400;

  explicit SimulatorWindow(SimulatorSession& session, QWidget* parent = nullptr);
  ~SimulatorWindow() override;

  void InitCommand();
  void StepCommand();
  void RunCommand();
  void StopCommand();
  void ConfigureCommand();
  void ClearCommand();
  void SaveEventsCommand();
  void ExitCommand();
  // One tick of the cycle timer.
  void Tick();
  // A double click on a parameter: its state dialog.
  void ChangeParameterState(QTreeWidgetItem* item);

  bool running() const { return running_; }
  int shownRay() const { return shownRay_; }
  QTimer& cycleTimer() { return cycleTimer_; }
  const sim::Timeline& timeline() const { return timeline_; }

  void done(int result) override;

 private:
  void AddLine(std::string_view line) override;
  void FillRayList();
  // The ray of the selected row of the ray list, or -1.
  int SelectedRay() const;
  // Rebuilds the four lists for another ray; only the icons for the same one.
  void Refresh(int ray);
  void ShowRay(int ray);
  void UpdateIcons();
  void UpdateCounters();
  void EnableRunButtons(bool enabled);
  void StartCycleTimer();
  void SaveRunSettings();
  void RunCycles(int count);

  SimulatorSession& session_;
  sim::SimModel& model_;
  bool running_ = false;
  bool settingsSaved_ = false;
  int shownRay_ = -1;
  std::uint32_t cycleTime_;
  std::uint32_t displayPeriod_;
  QTimer cycleTimer_;    // cycles
  QTimer displayTimer_;  // list refresh, when cycles run faster than the display period
  sim::Timeline timeline_{kTimelineCycles};

  QPushButton* initButton_ = nullptr;
  QPushButton* stepButton_ = nullptr;
  QPushButton* runButton_ = nullptr;
  QPushButton* stopButton_ = nullptr;
  QPushButton* configButton_ = nullptr;
  QComboBox* speedCombo_ = nullptr;
  QComboBox* rayCombo_ = nullptr;
  QTreeWidget* parameterList_ = nullptr;
  QTreeWidget* globalList_ = nullptr;
  QTreeWidget* localList_ = nullptr;
  QTreeWidget* outputList_ = nullptr;
  QTreeWidget* eventList_ = nullptr;
  QLineEdit* infoLine_ = nullptr;
  QLineEdit* cycleTimeField_ = nullptr;
  QLineEdit* simulatedTimeField_ = nullptr;
  QLineEdit* cycleCountField_ = nullptr;
  TimelineView* timelineView_ = nullptr;
};

}  // namespace t16::simui
