// The simulator window on the real widgets: opening after a changed and an
// unchanged program, the run buttons, continuous runs driven tick by tick,
// the state dialogs, and the ways the window closes. Also the Simulate
// command of the main window that opens it.
#include <QAbstractItemModelTester>
#include <QButtonGroup>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>

#include "simulator/ui/binding_dialogs.h"
#include "app/main_window.h"
#include "simulator/ui/sim_list_models.h"
#include "tests/simulator/ui/simulator_ui_harness.h"
#include "simulator/ui/simulator_window.h"
#include "simulator/ui/state_dialogs.h"
#include "simulator/system_config.h"
#include "simulator/ui/timeline_view.h"

namespace t16::test {
namespace {

using simui::SimulatorWindow;
using simui::StateDialog;

// Each value is an index into function.parameters of the guarded zone's function and also the row
// of that parameter in the window's "parameterList". The order must match the list compared after
// the first Configure: zone 0, arm_key 1, alarm_out 2, siren 3, siren_time 4.
enum { kZone, kArmKey, kAlarmOut, kSiren, kSirenTime };
const QString kZoneChanged = QStringLiteral("Событие: Шлейф \"zone\" изменил свое состояние");

// The button is found by object name and dereferenced unchecked, so the name must be that of an
// existing QPushButton. isEnabled() is also false for a button whose parent is disabled.
bool Enabled(QWidget& window, const char* button) {
  return window.findChild<QPushButton*>(QString::fromLatin1(button))->isEnabled();
}

// Identifies the icon a row shows without comparing pixels: copies of one QIcon share a cache key,
// so a different key means that the row was given another icon.
qint64 IconKey(QWidget& window, const char* list, int row) {
  return SimulatorHarness::Index(window, list, row).data(Qt::DecorationRole).value<QIcon>().cacheKey();
}

}  // namespace

// The tests share one pattern: the session in the harness holds what outlives a window, so a test
// may configure in one window, destroy it, and go on in a second one. Session values such as
// limits, speed and the timer hook are set before the action that is to use them, often before the
// window is constructed.
class TestSimulatorWindow : public QObject {
  Q_OBJECT

 private:
  // Replaced by init() before each test and each data row, so no model, session or scripted answer
  // leaks between them. The windows are locals of the tests and refer to h->session, so they are
  // gone before the harness is replaced.
  std::unique_ptr<SimulatorHarness> h;

  // "Конф": ray 5 runs GuardedZone with its loop on a КМ-2 and its key and
  // alarm output on КМ-2 loops and outputs; the display period as given.
  void Configure(SimulatorWindow& window, const QString& displayPeriod = "1000") {
    // The hand is queued before the click because the dialog runs inside the click: by the time
    // Click returns, the configuration has been filled in and accepted.
    h->hands.push_back([this, displayPeriod](QDialog& d) {
      auto& config = static_cast<simui::SystemConfigDialog&>(d);
      SimulatorHarness::Register(config, 5, 0);
      for (int parameter : {kZone, kArmKey, kAlarmOut}) {
        // One hand for each binding dialog, queued from within the outer hand just before
        // EditParameter opens that dialog. Queued any earlier, it would no longer pair up one to
        // one with the parameter being edited.
        h->hands.push_back([](QDialog& binding) {
          static_cast<simui::BindingDialog&>(binding).kinds()->button(parameter_kind(binding))->click();
          binding.accept();
          return binding.result();
        });
        config.ShowRayParameters(5);
        config.EditParameter(SimulatorHarness::Row(config, "parameterList", parameter));
      }
      SimulatorHarness::Type(config, "displayPeriodField", displayPeriod);
      config.accept();
      return config.result();
    });
    SimulatorHarness::Click(window, "configButton");
  }
  // The КМ-2 row of each binding dialog.
  static int parameter_kind(QDialog& binding) {
    // The result is the button id in the dialog's kinds() group: 2 for an output, 1 for any other
    // parameter type. So zone and arm_key click button 1 and alarm_out clicks button 2.
    return static_cast<simui::BindingDialog&>(binding).paramType() == sim::kParamOutput ? 2 : 1;
  }

  // Double click on a parameter; the hand answers its state dialog.
  void ChooseState(SimulatorWindow& window, int parameter, int state, bool ok = true) {
    // The state doubles as the id of the radio button, so the panel state constants and the
    // dialog's button ids must agree. The button is clicked even when ok is false, so that a
    // cancelled dialog really has a pending change to throw away.
    h->hands.push_back([state, ok](QDialog& d) {
      static_cast<StateDialog&>(d).buttons()->button(state)->click();
      ok ? d.accept() : d.reject();
      return d.result();
    });
    // Emitting activated directly needs neither a visible window nor a mouse position. The row is
    // the parameter's index, which holds only while the shown ray lists its parameters in
    // declaration order.
    auto* list = window.findChild<QTreeView*>(QStringLiteral("parameterList"));
    emit list->activated(list->model()->index(parameter, 0));
  }

  // A reference into the live model, indexed by the ray number itself, so every call sees what the
  // latest cycle or dialog left there. It always reads ray 5, whichever ray the window shows.
  const sim::SimParameter& Zone() { return h->model().rays[5].function.parameters[kZone]; }

 private slots:
  // Runs before every test function and every data row. If the program does not compile, QCOMPARE
  // fails here and Qt Test skips the body of that test.
  void init() {
    h = std::make_unique<SimulatorHarness>();
    QCOMPARE(h->Compile("guarded_zone.t16"), int(kCompiledOk));
  }

  // The window opens, and can be made, no larger than a 1366×768 screen
  // above a taskbar (1366×728) with Windows' title bar and borders around
  // it; at its smallest every label and button still shows its text.
  void theWindowFitsASmallScreenAboveTheTaskbar() {
    // With the frame taken off, the client area may be at most 1350×689.
    const QSize kScreenAboveTaskbar(1366, 728);
    const QSize kWindowsFrame(16, 39);
    SimulatorWindow window(h->session);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (const QSize& size : {window.size(), window.minimumSizeHint()}) {
      // boundedTo takes the smaller width and the smaller height, so the equality holds only if
      // both fit. A 1360×680 window becomes 1376×719 with its frame, is bounded to 1366×719, and
      // fails on its width.
      QVERIFY2((size + kWindowsFrame).boundedTo(kScreenAboveTaskbar) == size + kWindowsFrame,
               qPrintable(QStringLiteral("%1×%2").arg(size.width()).arg(size.height())));
    }
    window.resize(window.minimumSizeHint());
    // The platform window may take on its new size only after some events, hence the retrying
    // comparison. The widths below are meaningful only once the smallest size has been reached.
    QTRY_COMPARE(window.size(), window.minimumSizeHint());
    for (QWidget* part : window.findChildren<QWidget*>()) {
      // Hidden parts are skipped because the layout gives them no room that could be judged.
      if (!part->isVisible() || !(qobject_cast<QLabel*>(part) || qobject_cast<QAbstractButton*>(part))) continue;
      // Labels and buttons have no common base class with text(), but both expose a "text"
      // property. The ampersand marks a mnemonic and is not drawn as such, so it must not count
      // towards the width.
      const QString text = part->property("text").toString().remove(u'&');
      QVERIFY2(part->contentsRect().width() >= part->fontMetrics().horizontalAdvance(text) &&
                   part->height() >= part->fontMetrics().height(),
               qPrintable(part->objectName() + u' ' + text));
    }
  }

  void afterAChangedProgramOnlyConfigurationIsPossible() {
    SimulatorWindow window(h->session);
    for (const char* button : {"runButton", "stepButton", "initButton", "stopButton"}) {
      QVERIFY2(!Enabled(window, button), button);
    }
    QVERIFY(Enabled(window, "configButton"));
    // A scenario sets up its own rays; recording needs some.
    QVERIFY(Enabled(window, "autoButton"));
    // Stands in for opening the menu without popping it up; the states of the actions are read
    // only after this signal.
    emit window.findChild<QMenu*>(QStringLiteral("scenarioMenu"))->aboutToShow();
    QVERIFY(window.scenarioAction("runScenarioAction")->isEnabled());
    for (const char* action : {"recordScenarioAction", "expectCurrentAction", "saveScenarioAction"}) {
      QVERIFY2(!window.scenarioAction(action)->isEnabled(), action);
    }
    for (const char* list : {"parameterList", "globalList", "localList", "outputList", "eventList"}) {
      QVERIFY2(SimulatorHarness::Texts(window, list).isEmpty(), list);
    }
    QVERIFY(h->dialogs.boxes.empty());

    Configure(window);
    QVERIFY(Enabled(window, "runButton") && Enabled(window, "stepButton") && Enabled(window, "initButton"));
    QCOMPARE(window.findChild<QComboBox*>(QStringLiteral("rayCombo"))->currentText(),
             QStringLiteral("луч № 5 :: GuardedZone "));
    QCOMPARE(SimulatorHarness::Texts(window, "parameterList"),
             (QStringList{"zone", "arm_key", "alarm_out", "siren", "siren_time"}));
    QCOMPARE(SimulatorHarness::Texts(window, "outputList"), QStringList{"alarm_out"});
    QCOMPARE(SimulatorHarness::Texts(window, "globalList"), (QStringList{"any_alarm", "station_alarm"}));
    // Counted from the end, so the rows in front of the flags do not matter: the first of the last
    // eight rows is saved flag 0 and the next is saved flag 1.
    const QStringList locals = SimulatorHarness::Texts(window, "localList");
    QCOMPARE(locals.mid(locals.size() - 8, 2), (QStringList{"сохр.флаг[0]", "сохр.флаг[1]"}));
    QCOMPARE(Zone().state, std::uint8_t(panel::SHL_NORMA));  // Init after the configuration
  }

  void reopeningAfterAnUnchangedProgramContinues() {
    {
      // The inner scope destroys the first window before the program is compiled again, so what
      // the second window shows can come only from the session and its model.
      SimulatorWindow window(h->session);
      Configure(window);
      for (int i = 0; i < 3; ++i) SimulatorHarness::Click(window, "stepButton");
      QCOMPARE(SimulatorHarness::Field(window, "cycleCountField"), QStringLiteral("3"));
      // Three steps of one cycle each at 100 ms a cycle. The fourth step, made in the second
      // window, must therefore read 400 and not start again at 100.
      QCOMPARE(SimulatorHarness::Field(window, "simulatedTimeField"), QStringLiteral("300"));
      window.show();
      QTest::keyClick(&window, Qt::Key_Escape);
    }
    QCOMPARE(h->Compile("guarded_zone.t16"), int(kCompiledOk));
    SimulatorWindow again(h->session);
    QVERIFY(Enabled(again, "stepButton"));
    QCOMPARE(again.shownRay(), 5);
    QCOMPARE(SimulatorHarness::Field(again, "cycleCountField"), QStringLiteral("3"));
    SimulatorHarness::Click(again, "stepButton");
    QCOMPARE(SimulatorHarness::Field(again, "cycleCountField"), QStringLiteral("4"));
    QCOMPARE(SimulatorHarness::Field(again, "simulatedTimeField"), QStringLiteral("400"));
  }

  void theCountersGoOnPastTheModelsThirtyTwoBits() {
    {
      // This window exists only to leave a configuration behind. The counters are then set while
      // no window is open, so the next one picks them up when it is constructed.
      SimulatorWindow window(h->session);
      Configure(window);
    }
    QCOMPARE(h->Compile("guarded_zone.t16"), int(kCompiledOk));
    // Where a run at the longest cycle time stands after 85 899 cycles.
    sim::SimSettings& settings = h->model().settings;
    settings.cycleTime = 50000;
    settings.cycleCount = 85899;
    // The product is 4 294 950 000, which is 17 296 below 2^32 and still fits in 32 bits. One more
    // cycle of 50 000 ms goes past the limit.
    settings.simulatedTime = 85899u * 50000u;
    {
      SimulatorWindow window(h->session);
      QCOMPARE(SimulatorHarness::Field(window, "simulatedTimeField"), QStringLiteral("4294950000"));
      SimulatorHarness::Click(window, "stepButton");
      SimulatorHarness::Click(window, "stepButton");
      QCOMPARE(SimulatorHarness::Field(window, "simulatedTimeField"), QStringLiteral("4295050000"));
      QCOMPARE(SimulatorHarness::Field(window, "cycleCountField"), QStringLiteral("85901"));
      // The model's field wraps while the window goes on counting: 4 295 050 000 less 4 294 967
      // 296 leaves 82 704 in the field.
      QCOMPARE(settings.simulatedTime, std::uint32_t(4295050000u - (1ull << 32)));  // the stored field as it was
    }
    // The stored time has wrapped by now, so a window that simply displayed it would show 82704.
    // The full time equals 85 901 cycles of 50 000 ms.
    SimulatorWindow again(h->session);
    QCOMPARE(SimulatorHarness::Field(again, "simulatedTimeField"), QStringLiteral("4295050000"));
    SimulatorHarness::Click(again, "initButton");
    QCOMPARE(SimulatorHarness::Field(again, "simulatedTimeField"), QStringLiteral("0"));
    QCOMPARE(SimulatorHarness::Field(again, "cycleCountField"), QStringLiteral("0"));
  }

  void aChangedProgramForgetsTheConfiguration() {
    {
      SimulatorWindow window(h->session);
      Configure(window);
    }
    // The two extra arguments make the program differ from the one compiled in init() while it
    // still compiles, so it is the change of program, not a failed compilation, that drops the
    // configuration.
    QCOMPARE(h->Compile("guarded_zone.t16", "TERM_SOUND_ATTEN", "TERM_SOUND_BAD"), int(kCompiledOk));
    SimulatorWindow again(h->session);
    QVERIFY(!Enabled(again, "stepButton"));
    QVERIFY(SimulatorHarness::Texts(again, "parameterList").isEmpty());
  }

  void aLoopSetToBreakIsSeenByTheNextCycleAndReportedOnce() {
    SimulatorWindow window(h->session);
    Configure(window);
    // The choice takes effect in the model at once and keeps the former state in previousState.
    // That pair is checked before any cycle runs.
    ChooseState(window, kZone, panel::SHL_OBRYV);
    QCOMPARE(Zone().state, std::uint8_t(panel::SHL_OBRYV));
    QCOMPARE(Zone().previousState, std::uint8_t(panel::SHL_NORMA));
    // Two steps, because the second one shows that a state which merely persists is not reported
    // again.
    SimulatorHarness::Click(window, "stepButton");
    SimulatorHarness::Click(window, "stepButton");
    QCOMPARE(SimulatorHarness::Texts(window, "eventList").count(kZoneChanged), 1);
    // The newest line is on top: the disarmed zone's fault report follows the change.
    QCOMPARE(SimulatorHarness::Texts(window, "eventList").last(), kZoneChanged);

    // The timeline follows the shown ray: the loop's break from the cycle it was set.
    const sim::Timeline& timeline = window.timeline();
    QCOMPARE(timeline.size(), std::size_t(3));  // cycles 0 to 2
    QCOMPARE(timeline.ValueAt(2, kZone), std::uint8_t(panel::SHL_OBRYV));
    auto* view = window.findChild<simui::TimelineView*>(QStringLiteral("timeline"));
    // A fixed width gives each of the three cycles plenty of pixels, whatever size the layout gave
    // the widget.
    view->resize(800, view->height());
    QStringList hovered;  // what hovering along the loop's row tells, left to right
    // Goes over every pixel column at a height inside the first row and keeps a text only when it
    // differs from the one before, so a cycle many pixels wide gives one entry. The loop was
    // changed while the count stood at 0, yet cycle 0 keeps its normal state and the break begins
    // at cycle 1.
    for (int x = 0; x < view->width(); ++x) {
      const QString text = view->DescribeAt(QPoint(x, 3));
      if (!text.isEmpty() && (hovered.isEmpty() || hovered.last() != text)) hovered << text;
    }
    QCOMPARE(hovered, (QStringList{"цикл 0: zone — норма", "цикл 1: zone — обрыв", "цикл 2: zone — обрыв"}));

    // Clearing concerns the list alone: the loop in the model stays broken.
    SimulatorHarness::Click(window, "clearButton");
    QVERIFY(SimulatorHarness::Texts(window, "eventList").isEmpty());
    QCOMPARE(Zone().state, std::uint8_t(panel::SHL_OBRYV));
  }

  void cancelInAStateDialogChangesNothing() {
    SimulatorWindow window(h->session);
    Configure(window);
    SimulatorHarness::Click(window, "stepButton");
    ChooseState(window, kZone, panel::SHL_SRABOTAL, /*ok=*/false);
    QCOMPARE(Zone().state, std::uint8_t(panel::SHL_NORMA));
    QCOMPARE(Zone().previousState, std::uint8_t(panel::SHL_NORMA));
    // Proves that the dialog did open; without this the unchanged states above would also fit a
    // double click that did nothing.
    QCOMPARE(h->modalTitles.last(), QStringLiteral("Изменение значения параметра: шлейф"));
  }

  void stateDialogsOfferOnlyStatesTheBindingAllows() {
    // An unbound output can only stay unused, so of the five states just the one with id 0 may be
    // chosen. The bound key below is the opposite case: there id 0 is the one that is disabled.
    StateDialog unbound(sim::kParamOutput, panel::OUT_NOT_USED);
    QCOMPARE(unbound.windowTitle(), QStringLiteral("Изменение значения параметра: выход"));
    QCOMPARE(unbound.buttons()->buttons().size(), 5);
    for (QAbstractButton* radio : unbound.buttons()->buttons()) {
      QCOMPARE(radio->isEnabled(), unbound.buttons()->id(radio) == 0);
    }
    StateDialog key(sim::kParamKey, panel::KEY_NORMA);
    QCOMPARE(key.buttons()->checkedId(), 1);
    QVERIFY(!key.buttons()->button(0)->isEnabled());
    QCOMPARE(key.buttons()->button(2)->text(), QStringLiteral("нажата"));
    QVERIFY(!key.buttons()->button(2)->icon().isNull());
  }

  void aLongDisplayPeriodKeepsTheListsWhileTheCountersAdvance() {
    SimulatorWindow window(h->session);
    Configure(window, "500");
    QCOMPARE(h->model().settings.displayPeriod, 500u);
    // Pressing the key arms the zone in the next cycle: the saved flag "armed" is set.
    ChooseState(window, kArmKey, panel::KEY_PRESSED);
    const int armedRow = window.listModel(sim::SimList::kLocals).RowOf({sim::ListItemKind::kSavedFlag, 0});
    // Taken after the key is pressed but before any cycle, so it is the icon of a flag that is
    // still clear.
    const qint64 before = IconKey(window, "localList", armedRow);
    SimulatorHarness::Click(window, "runButton");
    QVERIFY(window.running());
    QCOMPARE(SimulatorHarness::Field(window, "infoLine"), QStringLiteral("Идет процесс непрерывной симуляции..."));
    QVERIFY(!Enabled(window, "stepButton") && !Enabled(window, "configButton") && Enabled(window, "stopButton"));
    QCOMPARE(window.cycleTimer().interval(), 500);
    // Ticks are called directly and no event loop runs between them, so the started timer adds no
    // cycles of its own and the count is exactly 2.
    window.Tick();
    window.Tick();
    QCOMPARE(SimulatorHarness::Field(window, "cycleCountField"), QStringLiteral("2"));
    // The model already has the flag set while the row still shows the old icon: the counters
    // followed both cycles, the list followed neither.
    QCOMPARE(h->model().rays[5].function.localSavedFlags[0].value, std::uint8_t(1));
    QCOMPARE(IconKey(window, "localList", armedRow), before);
    SimulatorHarness::Click(window, "stopButton");
    // Stopping brings the lists up to date without a further cycle, so the final state is not left
    // hidden by a long display period.
    QVERIFY(IconKey(window, "localList", armedRow) != before);
    QVERIFY(SimulatorHarness::Field(window, "infoLine").isEmpty());
    QVERIFY(Enabled(window, "stepButton") && !Enabled(window, "stopButton"));
  }

  void theFastestSpeedRunsManyCyclesATick() {
    SimulatorWindow window(h->session);
    Configure(window);
    h->session.speed = simui::RunSpeed::kFastest;
    SimulatorHarness::Click(window, "runButton");
    QCOMPARE(window.cycleTimer().interval(), 0);
    window.Tick();
    // How many cycles fit in one tick is not fixed, so the test asks only for more than ten and
    // then compares the field with the model's own count.
    QVERIFY(h->model().settings.cycleCount > 10);
    QCOMPARE(SimulatorHarness::Field(window, "cycleCountField"), QString::number(h->model().settings.cycleCount));
    // The new speed is set during a run, but its interval is checked only after a stop and a fresh
    // start. At real time the interval is the cycle time, 100 ms.
    h->session.speed = simui::RunSpeed::kRealTime;
    SimulatorHarness::Click(window, "stopButton");
    SimulatorHarness::Click(window, "runButton");
    QCOMPARE(window.cycleTimer().interval(), 100);
  }

  void aStepRunsItsCountAndUntilAnEventStopsAtTheLine() {
    // A small limit, set before the window is made, so that giving up after it can be seen in
    // exact numbers: 5 cycles from the step and 40 quiet ones make 45.
    h->session.untilEventLimit = 40;
    SimulatorWindow window(h->session);
    Configure(window);
    window.findChild<QSpinBox*>(QStringLiteral("stepCountField"))->setValue(5);
    SimulatorHarness::Click(window, "stepButton");
    QCOMPARE(SimulatorHarness::Field(window, "cycleCountField"), QStringLiteral("5"));
    QCOMPARE(window.timeline().size(), std::size_t(6));  // cycles 0 to 5, each recorded

    // A quiet program: the run gives up at the limit and says so.
    const int lines = SimulatorHarness::Texts(window, "eventList").size();
    SimulatorHarness::Click(window, "untilEventButton");
    QCOMPARE(SimulatorHarness::Field(window, "cycleCountField"), QStringLiteral("45"));
    QCOMPARE(SimulatorHarness::Field(window, "infoLine"), QStringLiteral("За 40 циклов не появилось ни одной строки."));
    QCOMPARE(SimulatorHarness::Texts(window, "eventList").size(), lines);

    // A change of the loop is reported in the very next cycle, where the run stops.
    ChooseState(window, kZone, panel::SHL_OBRYV);
    SimulatorHarness::Click(window, "untilEventButton");
    QCOMPARE(SimulatorHarness::Field(window, "cycleCountField"), QStringLiteral("46"));
    QVERIFY(SimulatorHarness::Texts(window, "eventList").contains(kZoneChanged));
    QVERIFY(SimulatorHarness::Field(window, "infoLine").isEmpty());

    SimulatorHarness::Click(window, "runButton");
    QVERIFY(!Enabled(window, "untilEventButton"));
    QVERIFY(!window.findChild<QSpinBox*>(QStringLiteral("stepCountField"))->isEnabled());
    SimulatorHarness::Click(window, "stopButton");
    QVERIFY(Enabled(window, "untilEventButton"));
  }

  // The run buttons' keys, shown on them, and Enter on what has the focus.
  void keysRunTheSimulation_data() {
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<QString>("focus");  // the widget that has the focus; empty: the parameter list
    QTest::addColumn<QString>("button");  // whose caption shows the key
    QTest::addColumn<QString>("cycles");
    QTest::addColumn<bool>("running");
    // Every row starts at cycle 2, after the two steps made by the test body. So "0" means that
    // Init ran, "3" that one cycle was added, and "2" that no cycle was run, or for F8 that the
    // run has only just started.
    QTest::newRow("F6 Иниц") << QKeySequence(Qt::Key_F6) << "" << "initButton" << "0" << false;
    QTest::newRow("F7 Шаг") << QKeySequence(Qt::Key_F7) << "" << "stepButton" << "3" << false;
    QTest::newRow("Shift+F7 до события") << QKeySequence(Qt::SHIFT | Qt::Key_F7) << "" << "untilEventButton" << "3"
                                         << false;
    QTest::newRow("F8 Непр") << QKeySequence(Qt::Key_F8) << "" << "runButton" << "2" << true;
    QTest::newRow("Enter on Шаг") << QKeySequence(Qt::Key_Return) << "stepButton" << "" << "3" << false;
    QTest::newRow("Enter on Иниц") << QKeySequence(Qt::Key_Enter) << "initButton" << "" << "0" << false;
    QTest::newRow("Enter in the count") << QKeySequence(Qt::Key_Return) << "stepCountField" << "" << "3" << false;
    QTest::newRow("Enter on the event list") << QKeySequence(Qt::Key_Return) << "eventList" << "" << "2" << false;
    QTest::newRow("Enter on a parameter") << QKeySequence(Qt::Key_Return) << "" << "" << "2" << false;
  }
  void keysRunTheSimulation() {
    QFETCH(QKeySequence, key);
    QFETCH(QString, focus);
    QFETCH(QString, button);
    QFETCH(QString, cycles);
    QFETCH(bool, running);
    // With a limit of one cycle, Shift+F7 goes from 2 to 3 whether or not that cycle brings an
    // event.
    h->session.untilEventLimit = 1;
    SimulatorWindow window(h->session);
    Configure(window);
    SimulatorHarness::Click(window, "stepButton");
    SimulatorHarness::Click(window, "stepButton");
    window.show();
    window.activateWindow();
    // Focus and shortcuts work only in the active window; without this wait focusWidget() could
    // still be null below.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* parameters = window.findChild<QTreeView*>(QStringLiteral("parameterList"));
    // Enter activates the current item, so the list needs one before the key is sent.
    parameters->setCurrentIndex(parameters->model()->index(kZone, 0));
    QWidget* target = focus.isEmpty() ? parameters : window.findChild<QWidget*>(focus);
    target->setFocus();
    // The configuration opened dialogs of its own, so the boxes are emptied and the dialogs
    // counted here to tell apart what the key alone brings up.
    h->dialogs.boxes.clear();
    const int modals = h->modalTitles.size();
    if (!button.isEmpty()) {
      QVERIFY(window.findChild<QPushButton*>(button)->text().endsWith(key.toString(QKeySequence::NativeText)));
    }
    QTest::keySequence(QApplication::focusWidget(), key);  // where the keyboard's events go
    QCOMPARE(SimulatorHarness::Field(window, "cycleCountField"), cycles);
    QCOMPARE(window.running(), running);
    QVERIFY(window.isVisible());
    QVERIFY(h->dialogs.boxes.empty());  // never the question of "Выход"
    if (running) {
      QTest::keySequence(&window, QKeySequence(Qt::Key_F9));
      QVERIFY(!window.running());
    }
    // Only the last data row leaves both columns empty: there Enter has to open the state dialog
    // of the current parameter and run nothing.
    if (focus.isEmpty() && button.isEmpty()) {
      QCOMPARE(h->modalTitles.size(), modals + 1);  // the parameter's state dialog
      QCOMPARE(h->modalTitles.last(), QStringLiteral("Изменение значения параметра: шлейф"));
    }
  }

  void initMarksWhereTheNextRunBegins() {
    SimulatorWindow window(h->session);
    Configure(window);
    // The configuration has already run Init, but with an empty list it leaves no mark. The later
    // Init, with lines present, adds exactly one on top.
    QVERIFY(SimulatorHarness::Texts(window, "eventList").isEmpty());  // nothing to mark off yet
    ChooseState(window, kZone, panel::SHL_OBRYV);
    SimulatorHarness::Click(window, "stepButton");
    const int lines = SimulatorHarness::Texts(window, "eventList").size();
    SimulatorHarness::Click(window, "initButton");
    const QStringList texts = SimulatorHarness::Texts(window, "eventList");
    QCOMPARE(texts.size(), lines + 1);
    QCOMPARE(texts.first(), QStringLiteral("—————— Иниц ——————"));
    QCOMPARE(SimulatorHarness::Index(window, "eventList", 0).data(Qt::ToolTipRole).toString(), QStringLiteral("цикл 0"));
    // The output's row tells its mode, which its lamp does not.
    QCOMPARE(SimulatorHarness::Index(window, "outputList", 0).data(Qt::ToolTipRole).toString(), QStringLiteral("выключен"));
  }

  void eachRayKeepsItsTimelineAcrossSwitchesAndAnUnchangedConfiguration() {
    SimulatorWindow window(h->session);
    Configure(window);
    // Ray 6 gets the same function but no bindings, which is why its loop reads as not used
    // further down while that of ray 5 reads as broken.
    h->hands.push_back([](QDialog& d) {
      SimulatorHarness::Register(static_cast<simui::SystemConfigDialog&>(d), 6, 0);
      d.accept();
      return d.result();
    });
    SimulatorHarness::Click(window, "configButton");
    auto* rays = window.findChild<QComboBox*>(QStringLiteral("rayCombo"));
    QCOMPARE(rays->count(), 2);
    // setCurrentIndex alone does not emit activated, which Qt reserves for a choice made by the
    // user, so the signal is sent by hand to make the window switch rays.
    auto show = [rays](int row) {
      rays->setCurrentIndex(row);
      emit rays->activated(row);
    };
    ChooseState(window, kZone, panel::SHL_OBRYV);  // ray 5
    for (int i = 0; i < 3; ++i) SimulatorHarness::Click(window, "stepButton");
    QCOMPARE(window.timeline().size(), std::size_t(4));

    show(1);
    QCOMPARE(window.shownRay(), 6);
    QCOMPARE(window.timeline().size(), std::size_t(4));  // recorded while ray 5 was shown
    QCOMPARE(window.timeline().ValueAt(3, kZone), std::uint8_t(panel::SHL_NOT_USED));
    show(0);
    QCOMPARE(window.timeline().size(), std::size_t(4));
    QCOMPARE(window.timeline().ValueAt(3, kZone), std::uint8_t(panel::SHL_OBRYV));

    // Accepts the configuration dialog without touching it. An accepted but unchanged
    // configuration must keep the shown ray and the recorded cycles.
    h->hands.push_back([](QDialog& d) {
      d.accept();
      return d.result();
    });
    SimulatorHarness::Click(window, "configButton");  // nothing changed
    QCOMPARE(window.shownRay(), 5);
    QCOMPARE(window.timeline().size(), std::size_t(4));
    const QStringList rows = [&window] {
      QStringList names;
      for (const sim::TraceSignal& track : window.timeline().tracks()) names << QString::fromStdString(track.name);
      return names;
    }();
    QCOMPARE(rows.mid(rows.size() - 8, 1), QStringList{"сохр.флаг[0]"});  // the ray state flags have rows
  }

  void axisLabelsOfEightDigitCyclesStayApart() {
    {
      SimulatorWindow window(h->session);
      Configure(window);
    }
    QCOMPARE(h->Compile("guarded_zone.t16"), int(kCompiledOk));
    // Sixty cycles from here end at 100 000 050, so the axis runs from eight-digit numbers into
    // nine-digit ones, where labels spaced for the shorter numbers would collide.
    h->model().settings.cycleCount = 99'999'990;
    SimulatorWindow window(h->session);
    window.findChild<QSpinBox*>(QStringLiteral("stepCountField"))->setValue(60);
    SimulatorHarness::Click(window, "stepButton");
    auto* view = window.findChild<simui::TimelineView*>(QStringLiteral("timeline"));
    view->resize(800, view->height());
    const auto labels = view->AxisLabels();
    // With fewer than two labels the loop below would compare nothing and pass.
    QVERIFY(labels.size() >= 2);
    QVERIFY(labels.back().text == "100000050" || labels.back().text == "100000040");
    for (std::size_t i = 1; i < labels.size(); ++i) {
      // The right edge of a label is its x, plus 2 pixels, plus the width of its text in the
      // view's font. It has to lie strictly left of where the next label starts.
      const int end = labels[i - 1].x + 2 + view->fontMetrics().horizontalAdvance(labels[i - 1].text);
      QVERIFY2(end < labels[i].x, qPrintable(labels[i - 1].text + " runs into " + labels[i].text));
    }
  }

  void exitAsksEscapeAndTheCloseBoxDoNot() {
    SimulatorWindow window(h->session);
    Configure(window);
    window.show();
    // One answer for two clicks: Cancel is spent on the first, which leaves the window open, and
    // the second click closes it.
    h->dialogs.answers = {BoxAnswer::Cancel};
    SimulatorHarness::Click(window, "exitButton");
    h->dialogs.VerifyOnlyBox(QStringLiteral("Внимание!"),
                             QStringLiteral("При изменении системной конфигурации \nвсе данные будут потеряны. "
                                            "\n\n\nВыйти из симулятора?"),
                             BoxIcon::Question);
    QVERIFY(window.isVisible());
    SimulatorHarness::Click(window, "exitButton");
    QVERIFY(!window.isVisible());
    // Leaving stores the shown ray in the model, from which a reopened window can continue.
    QCOMPARE(h->model().settings.shownRay, 5);

    h->dialogs.boxes.clear();
    SimulatorWindow closed(h->session);
    closed.show();
    closed.close();
    QVERIFY(!closed.isVisible());
    QVERIFY(h->dialogs.boxes.empty());
  }

  void aTimerThatWillNotStartIsReported() {
    // The hook has to be in place before the window is constructed: the box is expected straight
    // after construction, with no button pressed.
    h->session.startTimer = [](QTimer&, int) { return false; };
    SimulatorWindow window(h->session);
    h->dialogs.VerifyOnlyBox(QStringLiteral("Ошибка"), QStringLiteral("Таймер цикла опроса не установлен!"),
                             BoxIcon::Stop);
  }

  void theEventListKeepsTheLatestLinesAndSaysWhenItDropped() {
    h->session.eventLimit = 3;
    SimulatorWindow window(h->session);
    // Watches the model through every insertion, removal and reset that follows and reports an
    // inconsistency as a test failure. Dropping old lines while adding new ones is where row
    // signals easily go wrong.
    QAbstractItemModelTester tester(window.findChild<QTreeView*>(QStringLiteral("eventList"))->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    Configure(window);
    auto* notice = window.findChild<QLabel*>(QStringLiteral("eventDropNotice"));
    QVERIFY(notice->isHidden());
    // Every change of the loop is reported in the next cycle.
    for (int state : {panel::SHL_OBRYV, panel::SHL_NORMA, panel::SHL_OBRYV, panel::SHL_NORMA, panel::SHL_OBRYV}) {
      ChooseState(window, kZone, state);
      SimulatorHarness::Click(window, "stepButton");
    }
    const sim::EventLog& log = window.eventLog();
    QVERIFY(log.added() >= 5);
    QCOMPARE(log.size(), std::size_t(3));
    QStringList newestFirst;
    // The log stores its lines oldest first and the list shows them newest first, so the log is
    // walked backwards for the comparison.
    for (auto line = log.lines().rbegin(); line != log.lines().rend(); ++line) {
      newestFirst << QString::fromStdString(line->text);
    }
    QCOMPARE(SimulatorHarness::Texts(window, "eventList"), newestFirst);
    QCOMPARE(SimulatorHarness::Index(window, "eventList", 0).data(Qt::ToolTipRole).toString(), QStringLiteral("цикл 5"));
    QVERIFY(!notice->isHidden());
    // added() also counts the lines no longer kept, so the difference is the number dropped: if 7
    // were added, 4 are gone.
    QCOMPARE(notice->text(), QStringLiteral("Хранятся только последние строки, не более 3; более ранних удалено: %1")
                                 .arg(log.added() - 3));

    const QString path = h->dir() + "/kept.txt";
    h->dialogs.fileNames = {path};
    SimulatorHarness::Click(window, "saveEventsButton");
    // The file gets the kept lines only, one line break for each.
    QCOMPARE(QString::fromUtf8(ReadBytes(path)).count('\n'), 3);

    SimulatorHarness::Click(window, "clearButton");
    QVERIFY(SimulatorHarness::Texts(window, "eventList").isEmpty());
    QVERIFY(notice->isHidden());
    ChooseState(window, kZone, panel::SHL_NORMA);
    SimulatorHarness::Click(window, "stepButton");
    QCOMPARE(SimulatorHarness::Texts(window, "eventList").last(), kZoneChanged);
  }

  // The timing diagram: the run since Init as the dump writer writes it,
  // the loop's break at the cycle it came in, the end at the last cycle.
  void theTimingDiagramIsTheRunSinceInit() {
    SimulatorWindow window(h->session);
    Configure(window);
    // Starts the diagram at cycle 0. One step follows, then the break, then three steps, so the
    // break comes in with cycle 2 and the run ends at cycle 4.
    SimulatorHarness::Click(window, "initButton");
    SimulatorHarness::Click(window, "stepButton");
    ChooseState(window, kZone, panel::SHL_OBRYV);
    for (int k = 0; k < 3; ++k) SimulatorHarness::Click(window, "stepButton");
    const int cycleMs = SimulatorHarness::Field(window, "cycleTimeField").toInt();
    QVERIFY(cycleMs > 0);
    const QString path = h->dir() + QStringLiteral("/Диаграмма.vcd");
    h->dialogs.fileNames = {path};
    SimulatorHarness::Click(window, "saveVcdButton");
    QCOMPARE(h->dialogs.fileRequests.back().caption, QStringLiteral("Сохранить временную диаграмму"));
    QCOMPARE(h->dialogs.fileRequests.back().defaultSuffix, QStringLiteral("vcd"));
    QVERIFY(h->dialogs.boxes.empty());
    const QString text = QString::fromUtf8(ReadBytes(path));
    // The width of the wire and its identifier are taken from the file itself, so the test does
    // not depend on how the writer assigns them.
    const QRegularExpressionMatch zone =
        QRegularExpression(QStringLiteral("\\$scope module ray5_GuardedZone \\$end\n\\$var wire (\\d+) (\\S+) zone \\$end\n"))
            .match(text);
    QVERIFY2(zone.hasMatch(), qPrintable(text));
    // The state in binary, padded with zeros to the width of the wire: a state of 2 on a wire of 8
    // bits would read b00000010. Both values go into one arg() call, so a percent sign in the
    // identifier is not taken for a placeholder.
    const QString broken = QStringLiteral("b%1 %2\n")
                               .arg(QString::number(panel::SHL_OBRYV, 2).rightJustified(zone.captured(1).toInt(), '0'),
                                    zone.captured(2));
    // The changes stamped at the end of cycle 2, up to the next stamp.
    const QString stamp = QStringLiteral("\n#%1\n").arg(2 * cycleMs);
    const qsizetype second = text.indexOf(stamp);
    QVERIFY2(second > 0, qPrintable(text));
    const qsizetype next = text.indexOf(QStringLiteral("\n#"), second + stamp.size());
    const QString changes = text.mid(second + stamp.size(), next - second - stamp.size());
    QVERIFY2(changes.contains(broken), qPrintable(changes));
    QVERIFY2(text.endsWith(QStringLiteral("\n#%1\n").arg(4 * cycleMs)), qPrintable(text));

    // Init starts it over; a folder that is not there is said.
    SimulatorHarness::Click(window, "initButton");
    h->dialogs.fileNames = {path};
    SimulatorHarness::Click(window, "saveVcdButton");
    const QString again = QString::fromUtf8(ReadBytes(path));
    // Multiline mode lets the caret match at each line, so this counts the time stamps. Right
    // after Init only #0 with its initial values is left.
    QCOMPARE(again.count(QRegularExpression(QStringLiteral("^#"), QRegularExpression::MultilineOption)), 1);
    QVERIFY2(again.endsWith(QStringLiteral("$end\n")) && again.contains(QStringLiteral("\n#0\n$dumpvars\n")),
             qPrintable(again));
    const QString missing = h->dir() + QStringLiteral("/нет/Диаграмма.vcd");
    h->dialogs.fileNames = {missing};
    SimulatorHarness::Click(window, "saveVcdButton");
    // The system's reason follows, in its own words.
    QCOMPARE(h->dialogs.boxes.size(), std::size_t(1));
    QCOMPARE(h->dialogs.boxes[0].caption, QStringLiteral("Ошибка"));
    const QString said = h->dialogs.boxes[0].text;
    QVERIFY2(said.startsWith(QStringLiteral("Не удалось сохранить файл %1.\n").arg(QDir::toNativeSeparators(missing))) &&
                 said.size() > QDir::toNativeSeparators(missing).size() + 30,
             qPrintable(said));
  }

  void eventsAreSavedOldestFirstWithTheirCycles() {
    SimulatorWindow window(h->session);
    Configure(window);
    SimulatorHarness::Click(window, "stepButton");
    ChooseState(window, kZone, panel::SHL_OBRYV);
    SimulatorHarness::Click(window, "stepButton");
    const QString path = h->dir() + "/events.txt";
    h->dialogs.fileNames = {path};
    SimulatorHarness::Click(window, "saveEventsButton");
    const QString text = QString::fromUtf8(ReadBytes(path));
    // The first step logs nothing, so the file opens with the change of the loop in cycle 2. The
    // list on screen shows the same lines in the opposite order.
    QVERIFY2(text.startsWith("2\t" + kZoneChanged + "\n"), qPrintable(text));
    QCOMPARE(text.count('\n'), SimulatorHarness::Texts(window, "eventList").size());
  }
};

// The Simulate command: compile for simulation, refuse what cannot be
// simulated, ask, then open the window on the application's model.
class TestSimulateCommand : public QObject {
  Q_OBJECT

 private slots:
  void simulateCompilesAsksAndOpensTheWindow() {
    // The harness supplies only the model and a temporary folder here. The main window has its own
    // session and reports to the separate dialogs object, so boxes are looked for there.
    SimulatorHarness h;
    ScriptedDialogs dialogs;
    MainWindow window(dialogs);
    QVERIFY(!window.findChild<QAction*>(QStringLiteral("actionSimulate"))->isEnabled());
    window.AttachSimulator(h.model());
    QAction* simulate = window.findChild<QAction*>(QStringLiteral("actionSimulate"));
    QVERIFY(simulate->isEnabled());
    QCOMPARE(simulate->shortcut(), QKeySequence(Qt::Key_F5));
    QStringList opened;
    // Replaces the modal run of the simulator window: the title is noted and the call returns at
    // once, as running the window for real would block the test.
    window.simulatorSession()->runModal = [&opened](QDialog& d) {
      opened << d.windowTitle();
      return int(QDialog::Rejected);
    };

    const QString lobby = h.dir() + "/lobby_indicator.t16";
    // Works on a copy in the temporary folder, so the example itself is never opened by the main
    // window.
    WriteBytes(lobby, ReadBytes(T16_EXAMPLES_DIR "/lobby_indicator.t16"));
    QVERIFY(window.LoadDocument(lobby));
    simulate->trigger();
    dialogs.VerifyOnlyBox(QStringLiteral("Внимание!"),
                          QStringLiteral("Симуляция не возможна из-за наличия в программе несимулируемых команд."),
                          BoxIcon::Warning);
    QVERIFY(window.messagePaneVisible());
    QVERIFY(opened.isEmpty());

    const QString zone = h.dir() + "/guarded_zone.t16";
    WriteBytes(zone, ReadBytes(T16_EXAMPLES_DIR "/guarded_zone.t16"));
    QVERIFY(window.LoadDocument(zone));
    dialogs.boxes.clear();
    // The first trigger is cancelled at the question and must open nothing; the second is
    // confirmed and opens the window.
    dialogs.answers = {BoxAnswer::Cancel, BoxAnswer::Ok};
    simulate->trigger();
    dialogs.VerifyOnlyBox(QString(), QStringLiteral("Перейти в режим отладки?"), BoxIcon::Question);
    QVERIFY(opened.isEmpty());
    simulate->trigger();
    QCOMPARE(opened, QStringList{QStringLiteral("Симулятор конфигурационной обработки ППКОП Торнал-16")});
    // The compiled program has arrived in the very model that was attached, not in one owned by
    // the main window.
    QVERIFY(!h.model().templates[0].name.empty());
  }
};

}  // namespace t16::test

int main(int argc, char** argv) {
  // Comes before the application object and both test objects, so that nothing reads or writes
  // settings ahead of it.
  t16::test::IsolateSettings();
  QApplication app(argc, argv);
  t16::SetApplicationIdentity();
  t16::test::TestSimulatorWindow window;
  t16::test::TestSimulateCommand command;
  // The bitwise operator is deliberate in effect: both calls are evaluated, whereas a logical one
  // would skip the second class once the first had a failure. The result is zero only if both
  // classes pass.
  return QTest::qExec(&window, argc, argv) | QTest::qExec(&command, argc, argv);
}
#include "test_simulator_window.moc"
