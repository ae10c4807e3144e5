// The simulator window's scenarios ("Авто"): recording what the user does
// through the core's ScenarioRecorder and running a scenario through the
// core's ScenarioRun, the one that t16c test runs, so that both give the
// same results.
#include <algorithm>
#include <climits>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QTreeView>

#include "dialogs/native_paths.h"
#include "image/cp1251.h"
#include "simulator/ui/sim_list_models.h"
#include "simulator/ui/simulator_window.h"
#include "simulator/system_config.h"
#include "simulator/ui/system_config_dialog.h"
#include "simulator/ui/timeline_view.h"

namespace t16::simui {
namespace {

const QString kScenarioFilter = QStringLiteral("Сценарии (*.t16test);;Все файлы (*)");
const QString kScenarioSuffix = QStringLiteral("t16test");
constexpr std::uint32_t kCyclesPerProgressStep = 64;

// The kind of signal that a list row's item is followed as.
std::optional<sim::SignalKind> SignalKindOf(sim::ListItemKind kind) {
  // Parameter and output rows share one signal kind, so SignalOfRow tells them apart by index
  // alone. With no default branch a compiler can warn when a new enumerator has no case; the
  // return after the switch covers a value outside the enumeration.
  switch (kind) {
    case sim::ListItemKind::kGlobalFlag: return sim::SignalKind::kGlobalFlag;
    case sim::ListItemKind::kGlobalTimer: return sim::SignalKind::kGlobalTimer;
    case sim::ListItemKind::kLocalFlag: return sim::SignalKind::kLocalFlag;
    case sim::ListItemKind::kSavedFlag: return sim::SignalKind::kSavedFlag;
    case sim::ListItemKind::kLocalTimer: return sim::SignalKind::kLocalTimer;
    case sim::ListItemKind::kParameter:
    case sim::ListItemKind::kOutput: return sim::SignalKind::kParameter;
    case sim::ListItemKind::kRayFlag: return std::nullopt;  // the scenario language has no name for them
  }
  return std::nullopt;
}

// The lines of a scenario's run go to the event list with the cycle they came in.
class EventLogSink : public sim::CycleLineSink {
 public:
  // Keeps a reference, so the log must outlive the sink. RunScenario makes the sink on its stack
  // over the window's own log.
  explicit EventLogSink(sim::EventLog& log) : log_(log) {}
  void AddLine(std::uint32_t cycle, std::string_view line) override { log_.Add(cycle, line); }

 private:
  sim::EventLog& log_;
};

QString Utf8(const std::string& text) { return QString::fromStdString(text); }

// The files a scenario's problem may name: the scenario and its configuration.
QStringList ScenarioPaths(const QString& path, const sim::RunOptions& options) {
  return {path, options.config ? Utf8(*options.config) : QString()};
}

// An expectation that did not hold, in the window's words.
// The scenario's name is on the information line and the heading of the
// run: the line says only where in it, leaving the event list room.
QString UnmetText(const sim::Outcome& outcome, const sim::RunOptions& options) {
  const QString where = QStringLiteral("Строка %1 сценария: ").arg(outcome.origin.line);
  // An expectation about a value carries all that its message needs: what was expected, what was
  // found and after which cycle.
  if (!outcome.aboutLines) {
    return where + QStringLiteral("ожидалось %1 после цикла %2, найдено %3")
                       .arg(Utf8(outcome.expected))
                       .arg(outcome.cycle)
                       .arg(Utf8(outcome.found));
  }
  // The outcome of an expectation about lines does not carry the cycle range or the text, so these
  // are looked up by the scenario line they came from. The options must therefore be the ones that
  // the run was prepared with.
  const auto line = std::find_if(options.lineExpectations.begin(), options.lineExpectations.end(),
                                 [&](const sim::LineExpectation& l) { return l.origin.line == outcome.origin.line; });
  if (line == options.lineExpectations.end()) return where + Utf8(outcome.expected);
  // A line that had to appear has nothing to quote, so the message gives the range searched. A
  // line that had to be absent is quoted below with the cycle in which it turned up.
  if (line->present) {
    return where + QStringLiteral("в циклах %1..%2 нет строки с \"%3\"").arg(line->from).arg(line->to).arg(Utf8(line->text));
  }
  return where + QStringLiteral("в циклах %1..%2 не должно быть строки с \"%3\", а в цикле %4: \"%5\"")
                     .arg(line->from)
                     .arg(line->to)
                     .arg(Utf8(line->text))
                     .arg(outcome.foundIn)
                     .arg(Utf8(outcome.foundLine));
}

}  // namespace

// The object names in the table are the keys by which scenarioAction finds the actions, so a name
// changed here must be changed at its callers too. autoButton_ must already point at the button
// passed in, because the lookups below go through its menu.
void SimulatorWindow::BuildScenarioMenu(QPushButton* autoButton) {
  auto* menu = new QMenu(autoButton);
  menu->setObjectName(QStringLiteral("scenarioMenu"));
  autoButton->setMenu(menu);
  const struct {
    const char* name;
    const char* text;
    bool checkable;
    void (SimulatorWindow::*command)();
  } kActions[] = {
      {"recordScenarioAction", "Записать сценарий", true, &SimulatorWindow::RecordScenarioCommand},
      {"expectCurrentAction", "Ожидать текущее состояние", false, nullptr},
      {"saveScenarioAction", "Сохранить сценарий...", false, &SimulatorWindow::SaveScenarioCommand},
      {"runScenarioAction", "Выполнить сценарий...", false, &SimulatorWindow::RunScenarioCommand},
  };
  for (const auto& row : kActions) {
    QAction* action = menu->addAction(QString::fromUtf8(row.text));
    action->setObjectName(QString::fromLatin1(row.name));
    action->setCheckable(row.checkable);
    // The expectation command takes a list and a row, which a plain triggered connection cannot
    // supply, so its table entry is null and it is connected separately below.
    if (row.command) connect(action, &QAction::triggered, this, row.command);
  }
  menu->setToolTipsVisible(true);
  scenarioAction("expectCurrentAction")
      ->setToolTip(QStringLiteral("Во время записи: значение выбранной строки параметра, выхода или переменной"));
  // The list and its current row are read when the action is triggered, not when the menu is
  // built, so the command follows the list last used.
  connect(scenarioAction("expectCurrentAction"), &QAction::triggered, this, [this] {
    ExpectCurrentCommand(lastList_, listViews_[static_cast<std::size_t>(lastList_)]->currentIndex());
  });
  // What is enabled is worked out each time the menu opens, so a change of state need not refresh
  // the actions at once. The commands check their own conditions again.
  connect(menu, &QMenu::aboutToShow, this, &SimulatorWindow::EnableScenarioActions);
}

// Gives null for a name that is not in the menu; the callers use the result without testing it, so
// they must pass names from the table.
QAction* SimulatorWindow::scenarioAction(const char* name) const {
  return autoButton_->menu()->findChild<QAction*>(QString::fromLatin1(name));
}

void SimulatorWindow::EnableScenarioActions() {
  // The run button's enabled state stands for "there is a configuration to run";
  // RecordScenarioCommand asks the same question.
  const bool configured = runButton_->isEnabled();
  QAction* record = scenarioAction("recordScenarioAction");
  // While recording, the action stays available even without a configuration, since the same
  // action ends the recording. A running simulation disables it either way.
  record->setEnabled(!running_ && (configured || recording_));
  record->setChecked(recording_);
  const QModelIndex current = listViews_[static_cast<std::size_t>(lastList_)]->currentIndex();
  // An expectation is tied to the cycle after which the value is read, so there must have been at
  // least one cycle, and the selected row must have a name in the scenario language.
  scenarioAction("expectCurrentAction")
      ->setEnabled(recording_ && session_.counters.cycles > 0 && SignalOfRow(lastList_, current).has_value());
  // The recorder is kept after the recording stops, so a finished recording can still be saved.
  scenarioAction("saveScenarioAction")->setEnabled(recorder_.has_value());
  scenarioAction("runScenarioAction")->setEnabled(!running_);
}

// Finds the named signal behind a list row, or nothing when the row cannot be followed. The
// candidates are built for this call, so the match is returned as a copy and not as a pointer into
// them.
std::optional<sim::TraceSignal> SimulatorWindow::SignalOfRow(sim::SimList list, const QModelIndex& index) const {
  const StateListModel& rows = *listModels_[static_cast<std::size_t>(list)];
  // The index may be empty or belong to another list's model, and a list that shows no ray reports
  // a negative ray number, which must not reach the cast to size_t below.
  if (!index.isValid() || index.model() != &rows || rows.ray() < 0) return std::nullopt;
  const sim::ListItem item = rows.ItemAt(index.row());
  const auto kind = SignalKindOf(item.kind);
  if (!kind) return std::nullopt;
  // Global flags and timers are searched for in the program-wide signals, the other kinds among
  // the signals of the ray that the list shows.
  const bool global = *kind == sim::SignalKind::kGlobalFlag || *kind == sim::SignalKind::kGlobalTimer;
  const std::vector<sim::TraceSignal> candidates =
      global ? sim::GlobalSignals(model_) : sim::RaySignals(model_, static_cast<std::size_t>(rows.ray()));
  const auto found = std::find_if(candidates.begin(), candidates.end(), [&](const sim::TraceSignal& signal) {
    return signal.kind == *kind && signal.index == item.index;
  });
  if (found == candidates.end()) return std::nullopt;
  return *found;
}

void SimulatorWindow::RecordScenarioCommand() {
  if (recording_) {
    StopRecording();
    return;
  }
  scenarioAction("recordScenarioAction")->setChecked(false);
  if (!runButton_->isEnabled() || running_) return;
  // A scenario names its configuration by file, so that the bindings
  // replay exactly as they are: a configuration changed since it was
  // saved or loaded is saved first.
  const bool inFile = session_.configurationInFile && QFileInfo(session_.configurationFile).isFile();
  if (!inFile) {
    const BoxAnswer answer = session_.dialogs.Message(
        this, QStringLiteral("Внимание!"),
        QStringLiteral("Сценарий загружает системную конфигурацию из файла, а текущая конфигурация не сохранена.\n"
                       "Сохранить ее сейчас?"),
        BoxIcon::Question, BoxButtons::YesNo);
    if (answer != BoxAnswer::Yes) return;
    model_.settings.cycleTime = cycleTime_;
    model_.settings.displayPeriod = displayPeriod_;
    const QString saved = SaveConfigurationAs(session_, this);
    if (saved.isEmpty()) return;
    session_.configurationInfo = QDir::toNativeSeparators(QFileInfo(saved).absoluteFilePath());
  }
  InitCommand();
  recorder_.emplace();
  recorder_->Comment("записан в симуляторе");
  for (std::size_t ray = 0; ray < panel::kRayCount; ++ray) {
    const sim::RaySlot& slot = model_.rays[ray];
    if (slot.registered) recorder_->Comment("луч " + std::to_string(ray) + ": " + Cp1251ToUtf8(slot.function.name.view()));
  }
  recorder_->Config(session_.configurationFile.toStdString());
  // The cycle time may have been typed in "Конф" after the file was saved.
  recorder_->CycleTime(cycleTime_);
  recording_ = true;
  scenarioAction("recordScenarioAction")->setChecked(true);
  ShowInfo(QStringLiteral("Идет запись сценария..."));
}

void SimulatorWindow::StopRecording() {
  if (!recording_) return;
  recording_ = false;
  recorder_->RanTo(static_cast<std::uint32_t>(session_.counters.cycles));
  scenarioAction("recordScenarioAction")->setChecked(false);
  // Whatever ended it (the menu, Init, another cycle time, a scenario's run).
  ShowInfo(QStringLiteral("Запись сценария остановлена."));
}

void SimulatorWindow::ExpectCurrentCommand(sim::SimList list, const QModelIndex& index) {
  const std::uint64_t cycle = session_.counters.cycles;
  const auto signal = SignalOfRow(list, index);
  if (!recording_ || cycle == 0 || !signal) return;
  const int ray = listModels_[static_cast<std::size_t>(list)]->ray();
  recorder_->ExpectCurrent(static_cast<std::uint32_t>(cycle), model_, static_cast<std::size_t>(ray), *signal);
  ShowInfo(QStringLiteral("Идет запись сценария... Ожидание записано: %1 после цикла %2")
                         .arg(Utf8(signal->name))
                         .arg(cycle));
}

void SimulatorWindow::SaveScenarioCommand() {
  if (!recorder_) return;
  if (recording_) recorder_->RanTo(static_cast<std::uint32_t>(session_.counters.cycles));
  FileDialogRequest request;
  request.caption = QStringLiteral("Сохранить сценарий");
  request.directory = session_.workingDirectory;
  request.fileName = QStringLiteral("Сценарий.t16test");
  request.filter = kScenarioFilter;
  request.defaultSuffix = kScenarioSuffix;
  const QString path = session_.dialogs.SaveFileName(this, request);
  if (path.isEmpty()) return;
  // The save dialog's "replace?" must not turn a program into a scenario.
  if (QFileInfo::exists(path) && !path.endsWith(u'.' + kScenarioSuffix, Qt::CaseInsensitive)) {
    session_.dialogs.Message(this, QStringLiteral("Ошибка"),
                             QStringLiteral("Файл %1 не является сценарием и не может быть им заменен.")
                                 .arg(QDir::toNativeSeparators(path)),
                             BoxIcon::Warning, BoxButtons::Ok);
    return;
  }
  const WriteResult written = recorder_->Save(path.toStdString());
  if (!written.ok) {
    session_.dialogs.Message(this, QStringLiteral("Ошибка"),
                             SaveFailedText(path, Utf8(written.error)),
                             BoxIcon::Warning, BoxButtons::Ok);
    return;
  }
  ShowInfo(QStringLiteral("Сценарий сохранен: %1%2")
                         .arg(QDir::toNativeSeparators(path),
                              recording_ ? QStringLiteral("; запись продолжается") : QString()));
}

void SimulatorWindow::RunScenarioCommand() {
  if (running_) return;
  FileDialogRequest request;
  request.caption = QStringLiteral("Выполнить сценарий");
  request.directory = session_.workingDirectory;
  request.filter = kScenarioFilter;
  request.defaultSuffix = kScenarioSuffix;
  const QString path = session_.dialogs.OpenFileName(this, request);
  if (path.isEmpty()) return;
  sim::RunOptions options;
  if (auto problem = sim::ReadScenarioFile(path.toStdString(), options)) {
    session_.dialogs.Message(this, QStringLiteral("Ошибка"),
                             QStringLiteral("Сценарий не выполнен:\n") + WithNativePaths(Utf8(*problem), ScenarioPaths(path, options)),
                             BoxIcon::Warning, BoxButtons::Ok);
    return;
  }
  // The scenario sets up rays of its own; hand-made bindings not in a file would be lost.
  if (sim::AnyRayRegistered(model_) && !session_.configurationInFile && !session_.configurationFromScenario) {
    const BoxAnswer answer = session_.dialogs.Message(
        this, QStringLiteral("Внимание!"),
        QStringLiteral("Сценарий задает свою системную конфигурацию; текущая не сохранена и будет потеряна.\n"
                       "Выполнить сценарий?"),
        BoxIcon::Question, BoxButtons::OkCancel);
    if (answer != BoxAnswer::Ok) return;
  }
  RunScenario(path, options);
}

void SimulatorWindow::RunScenario(const QString& path, const sim::RunOptions& options) {
  const QString name = QFileInfo(path).fileName();
  // A scenario that cannot run (an unknown name, a configuration file it
  // cannot use) leaves the window as it was: the user's rays, times and
  // recording.
  const sim::SimModel before = model_;
  // Where t16c test starts: the program as compiled, no ray registered.
  sim::ClearConfiguration(model_);
  sim::ScenarioRun::Prepared prepared = sim::ScenarioRun::Prepare(model_, options);
  for (const std::string& note : prepared.notes) {
    session_.dialogs.Message(this, QStringLiteral("Внимание"), Utf8(note), BoxIcon::Warning, BoxButtons::Ok);
  }
  if (!prepared.run) {
    model_ = before;
    session_.dialogs.Message(this, QStringLiteral("Ошибка"),
                             QStringLiteral("Сценарий не выполнен:\n") +
                                 WithNativePaths(Utf8(prepared.problem.message), ScenarioPaths(path, options)),
                             BoxIcon::Warning, BoxButtons::Ok);
    return;
  }
  StopRecording();
  scenarioOutcomes_.clear();
  session_.configurationInFile = false;
  // The scenario's file holds what it set up: another run may replace it unasked.
  session_.configurationFromScenario = true;
  session_.configurationInfo = QStringLiteral("конфигурация сценария %1").arg(QDir::toNativeSeparators(path));
  cycleTime_ = model_.settings.cycleTime;
  displayPeriod_ = model_.settings.displayPeriod;
  StartCycleTimer();
  RebuildForConfiguration();
  // Prepare ran Init: the counters, the timelines and the event list start here.
  session_.counters.Restart(model_.settings);
  timelines_.Record(model_, session_.counters.cycles);
  vcd_.Start(model_);
  eventLog_.Add(0, "—————— Сценарий " + name.toStdString() + " ——————");
  const bool stopped = RunScenarioCycles(*prepared.run, name, options);
  scenarioOutcomes_ = prepared.run->outcomes();
  ShowConfigured();
  const auto held = std::count_if(scenarioOutcomes_.begin(), scenarioOutcomes_.end(),
                                  [](const sim::Outcome& outcome) { return outcome.met; });
  const QString result = QStringLiteral("выполнено ожиданий %1 из %2").arg(held).arg(scenarioOutcomes_.size());
  ShowInfo(stopped ? QStringLiteral("Сценарий %1 остановлен после цикла %2: %3")
                                   .arg(name)
                                   .arg(prepared.run->cyclesRun())
                                   .arg(result)
                             : QStringLiteral("Сценарий %1: %2").arg(name, result));
}

bool SimulatorWindow::RunScenarioCycles(sim::ScenarioRun& run, const QString& name, const sim::RunOptions& options) {
  // Shown only once the run has taken longer than the delay; its button
  // stops the run after the cycle under way.
  const int total = static_cast<int>(std::min<std::uint32_t>(run.cycles(), INT_MAX));
  QProgressDialog progress(QStringLiteral("Выполняется сценарий %1...").arg(name), QStringLiteral("Остановить"), 0,
                           total, this);
  progress.setObjectName(QStringLiteral("scenarioProgress"));
  progress.setWindowTitle(QStringLiteral("Сценарий"));
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(session_.scenarioProgressDelayMs);
  progress.setAutoReset(false);
  progress.setValue(0);
  EventLogSink sink(eventLog_);
  std::vector<TimelineView::Mark> marks;
  bool stopped = false;
  while (!run.finished()) {
    for (const sim::Outcome& outcome : run.RunCycle(sink)) {
      if (outcome.met) continue;
      const QString text = UnmetText(outcome, options);
      eventLog_.Add(outcome.cycle, text.toStdString());
      marks.push_back({outcome.cycle, text});
    }
    session_.counters.Follow(model_.settings);
    timelines_.Record(model_, session_.counters.cycles);
    vcd_.Sample(model_);
    // The dialog handles the window's events at each step it is given:
    // every 64th cycle keeps that cheap beside a cycle's work.
    if (run.cyclesRun() % kCyclesPerProgressStep == 0) {
      progress.setValue(static_cast<int>(std::min<std::uint32_t>(run.cyclesRun(), INT_MAX)));
      if (progress.wasCanceled()) {
        stopped = !run.finished();
        break;
      }
    }
  }
  timelineView_->SetMarks(std::move(marks));
  return stopped;
}

}  // namespace t16::simui
