/*
 * Runs the simulator's model and shows what it did in lists, counters, an event log and a
 * timeline. Cycles asked for by a step, the search for an event or the cycle timer go through
 * RunCycles, which feeds the counters, the timelines and the VCD recording after each one; Refresh
 * and UpdateCounters then bring the widgets up to date. A new configuration goes through
 * RebuildForConfiguration, InitCommand and ShowConfigured, in that order. The cycle time and the
 * display period are kept here and go back to the model's settings when the window closes.
 */
#include "simulator/ui/simulator_window.h"

#include "platform/safe_write.h"

#include <QComboBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMenu>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

#include "image/cp1251.h"
#include "platform/safe_write.h"
#include "simulator/event_log.h"
#include "simulator/ui/dialog_parts.h"
#include "simulator/parameter_display.h"
#include "simulator/ui/sim_list_models.h"
#include "simulator/ui/state_dialogs.h"
#include "simulator/ui/state_icon.h"
#include "simulator/system_config.h"
#include "simulator/ui/system_config_dialog.h"
#include "simulator/ui/timeline_view.h"

namespace t16::simui {
namespace {

constexpr std::string_view kInitMarker = "—————— Иниц ——————";
// The most cycles "Шаг" runs at one press: a few seconds of 128 busy rays.
constexpr int kMostCyclesAtOnce = 100'000;
// How long one tick of the fastest run may keep the window from its events.
constexpr qint64 kFastestSliceMs = 12;
// At the display pace the lists follow every cycle only when a cycle is shown
// at least this many ms; at a shorter period they follow the refresh timer.
constexpr std::uint32_t kRefreshEveryTickFrom = 1000;

// The model may be null, as for the list of active devices. Equal row heights spare the view from
// measuring each row, which counts for a long event log.
QTreeView* MakeList(const char* name, QAbstractItemModel* model, QWidget* parent) {
  auto* list = new QTreeView(parent);
  list->setObjectName(QString::fromLatin1(name));
  list->setModel(model);
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setItemsExpandable(false);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setColumnWidth(0, 180);
  list->setMinimumWidth(180);
  return list;
}

QLineEdit* MakeCounter(const char* name, QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(QString::fromLatin1(name));
  field->setReadOnly(true);
  field->setEnabled(false);
  field->setAlignment(Qt::AlignRight);
  // Thirteen digits: a year of simulated milliseconds.
  field->setMinimumWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("0000000000000")) + 12);
  return field;
}

}  // namespace

// The widgets are made and connected first, since the initialisation at the end fills them:
// FillRayList needs the ray combo, UpdateCounters the event model and the counter fields.
SimulatorWindow::SimulatorWindow(SimulatorSession& session, QWidget* parent)
    : QDialog(parent),
      session_(session),
      model_(session.model),
      cycleTime_(session.model.settings.cycleTime),
      displayPeriod_(session.model.settings.displayPeriod),
      eventLog_(session.eventLimit) {
  setObjectName(QStringLiteral("simulatorWindow"));
  setWindowTitle(QStringLiteral("Симулятор конфигурационной обработки ППКОП Торнал-16"));
  setWindowFlag(Qt::WindowMaximizeButtonHint);

  // The run buttons with their keys, shown on them. F6 to F9 are free in the
  // main window, whose keys are F1, F3, F5 and Ctrl with a letter.
  const struct {
    QPushButton* SimulatorWindow::*button;
    const char* text;
    const char* name;
    QKeySequence key;
    void (SimulatorWindow::*command)();
  } kRunButtons[] = {
      {&SimulatorWindow::initButton_, "Иниц", "initButton", QKeySequence(Qt::Key_F6), &SimulatorWindow::InitCommand},
      {&SimulatorWindow::stepButton_, "Шаг", "stepButton", QKeySequence(Qt::Key_F7), &SimulatorWindow::StepCommand},
      {&SimulatorWindow::untilEventButton_, "до события", "untilEventButton", QKeySequence(Qt::SHIFT | Qt::Key_F7),
       &SimulatorWindow::UntilEventCommand},
      {&SimulatorWindow::runButton_, "Непр", "runButton", QKeySequence(Qt::Key_F8), &SimulatorWindow::RunCommand},
      {&SimulatorWindow::stopButton_, "Стоп", "stopButton", QKeySequence(Qt::Key_F9), &SimulatorWindow::StopCommand},
  };
  for (const auto& row : kRunButtons) {
    const QString key = row.key.toString(QKeySequence::NativeText);
    QPushButton* button = MakeButton(QStringLiteral("%1 %2").arg(QString::fromUtf8(row.text), key), row.name, this);
    // A shortcut of its own rather than the button's, which would press it
    // only after the animation of a click.
    connect(new QShortcut(row.key, this), &QShortcut::activated, button, [button] {
      if (button->isEnabled()) button->click();
    });
    button->setToolTip(QStringLiteral("%1 (%2)").arg(QString::fromUtf8(row.text), key));
    connect(button, &QPushButton::clicked, this, row.command);
    this->*row.button = button;
  }
  stepCountField_ = new QSpinBox(this);
  stepCountField_->setObjectName(QStringLiteral("stepCountField"));
  stepCountField_->setRange(1, kMostCyclesAtOnce);
  stepCountField_->setToolTip(QStringLiteral("Сколько циклов выполняет \"Шаг\""));
  stepCountField_->setAccelerated(true);
  speedCombo_ = new QComboBox(this);
  speedCombo_->setObjectName(QStringLiteral("speedCombo"));
  // The items stand in the order of RunSpeed: the index is cast to the enum and back, so a new
  // speed needs the same place in both.
  speedCombo_->addItems({QStringLiteral("по периоду"), QStringLiteral("реальное время"),
                         QStringLiteral("максимально")});
  speedCombo_->setItemData(0, QStringLiteral("Один цикл за период отображения"), Qt::ToolTipRole);
  speedCombo_->setItemData(1, QStringLiteral("Один цикл за время цикла опроса"), Qt::ToolTipRole);
  speedCombo_->setItemData(2, QStringLiteral("Так быстро, как успевает окно"), Qt::ToolTipRole);
  speedCombo_->setToolTip(QStringLiteral("Скорость непрерывной симуляции"));
  speedCombo_->setCurrentIndex(static_cast<int>(session_.speed));
  autoButton_ = MakeButton(QStringLiteral("Авто"), "autoButton", this);
  autoButton_->setToolTip(QStringLiteral("Сценарии: запись, сохранение и выполнение"));
  BuildScenarioMenu(autoButton_);
  configButton_ = MakeButton(QStringLiteral("Конф"), "configButton", this);
  rayCombo_ = new QComboBox(this);
  rayCombo_->setObjectName(QStringLiteral("rayCombo"));
  rayCombo_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  rayCombo_->setMinimumContentsLength(14);
  QPushButton* clearButton = MakeButton(QStringLiteral("Очистить"), "clearButton", this);
  QPushButton* saveEventsButton = MakeButton(QStringLiteral("Сохранить события..."), "saveEventsButton", this);
  QPushButton* saveVcdButton =
      MakeButton(QStringLiteral("Сохранить временную диаграмму (VCD)..."), "saveVcdButton", this);
  saveVcdButton->setToolTip(QStringLiteral("Все циклы с последней инициализации, все лучи, для GTKWave"));
  QPushButton* helpButton = MakeButton(QStringLiteral("?"), "helpButton", this);
  helpButton->setMaximumWidth(helpButton->fontMetrics().horizontalAdvance(QStringLiteral("???")) + 16);
  // Not the default button: Enter presses the button that has the focus (keyPressEvent).
  QPushButton* exitButton = MakeButton(QStringLiteral("Выход"), "exitButton", this);

  // Two rows: with their keys on them the run buttons leave one row of a
  // 1280-pixel screen too little room for the ray list.
  auto* top = new QHBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{initButton_, stepButton_, stepCountField_, untilEventButton_,
                                                    runButton_, speedCombo_, stopButton_, autoButton_, configButton_}) {
    top->addWidget(w);
  }
  top->addStretch(1);
  top->addWidget(helpButton);
  top->addWidget(exitButton);
  auto* rayRow = new QHBoxLayout;
  auto* rayLabel = new QLabel(QStringLiteral("Луч:"), this);
  rayLabel->setBuddy(rayCombo_);
  rayRow->addWidget(rayLabel);
  rayRow->addWidget(rayCombo_, 1);
  rayRow->addWidget(clearButton);
  rayRow->addWidget(saveVcdButton);

  // One model per list, in the order of SimList.
  struct ListRow {
    sim::SimList list;
    const char* name;
    const char* column;
  };
  constexpr ListRow kLists[] = {
      {sim::SimList::kParameters, "parameterList", "состояние/имя параметра:"},
      {sim::SimList::kGlobals, "globalList", "состояние/имя переменной:"},
      {sim::SimList::kLocals, "localList", "состояние/имя переменной:"},
      {sim::SimList::kOutputs, "outputList", "состояние/имя выхода:"},
  };
  std::array<QTreeView*, 4> views{};
  for (const ListRow& row : kLists) {
    auto* model = new StateListModel(model_, row.list, QString::fromUtf8(row.column), this);
    listModels_[static_cast<std::size_t>(row.list)] = model;
    views[static_cast<std::size_t>(row.list)] = MakeList(row.name, model, this);
  }
  listViews_ = views;
  for (const ListRow& row : kLists) {
    QTreeView* list = views[static_cast<std::size_t>(row.list)];
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this, which = row.list] { lastList_ = which; });
    connect(list, &QTreeView::customContextMenuRequested, this, [this, list, which = row.list](const QPoint& at) {
      const QModelIndex index = list->indexAt(at);
      QMenu menu(this);
      QAction* expect = menu.addAction(QStringLiteral("Ожидать текущее состояние"));
      // Needs a recording under way, a cycle already run, and a row that SignalOfRow finds a
      // signal for; otherwise the entry shows but is grey.
      expect->setEnabled(recording_ && session_.counters.cycles > 0 && SignalOfRow(which, index));
      if (menu.exec(list->viewport()->mapToGlobal(at)) == expect) ExpectCurrentCommand(which, index);
    });
  }
  parameterList_ = views[static_cast<std::size_t>(sim::SimList::kParameters)];
  parameterList_->setSelectionMode(QAbstractItemView::SingleSelection);
  auto* activeList = MakeList("activeDeviceList", nullptr, this);
  activeList->setHeaderHidden(true);
  activeList->setEnabled(false);
  eventModel_ = new EventListModel(eventLog_, this);
  eventList_ = MakeList("eventList", eventModel_, this);
  dropNotice_ = new QLabel(this);
  dropNotice_->setObjectName(QStringLiteral("eventDropNotice"));
  dropNotice_->setWordWrap(true);
  dropNotice_->hide();
  auto* events = new QWidget(this);
  auto* eventColumn = new QVBoxLayout(events);
  eventColumn->setContentsMargins(0, 0, 0, 0);
  eventColumn->addWidget(eventList_, 1);
  eventColumn->addWidget(dropNotice_);
  struct Cell {
    const char* label;
    QWidget* list;
    QWidget* buddy;
  };
  auto view = [&views](sim::SimList list) { return views[static_cast<std::size_t>(list)]; };
  const Cell cells[2][3] = {
      {{"Параметры:", parameterList_, parameterList_},
       {"Глобальные переменные:", view(sim::SimList::kGlobals), view(sim::SimList::kGlobals)},
       {"Локальные переменные:", view(sim::SimList::kLocals), view(sim::SimList::kLocals)}},
      {{"Выходы:", view(sim::SimList::kOutputs), view(sim::SimList::kOutputs)},
       {"Активные устройства:", activeList, activeList},
       {"События:", events, eventList_}}};
  auto* grid = new QGridLayout;
  // Each row of cells takes two grid rows, headings above and lists below: r = 1 gives grid rows 2
  // and 3. Only the list rows stretch.
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 3; ++c) {
      auto* label = new QLabel(QString::fromUtf8(cells[r][c].label), this);
      label->setBuddy(cells[r][c].buddy);
      if (cells[r][c].buddy == eventList_) {
        // Saving belongs with the list it saves.
        auto* heading = new QHBoxLayout;
        heading->addWidget(label, 1);
        heading->addWidget(saveEventsButton);
        grid->addLayout(heading, r * 2, c);
      } else {
        grid->addWidget(label, r * 2, c);
      }
      grid->addWidget(cells[r][c].list, r * 2 + 1, c);
      grid->setRowStretch(r * 2 + 1, 1);
    }
    // Here r serves as a column number: its values 0 and 1 give the first two columns a stretch of
    // 1, and the third gets its own below.
    grid->setColumnStretch(r, 1);
  }
  grid->setColumnStretch(2, 2);  // the event lines are the longest

  infoLine_ = new QLineEdit(this);
  infoLine_->setObjectName(QStringLiteral("infoLine"));
  infoLine_->setReadOnly(true);
  cycleTimeField_ = MakeCounter("cycleTimeField", this);
  simulatedTimeField_ = MakeCounter("simulatedTimeField", this);
  cycleCountField_ = MakeCounter("cycleCountField", this);
  // The counters on a row of their own, and the information line below them
  // across the whole window: a scenario's result, with its file's name,
  // shows whole there and not cut off at the counters.
  auto* counters = new QHBoxLayout;
  const struct {
    const char* label;
    QLineEdit* field;
  } kCounters[] = {{"Цикл опроса, мс:", cycleTimeField_},
                   {"Время симуляции, мс:", simulatedTimeField_},
                   {"Циклов:", cycleCountField_}};
  for (const auto& cell : kCounters) {
    auto* label = new QLabel(QString::fromUtf8(cell.label), this);
    label->setBuddy(cell.field);
    counters->addWidget(label);
    counters->addWidget(cell.field);
    counters->addSpacing(8);
  }
  counters->addStretch(1);
  auto* info = new QHBoxLayout;
  auto* infoLabel = new QLabel(QStringLiteral("Инфо:"), this);
  infoLabel->setBuddy(infoLine_);
  info->addWidget(infoLabel);
  info->addWidget(infoLine_, 1);
  // Longer than even the whole width, the text is there in full as the tooltip.
  connect(infoLine_, &QLineEdit::textChanged, infoLine_, [this](const QString& text) {
    infoLine_->setToolTip(text);
    // Setting the text leaves the cursor at its end, where a long line would show its tail and not
    // its beginning.
    infoLine_->setCursorPosition(0);
  });

  auto* lists = new QWidget(this);
  grid->setContentsMargins(0, 0, 0, 0);
  lists->setLayout(grid);
  timelineView_ = new TimelineView(&timelines_.Of(-1), this);
  auto* timelineArea = new QScrollArea(this);
  timelineArea->setObjectName(QStringLiteral("timelineArea"));
  timelineArea->setWidget(timelineView_);
  timelineArea->setWidgetResizable(true);
  timelineArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  timelineArea->setMinimumHeight(80);
  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->addWidget(lists);
  splitter->addWidget(timelineArea);
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);
  splitter->setSizes({400, 220});
  splitter->setChildrenCollapsible(false);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(rayRow);
  layout->addWidget(splitter, 1);
  layout->addLayout(counters);
  layout->addLayout(info);

  connect(configButton_, &QPushButton::clicked, this, &SimulatorWindow::ConfigureCommand);
  connect(clearButton, &QPushButton::clicked, this, &SimulatorWindow::ClearCommand);
  connect(saveEventsButton, &QPushButton::clicked, this, &SimulatorWindow::SaveEventsCommand);
  connect(saveVcdButton, &QPushButton::clicked, this, &SimulatorWindow::SaveVcdCommand);
  connect(exitButton, &QPushButton::clicked, this, &SimulatorWindow::ExitCommand);
  connect(helpButton, &QPushButton::clicked, this, &SimulatorWindow::HelpCommand);
  // The activated signal comes only from the user's choice, so filling the combo or restoring its
  // index in code refreshes nothing by itself.
  connect(rayCombo_, &QComboBox::activated, this, [this] { Refresh(SelectedRay()); });
  connect(parameterList_, &QTreeView::activated, this, &SimulatorWindow::ChangeParameterState);
  connect(speedCombo_, &QComboBox::activated, this, [this](int index) {
    session_.speed = static_cast<RunSpeed>(index);
    RememberSettings(session_);
    // The interval depends on the speed only during a run; idle, the timer keeps the display
    // period and needs no restart.
    if (running_) StartCycleTimer();
  });
  connect(&cycleTimer_, &QTimer::timeout, this, &SimulatorWindow::Tick);
  // The ray already shown, so this only updates icons and never rebuilds the rows.
  connect(&displayTimer_, &QTimer::timeout, this, [this] { Refresh(shownRay_); });

  // Initialisation, in the order the run settings need.
  session_.counters.Resume(model_.settings);
  timelines_.Rebuild(model_);
  timelines_.Record(model_, session_.counters.cycles);
  vcd_.Start(model_);
  FillRayList();
  stopButton_->setEnabled(false);
  cycleTimeField_->setText(QString::number(cycleTime_));
  StartCycleTimer();
  const sim::SimSettings& settings = model_.settings;
  // A model whose program was reloaded starts out with no ray shown and the run buttons off, even
  // when the configured field is still set.
  const bool restore = settings.configured && !settings.reloaded;
  EnableRunButtons(restore);
  // The saved index may no longer fit: with 5 saved and three rays in the list, the first ray
  // stays, as FillRayList chose it.
  if (restore && settings.rayListSelection >= 0 && settings.rayListSelection < rayCombo_->count()) {
    rayCombo_->setCurrentIndex(settings.rayListSelection);
  }
  ShowRay(restore ? SelectedRay() : -1);
  UpdateCounters();
  // Late, because it may ask the user and then rebuild and initialise a window that has to be
  // complete by then.
  OfferLastConfiguration();
  ResizeToScreen();
}

void SimulatorWindow::ResizeToScreen() {
  // Room for the title bar and the borders Windows adds around the window,
  // so that on a 1366×768 screen the whole window is above the taskbar.
  const QSize kFrame(16, 40);
  const QSize kPreferred(1100, 680);
  const QScreen* shown = screen();
  // With 1024×728 available, 1008×688 is left inside the frame and the window becomes 1008×680.
  // The minimum size hint wins over the screen, and without a screen the preferred size is taken
  // as it is.
  resize(shown ? kPreferred.boundedTo(shown->availableSize() - kFrame).expandedTo(minimumSizeHint()) : kPreferred);
}

SimulatorWindow::~SimulatorWindow() {
  SaveRunSettings();
  // Hidden while the models' data still lives: QDialog hides the window only
  // after the members are gone, and the lists laid out again on hiding would
  // read the event list's destroyed lines.
  hide();
}

// The combo holds registered rays only, so its index is not the ray's number: rays 2 and 5 stand
// at 0 and 1. The number goes along as item data, from which SelectedRay reads it. With no ray
// registered the combo stays empty and SelectedRay gives -1.
void SimulatorWindow::FillRayList() {
  rayCombo_->clear();
  for (int ray = 0; ray < static_cast<int>(panel::kRayCount); ++ray) {
    const sim::RaySlot& slot = model_.rays[ray];
    if (!slot.registered) continue;
    rayCombo_->addItem(QStringLiteral("луч № %1 :: %2 ").arg(ray).arg(FromProgram(slot.function.name.view())), ray);
  }
  if (rayCombo_->count() > 0) rayCombo_->setCurrentIndex(0);
}

int SimulatorWindow::SelectedRay() const { return rayCombo_->currentIndex() < 0 ? -1 : rayCombo_->currentData().toInt(); }

void SimulatorWindow::EnableRunButtons(bool enabled) {
  runButton_->setEnabled(enabled);
  EnableStepping(enabled);
}

// Apart from EnableRunButtons because RunCommand shuts these while "Непр" stays enabled; pressing
// that again merely starts the timers anew.
void SimulatorWindow::EnableStepping(bool enabled) {
  for (QWidget* w : std::initializer_list<QWidget*>{initButton_, stepButton_, stepCountField_, untilEventButton_}) {
    w->setEnabled(enabled);
  }
}

void SimulatorWindow::keyPressEvent(QKeyEvent* event) {
  // Enter presses the focused button, or steps from the field of the count;
  // elsewhere it does nothing, where it once asked to leave.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Inside the count field the focus can be on the spin box or on its inner line edit, hence the
    // test for an ancestor as well.
    QWidget* focus = focusWidget();
    if (auto* button = qobject_cast<QAbstractButton*>(focus)) {
      if (button->isEnabled()) button->click();
    } else if (focus && (focus == stepCountField_ || stepCountField_->isAncestorOf(focus))) {
      if (stepButton_->isEnabled()) stepButton_->click();
    }
    // Not handed on to QDialog, which would answer Enter by pressing a default button.
    return;
  }
  QDialog::keyPressEvent(event);
}

// Starts the cycle timer anew at the interval the present state calls for, so it has to be called
// after a change of running_, the speed or either time. Idle and at the display pace that is the
// display period, in real time the cycle time; the fastest run takes 0, which fires whenever no
// events wait.
void SimulatorWindow::StartCycleTimer() {
  int interval = static_cast<int>(displayPeriod_);
  if (running_ && session_.speed == RunSpeed::kRealTime) interval = static_cast<int>(cycleTime_);
  if (running_ && session_.speed == RunSpeed::kFastest) interval = 0;
  cycleTimer_.stop();
  if (!session_.startTimer(cycleTimer_, interval)) {
    session_.dialogs.Message(this, QStringLiteral("Ошибка"), QStringLiteral("Таймер цикла опроса не установлен!"),
                             BoxIcon::Stop, BoxButtons::Ok);
  }
  // Faster than the display period, the lists follow on a timer of their own.
  displayTimer_.stop();
  if (running_ && session_.speed != RunSpeed::kDisplayPace) displayTimer_.start(static_cast<int>(displayPeriod_));
}

// Rows are rebuilt only for another ray; for the same one the icons are updated in place. After a
// new configuration the same number may mean other parameters, which is why
// RebuildForConfiguration sets shownRay_ to -1.
void SimulatorWindow::Refresh(int ray) {
  if (ray == shownRay_) {
    UpdateIcons();
  } else {
    ShowRay(ray);
  }
}

void SimulatorWindow::ShowRay(int ray) {
  shownRay_ = ray;
  for (StateListModel* list : listModels_) list->ShowRay(ray);
  timelineView_->Show(&timelines_.Of(ray));
}

void SimulatorWindow::UpdateIcons() {
  timelineView_->update();
  for (StateListModel* list : listModels_) list->Refresh();
}

// Shows the session's 64-bit counters and not the model's fields, which wrap at 32 bits. New event
// lines are taken in here too, so the step commands and Tick make this call after their cycles.
void SimulatorWindow::UpdateCounters() {
  ShowNewEvents();
  cycleTimeField_->setText(QString::number(cycleTime_));
  simulatedTimeField_->setText(QString::number(session_.counters.simulatedMs));
  cycleCountField_->setText(QString::number(session_.counters.cycles));
}

void SimulatorWindow::AddLine(std::string_view line) {
  // The cycle that is running: the count advances at its end.
  eventLog_.Add(session_.counters.cycles + 1, line);
}

void SimulatorWindow::ShowNewEvents() {
  eventModel_->Sync();
  const std::uint64_t dropped = eventLog_.dropped();
  dropNotice_->setVisible(dropped > 0);
  if (dropped > 0) {
    dropNotice_->setText(QStringLiteral("Хранятся только последние строки, не более %1; более ранних удалено: %2")
                             .arg(eventLog_.limit())
                             .arg(dropped));
  }
}

// The order within a cycle matters. RunCycle gets this window, and the lines it writes come in
// through AddLine before the counter moves; Follow then adds what the model's fields advanced, and
// the timelines record under the new number. With 41 cycles done, the lines of the next one carry
// 42, and so does its timeline entry. Following once for a whole batch could miss a wrap of the
// 32-bit time.
void SimulatorWindow::RunCycles(int count) {
  model_.settings.cycleTime = cycleTime_;
  for (int i = 0; i < count; ++i) {
    sim::RunCycle(model_, *this);
    session_.counters.Follow(model_.settings);
    timelines_.Record(model_, session_.counters.cycles);
    vcd_.Sample(model_);
  }
}

// Starts the simulation over with the present configuration. A recording and the timeline's marks
// belong to the run that ends, so they go first. After the reset the counters restart, and only
// then is the initial state recorded under the new count.
void SimulatorWindow::InitCommand() {
  model_.settings.cycleTime = cycleTime_;
  cycleTimeField_->setText(QString::number(cycleTime_));
  StopRecording();
  timelineView_->SetMarks({});
  sim::ResetSimulation(model_);
  // Follow would not do here: a count that falls from 100 to 0 would look like a wrap and add
  // 4294967196.
  session_.counters.Restart(model_.settings);
  timelines_.Record(model_, session_.counters.cycles);
  vcd_.Start(model_);
  // Where one run ends and the next begins; a list still empty needs no mark.
  if (eventLog_.size() > 0) eventLog_.Add(session_.counters.cycles, kInitMarker);
  UpdateCounters();
  Refresh(SelectedRay());
}

// All the cycles run in this one call, without a return to the event loop, so the window does not
// answer until they are done; the range of the count field bounds the wait.
void SimulatorWindow::StepCommand() {
  RunCycles(stepCountField_->value());
  Refresh(SelectedRay());
  UpdateCounters();
}

void SimulatorWindow::UntilEventCommand() {
  // Lines added are counted, not lines held: a log at its limit drops one for each it takes, and
  // its size would stay the same.
  const std::uint64_t before = eventLog_.added();
  std::size_t cycles = 0;
  // Stops after the first cycle that wrote anything, with all the lines of that cycle in the log,
  // or at the limit, so a configuration that stays silent cannot hold the window for ever.
  while (eventLog_.added() == before && cycles < session_.untilEventLimit) {
    RunCycles(1);
    ++cycles;
  }
  if (eventLog_.added() == before) {
    ShowInfo(QStringLiteral("За %1 циклов не появилось ни одной строки.").arg(cycles));
  } else {
    ShowInfo(QString());
  }
  Refresh(SelectedRay());
  UpdateCounters();
}

void SimulatorWindow::RunCommand() {
  running_ = true;
  stopButton_->setEnabled(true);
  EnableStepping(false);
  configButton_->setEnabled(false);
  autoButton_->setEnabled(false);
  ShowInfo(QStringLiteral("Идет процесс непрерывной симуляции..."));
  StartCycleTimer();
}

void SimulatorWindow::ShowInfo(const QString& text) {
  infoLine_->setText(text);
  infoLine_->setCursorPosition(0);
  infoLine_->setToolTip(text);
}

void SimulatorWindow::StopCommand() {
  running_ = false;
  stopButton_->setEnabled(false);
  EnableStepping(true);
  configButton_->setEnabled(true);
  autoButton_->setEnabled(true);
  // With running_ off this puts the cycle timer back to the display period and stops the display
  // timer; the refresh after it shows the state of the last cycle, which the lists may not have
  // reached.
  StartCycleTimer();
  Refresh(SelectedRay());
  ShowInfo(QString());
}

void SimulatorWindow::Tick() {
  if (!running_) return;
  switch (session_.speed) {
    case RunSpeed::kDisplayPace:
      RunCycles(1);
      if (displayPeriod_ >= kRefreshEveryTickFrom) Refresh(SelectedRay());
      break;
    case RunSpeed::kRealTime: RunCycles(1); break;
    case RunSpeed::kFastest: {
      // As many cycles as fit in a slice that keeps the window answering.
      QElapsedTimer slice;
      slice.start();
      // At least one cycle runs however long it takes. With cycles of 5 ms three run: the checks
      // at 5 and 10 ms go on, the one at 15 ends the tick.
      do {
        RunCycles(1);
      } while (slice.elapsed() < kFastestSliceMs);
      break;
    }
  }
  UpdateCounters();
  timelineView_->update();
}

void SimulatorWindow::ChangeParameterState(const QModelIndex& index) {
  const int ray = SelectedRay();
  if (!index.isValid() || ray < 0) return;
  const int number = index.data(kItemNumberRole).toInt();
  const sim::SimParameter* p = sim::FindParameter(model_, ray, number);
  // Only a loop, a key or an output has a state to set by hand; activating another parameter, or
  // one that is not found, does nothing.
  if (!p || (p->type != sim::kParamLoop && p->type != sim::kParamKey && p->type != sim::kParamOutput)) return;
  StateDialog dialog(p->type, p->state, this);
  // The chain decides what is recorded: a dialog that was not accepted changes nothing, and a
  // change enters the recording only if the model took it and a recording is under way.
  if (session_.runModal(dialog) == QDialog::Accepted &&
      sim::ChangeParameterState(model_, ray, number, dialog.value()) && recording_) {
    // The change acts from the next cycle on: made after 41 cycles, it is recorded at 42.
    recorder_->SetAtCycle(static_cast<std::uint32_t>(session_.counters.cycles + 1), model_,
                          static_cast<std::size_t>(ray), static_cast<std::size_t>(number));
  }
  Refresh(ray);
}

void SimulatorWindow::ConfigureCommand() {
  SystemConfigDialog dialog(session_, cycleTime_, displayPeriod_, this);
  // The result is not looked at: however the dialog closes, its times are taken, and changed()
  // tells whether the configuration is another.
  session_.runModal(dialog);
  // A recording replays at the cycle time it was made at.
  if (dialog.cycleTime() != cycleTime_) StopRecording();
  cycleTime_ = dialog.cycleTime();
  displayPeriod_ = dialog.displayPeriod();
  model_.settings.cycleTime = cycleTime_;
  model_.settings.displayPeriod = displayPeriod_;
  cycleTimeField_->setText(QString::number(cycleTime_));
  StartCycleTimer();
  // Each ray's history goes on across a "Конф" that changed nothing.
  if (dialog.changed()) {
    RebuildForConfiguration();
    InitCommand();
  }
  ShowConfigured();
}

void SimulatorWindow::RebuildForConfiguration() {
  timelines_.Rebuild(model_);
  vcd_.Start(model_);
  FillRayList();
  // Another configuration starts over; a different ray is shown anew.
  shownRay_ = -1;
}

void SimulatorWindow::ShowConfigured() {
  const bool registered = sim::AnyRayRegistered(model_);
  // The constructor of the next window reads this to decide whether to restore the ray and enable
  // the run buttons.
  model_.settings.configured = registered ? 1 : 0;
  if (registered) session_.configuredInThisRun = true;
  EnableRunButtons(registered);
  ShowRay(registered ? SelectedRay() : -1);
  UpdateCounters();
}

void SimulatorWindow::OfferLastConfiguration() {
  if (!model_.settings.reloaded) return;
  // Asked once for each changed program, whatever the answer.
  model_.settings.reloaded = 0;
  const QString file = session_.configurationFile;
  // A file moved or deleted since is passed over without a word, and the offer does not come back,
  // since the mark is already cleared.
  if (file.isEmpty() || !QFileInfo(file).isFile()) return;
  const QString question = session_.configuredInThisRun
                               ? QStringLiteral("Программа изменилась, и системная конфигурация сброшена.\n"
                                                "Загрузить снова конфигурацию из файла\n%1?")
                               : QStringLiteral("Загрузить последнюю конфигурацию системы из файла\n%1?");
  const BoxAnswer answer = session_.dialogs.Message(this, QStringLiteral("Внимание!"),
                                                    question.arg(QDir::toNativeSeparators(file)), BoxIcon::Question,
                                                    BoxButtons::YesNo);
  // On a refusal or a failed load the window stays as the constructor set it up.
  if (answer != BoxAnswer::Yes || !LoadConfigurationFile(session_, this, file)) return;
  // Taken over before InitCommand, which writes cycleTime_ into the settings and would put the old
  // time over the loaded one.
  cycleTime_ = model_.settings.cycleTime;
  displayPeriod_ = model_.settings.displayPeriod;
  session_.configurationInfo = QDir::toNativeSeparators(file);
  StartCycleTimer();
  RebuildForConfiguration();
  InitCommand();
  ShowConfigured();
}

void SimulatorWindow::HelpCommand() {
  if (session_.showHelp) session_.showHelp(this, QStringLiteral("simulator"));
}

void SimulatorWindow::ClearCommand() {
  eventModel_->Clear();
  ShowNewEvents();
}

// Asks for a name and hands it to write as UTF-8. True means the file was written; a cancelled
// dialog gives false silently, a failed write gives false after a message. The suffix of the
// proposed name becomes the default one, "txt" for "События.txt".
bool SimulatorWindow::SaveThroughDialog(const QString& caption, const QString& fileName, const QString& filter,
                                        const std::function<WriteResult(const std::string& path)>& write) {
  FileDialogRequest request;
  request.caption = caption;
  request.directory = session_.workingDirectory;
  request.fileName = fileName;
  request.filter = filter + QStringLiteral(";;Все файлы (*)");
  request.defaultSuffix = QFileInfo(fileName).suffix();
  const QString path = session_.dialogs.SaveFileName(this, request);
  if (path.isEmpty()) return false;
  const WriteResult written = write(path.toStdString());
  if (!written.ok) {
    session_.dialogs.Message(this, QStringLiteral("Ошибка"),
                             SaveFailedText(path, QString::fromStdString(written.error)),
                             BoxIcon::Warning, BoxButtons::Ok);
  }
  return written.ok;
}

void SimulatorWindow::SaveVcdCommand() {
  const bool saved = SaveThroughDialog(QStringLiteral("Сохранить временную диаграмму"), QStringLiteral("Диаграмма.vcd"),
                                       QStringLiteral("Временные диаграммы VCD (*.vcd)"), [this](const std::string& path) {
                                         const std::string& text = vcd_.Text();
                                         return WriteFileReplacing(path, text.data(), text.size());
                                       });
  // Said only once the file is there: a recording that reached its limit holds the beginning of
  // the run and not its end. The shift by 20 turns bytes into megabytes, so 1048576 would read as
  // 1.
  if (saved && vcd_.cut()) {
    session_.dialogs.Message(this, QStringLiteral("Внимание"),
                             QStringLiteral("Диаграмма сохранена не полностью: записано только начало прогона, "
                                            "не более %1 МБ.")
                                 .arg(sim::VcdRecording::kDefaultLimit >> 20),
                             BoxIcon::Warning, BoxButtons::Ok);
  }
}

void SimulatorWindow::SaveEventsCommand() {
  // The file reads in the order the lines came, the list the newest first.
  SaveThroughDialog(QStringLiteral("Сохранить события"), QStringLiteral("События.txt"),
                    QStringLiteral("Текстовые файлы (*.txt)"),
                    [this](const std::string& path) { return sim::WriteEventLog(path, eventLog_); });
}

// Only this button asks. Escape and the close box reach done() without the question, as accept()
// does after it.
void SimulatorWindow::ExitCommand() {
  const BoxAnswer answer = session_.dialogs.Message(
      this, QStringLiteral("Внимание!"),
      QStringLiteral("При изменении системной конфигурации \nвсе данные будут потеряны. \n\n\nВыйти из симулятора?"),
      BoxIcon::Question, BoxButtons::OkCancel);
  if (answer == BoxAnswer::Ok) accept();
}

void SimulatorWindow::done(int result) {
  // However the window closes: the button, Escape or the close box.
  running_ = false;
  // A tick already on its way finds running_ off and runs no cycle. The timers stop before the
  // settings are stored.
  cycleTimer_.stop();
  displayTimer_.stop();
  SaveRunSettings();
  QDialog::done(result);
}

// The first call stores and the later ones do nothing, so the destructor cannot write over
// settings that changed after done().
void SimulatorWindow::SaveRunSettings() {
  if (settingsSaved_) return;
  settingsSaved_ = true;
  sim::SimSettings& settings = model_.settings;
  settings.cycleTime = cycleTime_;
  settings.displayPeriod = displayPeriod_;
  settings.shownRay = SelectedRay();
  // The index in the combo, not the ray's number. An empty combo stores 0, which the constructor's
  // range check passes over as long as no ray is listed.
  settings.rayListSelection = rayCombo_->currentIndex() < 0 ? 0 : rayCombo_->currentIndex();
}

}  // namespace t16::simui
