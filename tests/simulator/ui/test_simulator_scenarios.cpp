// The simulator window's "Авто": a scenario recorded in the window, saved,
// and run again both in the window and by the core's runner that t16c test
// uses, with the same outcomes; unmet expectations in the event list, the
// information line and the timeline; a changed program offered its last
// configuration file again; what the simulator remembers between runs;
// and "?" at the reference's chapter on the simulator.
#include <QAction>
#include <QButtonGroup>
#include <QFile>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QSettings>
#include <QSpinBox>
#include <QDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTreeWidget>

#include "image/cp1251.h"
#include "app/help_window.h"
#include "app/main_window.h"
#include "simulator/system_config.h"
#include "simulator/scenario/scenario.h"
#include "simulator/ui/sim_list_models.h"
#include "tests/simulator/ui/simulator_ui_harness.h"
#include "simulator/ui/simulator_window.h"
#include "simulator/ui/state_dialogs.h"
#include "simulator/ui/timeline_view.h"

namespace t16::test {
namespace {

using simui::SimulatorWindow;

enum { kZone, kArmKey, kAlarmOut, kSiren };
constexpr int kRay = 3;  // where the example configuration puts the guarded zone
const QString kConfigFile = QStringLiteral("guarded_zone.t16cfg");

// An outcome as far as a user can tell two runs apart.
QString Describe(const sim::Outcome& o) {
  return QStringLiteral("%1 after %2: %3 found %4 %5")
      .arg(o.origin.line)
      .arg(o.cycle)
      .arg(QString::fromStdString(o.expected), QString::fromStdString(o.found),
           o.met ? QStringLiteral("met") : QStringLiteral("unmet"));
}

QStringList Describe(const std::vector<sim::Outcome>& outcomes) {
  QStringList described;
  for (const sim::Outcome& o : outcomes) described << Describe(o);
  return described;
}

// What t16c test runs: the scenario over a program just compiled, the
// outcomes and every line with its cycle.
struct CoreRun {
  QStringList outcomes;
  QStringList lines;
};

CoreRun RunInCore(const QString& scenario) {
  SimulatorHarness fresh;
  if (fresh.Compile("guarded_zone.t16") != kCompiledOk) return {};
  sim::RunOptions options;
  if (sim::ReadScenarioFile(scenario.toStdString(), options)) return {};
  auto prepared = sim::ScenarioRun::Prepare(fresh.model(), options);
  if (!prepared.run) return {};
  struct Lines : sim::CycleLineSink {
    QStringList lines;
    void AddLine(std::uint32_t cycle, std::string_view line) override {
      lines << QString::number(cycle) + u'\t' + QString::fromUtf8(line.data(), qsizetype(line.size()));
    }
  } sink;
  while (!prepared.run->finished()) prepared.run->RunCycle(sink);
  return {Describe(prepared.run->outcomes()), sink.lines};
}

// The program's lines of a window's scenario run, oldest first, without the
// window's own lines (the scenario's heading, its unmet expectations).
QStringList ProgramLines(const SimulatorWindow& window) {
  QStringList lines;
  for (const sim::EventLine& line : window.eventLog().lines()) {
    const QString text = QString::fromStdString(line.text);
    if (text.startsWith(QStringLiteral("—————— ")) || text.startsWith(QStringLiteral("Строка "))) continue;
    lines << QString::number(line.cycle) + u'\t' + text;
  }
  return lines;
}

QStringList UnmetLines(const SimulatorWindow& window) {
  QStringList lines;
  for (const sim::EventLine& line : window.eventLog().lines()) {
    const QString text = QString::fromStdString(line.text);
    if (text.startsWith(QStringLiteral("Строка "))) lines << text;
  }
  return lines;
}

}  // namespace

class TestSimulatorScenarios : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<SimulatorHarness> h;

  QString InDir(const QString& name) const { return h->dir() + u'/' + name; }

  // "Конф" → "Загрузить конфиг." with the example's configuration, copied
  // beside the program, or another file.
  void LoadConfiguration(SimulatorWindow& window, const QString& file = {}) {
    h->hands.push_back([this, file](QDialog& d) {
      h->dialogs.fileNames = {file.isEmpty() ? InDir(kConfigFile) : file};
      SimulatorHarness::Click(d, "loadButton");
      d.accept();
      return d.result();
    });
    SimulatorHarness::Click(window, "configButton");
  }

  void ChooseState(SimulatorWindow& window, int parameter, int state) {
    h->hands.push_back([state](QDialog& d) {
      static_cast<simui::StateDialog&>(d).buttons()->button(state)->click();
      d.accept();
      return d.result();
    });
    auto* list = window.findChild<QTreeView*>(QStringLiteral("parameterList"));
    emit list->activated(list->model()->index(parameter, 0));
  }

  static void Trigger(SimulatorWindow& window, const char* action) {
    emit window.findChild<QMenu*>(QStringLiteral("scenarioMenu"))->aboutToShow();
    QVERIFY2(window.scenarioAction(action)->isEnabled(), action);
    window.scenarioAction(action)->trigger();
  }

  void WriteScenario(const QString& name, const char* text) { WriteBytes(InDir(name), QByteArray(text)); }

  void RunInWindow(SimulatorWindow& window, const QString& scenario) {
    h->dialogs.fileNames = {scenario};
    Trigger(window, "runScenarioAction");
  }

  const sim::SimParameter& Parameter(int number) { return h->model().rays[kRay].function.parameters[number]; }

 private slots:
  void init() {
    h = std::make_unique<SimulatorHarness>();
    QCOMPARE(h->Compile("guarded_zone.t16"), int(kCompiledOk));
    WriteBytes(InDir(kConfigFile), ReadBytes(QStringLiteral(T16_EXAMPLES_DIR "/") + kConfigFile));
  }

  void cleanup() { QSettings().clear(); }

  // Record in the window, save, run the saved file in the window and in the
  // core: the same outcomes and the same lines.
  void aRecordedScenarioReplaysAsTheCoreRunsIt() {
    SimulatorWindow window(h->session);
    LoadConfiguration(window);
    Trigger(window, "recordScenarioAction");
    QVERIFY(window.recording());
    QVERIFY(h->dialogs.boxes.empty());  // the configuration is in its file
    QCOMPARE(SimulatorHarness::Field(window, "infoLine"), QStringLiteral("Идет запись сценария..."));

    ChooseState(window, kArmKey, panel::KEY_PRESSED);
    SimulatorHarness::Click(window, "stepButton");
    ChooseState(window, kArmKey, panel::KEY_NORMA);
    SimulatorHarness::Click(window, "stepButton");
    ChooseState(window, kZone, panel::SHL_OBRYV);
    SimulatorHarness::Click(window, "stepButton");
    // The menu takes the current row of the list last used; the context menu calls the same.
    auto* outputs = window.findChild<QTreeView*>(QStringLiteral("outputList"));
    outputs->setCurrentIndex(outputs->model()->index(0, 0));
    Trigger(window, "expectCurrentAction");
    window.ExpectCurrentCommand(sim::SimList::kGlobals, SimulatorHarness::Index(window, "globalList", 1));
    // No scenario can name a ray state flag: nothing to expect on its row.
    auto* locals = window.findChild<QTreeView*>(QStringLiteral("localList"));
    locals->setCurrentIndex(locals->model()->index(locals->model()->rowCount() - 1, 0));
    emit window.findChild<QMenu*>(QStringLiteral("scenarioMenu"))->aboutToShow();
    QVERIFY(!window.scenarioAction("expectCurrentAction")->isEnabled());
    window.findChild<QSpinBox*>(QStringLiteral("stepCountField"))->setValue(2);
    SimulatorHarness::Click(window, "stepButton");

    const QString scenario = InDir("zone.t16test");
    h->dialogs.fileNames = {scenario};
    Trigger(window, "saveScenarioAction");
    QCOMPARE(h->dialogs.fileRequests.back().defaultSuffix, QStringLiteral("t16test"));
    QCOMPARE(SimulatorHarness::Field(window, "infoLine"),
             "Сценарий сохранен: " + QDir::toNativeSeparators(scenario) + "; запись продолжается");
    QCOMPARE(QString::fromUtf8(ReadBytes(scenario)),
             QStringLiteral("# записан в симуляторе\n"
                            "# луч 3: GuardedZone\n"
                            "config guarded_zone.t16cfg\n"
                            "cycle-ms 1000\n"
                            "cycles 5\n"
                            "set 1:3:arm_key=KEY_PRESSED\n"
                            "set 2:3:arm_key=KEY_NORMA\n"
                            "set 3:3:zone=SHL_OBRYV\n"
                            "expect 3:3:alarm_out=OUTSTATE_ON\n"
                            "expect 3:station_alarm=FLAG_ON\n"));
    const QStringList recordedLines = ProgramLines(window);

    window.findChild<QSpinBox*>(QStringLiteral("stepCountField"))->setValue(7);
    SimulatorHarness::Click(window, "stepButton");  // the run goes on past the recording
    RunInWindow(window, scenario);
    QVERIFY(!window.recording());
    QCOMPARE(SimulatorHarness::Field(window, "infoLine"), QStringLiteral("Сценарий zone.t16test: выполнено ожиданий 2 из 2"));
    QCOMPARE(SimulatorHarness::Field(window, "cycleCountField"), QStringLiteral("5"));
    QCOMPARE(Parameter(kZone).state, std::uint8_t(panel::SHL_OBRYV));  // the lists show the end state
    QCOMPARE(window.shownRay(), kRay);
    QVERIFY(UnmetLines(window).isEmpty());

    const CoreRun core = RunInCore(scenario);
    QCOMPARE(Describe(window.scenarioOutcomes()), core.outcomes);
    QCOMPARE(core.outcomes.size(), 2);
    const QStringList replayed = ProgramLines(window);
    QCOMPARE(replayed.mid(replayed.size() - core.lines.size()), core.lines);
    // And the replay wrote what the recorded session wrote, cycle by cycle.
    QCOMPARE(core.lines, recordedLines);
  }

  // Each kind of unmet expectation: its line in the event list, the count
  // on the information line, its cycle marked on the timeline, and the
  // core's outcomes; also a state that no state dialog offers.
  void aScenarioRunSaysWhatDidNotHold_data() {
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<QString>("info");
    QTest::addColumn<QStringList>("unmet");
    QTest::addColumn<QList<quint64>>("marks");
    // Run over the example's configuration at 1000 ms a cycle: a scenario
    // starts as t16c test does, from no ray and the default cycle time.
    QTest::addColumn<bool>("configuredBefore");
    QTest::addColumn<QString>("simulatedMs");
    const QByteArray armAndBreak =
        "config guarded_zone.t16cfg\n"
        "cycles 6\n"
        "set 2:3:arm_key=KEY_PRESSED\n"
        "set 3:3:arm_key=KEY_NORMA\n"
        "set 5:3:zone=SHL_OBRYV\n";
    QTest::newRow("a state") << armAndBreak + "expect 5:3:siren=OUTSTATE_OFF\nexpect 5:3:alarm=FLAG_ON\n"
                             << "Сценарий s.t16test: выполнено ожиданий 1 из 2"
                             << QStringList{"Строка 6 сценария: ожидалось siren=OUTSTATE_OFF после цикла 5, "
                                            "найдено OUTSTATE_ON"}
                             << QList<quint64>{5} << false << "6000";
    QTest::newRow("a line that did not come")
        << QByteArray("config guarded_zone.t16cfg\ncycles 4\nexpect-line 1..3 \"ТРЕВОГА\"\nexpect 4:3:armed=ФЛАГ_0\n")
        << "Сценарий s.t16test: выполнено ожиданий 1 из 2"
        << QStringList{"Строка 3 сценария: в циклах 1..3 нет строки с \"ТРЕВОГА\""} << QList<quint64>{3} << false << "4000";
    QTest::newRow("a line that came") << armAndBreak + "expect-no-line 4..6 \"ТРЕВОГА\"\n"
                                      << "Сценарий s.t16test: выполнено ожиданий 0 из 1"
                                      << QStringList{"Строка 6 сценария: в циклах 4..6 не должно быть строки "
                                                     "с \"ТРЕВОГА\", а в цикле 5: \"Сообщение: луч №3 (текущий) на всех "
                                                     "терминалах: \"ТРЕВОГА\"\""}
                                      << QList<quint64>{5} << false << "6000";
    // Saved by a Windows editor: the forbidden line is found all the same.
    QTest::newRow("a line that came, the scenario in Windows-1251")
        << QByteArray::fromStdString(Utf8ToCp1251((armAndBreak + "expect-no-line 4..6 \"ТРЕВОГА\"\n").toStdString()))
        << "Сценарий s.t16test: выполнено ожиданий 0 из 1"
        << QStringList{"Строка 6 сценария: в циклах 4..6 не должно быть строки "
                       "с \"ТРЕВОГА\", а в цикле 5: \"Сообщение: луч №3 (текущий) на всех "
                       "терминалах: \"ТРЕВОГА\"\""}
        << QList<quint64>{5} << false << "6000";
    // A loop bound to nothing, whose state dialog offers only "не используется".
    QTest::newRow("a state no dialog offers")
        << QByteArray("register 3=GuardedZone\ncycles 2\nset 2:3:zone=SHL_OBRYV\nexpect 2:3:zone=SHL_OBRYV\n"
                      "expect 2:3:armed=FLAG_ON\n")
        << "Сценарий s.t16test: выполнено ожиданий 1 из 2"
        << QStringList{"Строка 5 сценария: ожидалось armed=FLAG_ON после цикла 2, найдено FLAG_OFF"}
        << QList<quint64>{2} << true << "200";
  }
  void aScenarioRunSaysWhatDidNotHold() {
    QFETCH(QByteArray, scenario);
    QFETCH(QString, info);
    QFETCH(QStringList, unmet);
    QFETCH(QList<quint64>, marks);
    QFETCH(bool, configuredBefore);
    QFETCH(QString, simulatedMs);
    WriteScenario(QStringLiteral("s.t16test"), scenario.constData());
    SimulatorWindow window(h->session);
    if (configuredBefore) LoadConfiguration(window);
    RunInWindow(window, InDir("s.t16test"));
    QVERIFY(h->dialogs.boxes.empty());  // no rays of the user's to lose
    QCOMPARE(SimulatorHarness::Field(window, "infoLine"), info);
    QCOMPARE(UnmetLines(window), unmet);
    // Newest on top: the unmet line comes after the lines of its cycle.
    QCOMPARE(SimulatorHarness::Texts(window, "eventList").first(), unmet.last());

    auto* view = window.findChild<simui::TimelineView*>(QStringLiteral("timeline"));
    view->resize(800, view->height());
    QList<quint64> marked;
    for (const auto& mark : view->marks()) marked << mark.cycle;
    QCOMPARE(marked, marks);
    const int x = view->XOfCycle(marks.first());
    QVERIFY(x >= 0);
    QVERIFY2(view->DescribeAt(QPoint(x + 1, 3)).endsWith(u'\n' + unmet.first()), qPrintable(view->DescribeAt(QPoint(x + 1, 3))));

    QCOMPARE(Describe(window.scenarioOutcomes()), RunInCore(InDir("s.t16test")).outcomes);
    QCOMPARE(SimulatorHarness::Field(window, "simulatedTimeField"), simulatedMs);
    // Init starts over without the marks.
    SimulatorHarness::Click(window, "initButton");
    QVERIFY(view->marks().empty());
  }

  // A result that names a long file still shows whole in the window as it
  // opens, and is the information line's tooltip too.
  void aScenarioResultShowsWhole() {
    const QString name = QStringLiteral("проверка охраны периметра, второй корпус, вечер.t16test");
    WriteScenario(name, "register 3=GuardedZone\ncycles 2\nexpect 2:3:armed=FLAG_OFF\n");
    SimulatorWindow window(h->session);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    RunInWindow(window, InDir(name));
    const auto* info = window.findChild<QLineEdit*>(QStringLiteral("infoLine"));
    const QString result = "Сценарий " + name + ": выполнено ожиданий 1 из 1";
    QCOMPARE(info->text(), result);
    QCOMPARE(info->toolTip(), result);
    // QLineEdit's own margins and frame take about 8 pixels.
    QVERIFY2(info->fontMetrics().horizontalAdvance(result) + 8 <= info->contentsRect().width(),
             qPrintable(QStringLiteral("%1 of %2 pixels").arg(info->fontMetrics().horizontalAdvance(result)).arg(info->contentsRect().width())));
  }

  // A scenario that cannot run says why in the core's words, runs nothing
  // and leaves the window as it was: the user's rays, times and recording.
  // The files it names are spelled as the system spells them (the test's
  // folder stands as %D, with forward slashes).
  void aScenarioThatCannotRunSaysWhyAndChangesNothing_data() {
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<QString>("problem");
    QTest::newRow("a wrong statement") << QByteArray("\n\ncycles five\n")
                                       << "%D/bad.t16test:3: cycles wants a number, not 'five'";
    QTest::newRow("an unknown function") << QByteArray("register 3=Nobody\n") << "%D/bad.t16test:1: unknown function 'Nobody'";
    QTest::newRow("an unknown parameter")
        << QByteArray("cycle-ms 200\nregister 5=GuardedZone\nset 1:5:nothing=1\n")
        << "%D/bad.t16test:3: unknown parameter 'nothing'";
    QTest::newRow("a missing configuration, with a slash of its own")
        << QByteArray("config sub/missing.t16cfg\n") << "%D/bad.t16test:1: %D/sub/missing.t16cfg: Не могу открыть файл";
  }
  void aScenarioThatCannotRunSaysWhyAndChangesNothing() {
    QFETCH(QByteArray, scenario);
    QFETCH(QString, problem);
    WriteScenario(QStringLiteral("bad.t16test"), scenario.constData());
    SimulatorWindow window(h->session);
    LoadConfiguration(window);
    Trigger(window, "recordScenarioAction");
    SimulatorHarness::Click(window, "stepButton");
    const sim::UserConfigurationBytes before = sim::EncodeUserConfiguration(h->model());
    h->dialogs.boxes.clear();
    RunInWindow(window, InDir("bad.t16test"));
    QString shown = problem.replace(QStringLiteral("%D"), h->dir());
#ifdef Q_OS_WIN
    shown.replace(u'/', u'\\');
#endif
    h->dialogs.VerifyOnlyBox(QStringLiteral("Ошибка"), "Сценарий не выполнен:\n" + shown, BoxIcon::Warning);
    QVERIFY(window.scenarioOutcomes().empty());
    QVERIFY(sim::EncodeUserConfiguration(h->model()) == before);
    QVERIFY(h->session.configurationInFile);
    QCOMPARE(SimulatorHarness::Field(window, "cycleCountField"), QStringLiteral("1"));
    QCOMPARE(SimulatorHarness::Field(window, "cycleTimeField"), QStringLiteral("1000"));
    QVERIFY(window.recording());
    QCOMPARE(SimulatorHarness::Field(window, "infoLine"), QStringLiteral("Идет запись сценария..."));
  }

  // Whatever ends a recording, the information line stops saying it goes on.
  void theInformationLineSaysWhenARecordingEnds() {
    WriteScenario(QStringLiteral("short.t16test"), "config guarded_zone.t16cfg\ncycles 2\n");
    SimulatorWindow window(h->session);
    LoadConfiguration(window);
    const QString stopped = QStringLiteral("Запись сценария остановлена.");
    Trigger(window, "recordScenarioAction");
    SimulatorHarness::Click(window, "initButton");
    QVERIFY(!window.recording());
    QCOMPARE(SimulatorHarness::Field(window, "infoLine"), stopped);
    Trigger(window, "recordScenarioAction");
    Trigger(window, "recordScenarioAction");
    QCOMPARE(SimulatorHarness::Field(window, "infoLine"), stopped);
    Trigger(window, "recordScenarioAction");
    RunInWindow(window, InDir("short.t16test"));
    QVERIFY(!window.recording());
    QCOMPARE(SimulatorHarness::Field(window, "infoLine"), QStringLiteral("Сценарий short.t16test: выполнено ожиданий 0 из 0"));
    SimulatorHarness::Click(window, "initButton");
    QCOMPARE(SimulatorHarness::Field(window, "infoLine"), QStringLiteral("Сценарий short.t16test: выполнено ожиданий 0 из 0"));
  }

  // A scenario's own configuration is in its file: running another scenario
  // after it asks nothing, until "Конф" changes it by hand.
  void aScenariosConfigurationIsNotTakenForHandMadeBindings() {
    WriteScenario(QStringLiteral("rays.t16test"), "cycle-ms 200\nregister 5=GuardedZone\ncycles 2\n");
    SimulatorWindow window(h->session);
    RunInWindow(window, InDir("rays.t16test"));
    QVERIFY(h->model().rays[5].registered);
    RunInWindow(window, InDir("rays.t16test"));
    QVERIFY(h->dialogs.boxes.empty());
    QCOMPARE(window.scenarioOutcomes().size(), std::size_t(0));
    QCOMPARE(SimulatorHarness::Field(window, "cycleCountField"), QStringLiteral("2"));

    h->hands.push_back([](QDialog& d) {
      SimulatorHarness::Register(static_cast<simui::SystemConfigDialog&>(d), 9, 0);
      d.accept();
      return d.result();
    });
    SimulatorHarness::Click(window, "configButton");
    h->dialogs.answers = {BoxAnswer::Cancel};
    RunInWindow(window, InDir("rays.t16test"));
    QCOMPARE(h->dialogs.boxes.size(), std::size_t(1));
    QCOMPARE(h->dialogs.boxes[0].buttons, BoxButtons::OkCancel);
    QVERIFY(h->model().rays[9].registered);
  }

  // A long run shows its progress in Russian and stops at its button, after
  // the cycle under way; what was decided until then stays.
  void aLongRunShowsItsProgressAndCanBeStopped() {
    WriteScenario(QStringLiteral("long.t16test"),
                  "config guarded_zone.t16cfg\ncycles 1000000\nexpect 1:3:armed=FLAG_OFF\n"
                  "expect 999999:3:armed=FLAG_OFF\n");
    h->session.scenarioProgressDelayMs = 0;
    SimulatorWindow window(h->session);
    QString label, button, title;
    QTimer::singleShot(0, &window, [&] {
      auto* progress = window.findChild<QProgressDialog*>(QStringLiteral("scenarioProgress"));
      if (!progress) return;
      label = progress->labelText();
      title = progress->windowTitle();
      for (auto* b : progress->findChildren<QPushButton*>()) button = b->text();
      progress->cancel();
    });
    RunInWindow(window, InDir("long.t16test"));
    QCOMPARE(label, QStringLiteral("Выполняется сценарий long.t16test..."));
    QCOMPARE(button, QStringLiteral("Остановить"));
    QCOMPARE(title, QStringLiteral("Сценарий"));
    const int cycles = SimulatorHarness::Field(window, "cycleCountField").toInt();
    QVERIFY2(cycles > 0 && cycles < 1000000, qPrintable(QString::number(cycles)));
    const QString stopped =
        QStringLiteral("Сценарий long.t16test остановлен после цикла %1: выполнено ожиданий 1 из 1").arg(cycles);
    QCOMPARE(SimulatorHarness::Field(window, "infoLine"), stopped);
    // Longer than the line: its beginning shows, the tooltip has it whole.
    auto* info = window.findChild<QLineEdit*>(QStringLiteral("infoLine"));
    QCOMPARE(info->cursorPosition(), 0);
    QCOMPARE(info->toolTip(), stopped);
    QCOMPARE(window.scenarioOutcomes().size(), std::size_t(1));
    QVERIFY(!window.findChild<QProgressDialog*>(QStringLiteral("scenarioProgress")));
    QVERIFY(window.findChild<QPushButton*>(QStringLiteral("runButton"))->isEnabled());
  }

  // Bindings made by hand are not lost without a question: recording
  // saves them to a file first, a scenario's run asks before replacing them.
  void handMadeBindingsAreSavedOrAskedAbout() {
    SimulatorWindow window(h->session);
    h->hands.push_back([](QDialog& d) {
      SimulatorHarness::Register(static_cast<simui::SystemConfigDialog&>(d), 7, 0);
      d.accept();
      return d.result();
    });
    SimulatorHarness::Click(window, "configButton");
    const QString question = QStringLiteral(
        "Сценарий загружает системную конфигурацию из файла, а текущая конфигурация не сохранена.\n"
        "Сохранить ее сейчас?");
    h->dialogs.answers = {BoxAnswer::No};
    Trigger(window, "recordScenarioAction");
    h->dialogs.VerifyOnlyBox(QStringLiteral("Внимание!"), question, BoxIcon::Question);
    QVERIFY(!window.recording());

    h->dialogs.boxes.clear();
    h->dialogs.answers = {BoxAnswer::Yes};
    const QString saved = InDir("hand.t16cfg");
    h->dialogs.fileNames = {saved};
    Trigger(window, "recordScenarioAction");
    QVERIFY(window.recording());
    QCOMPARE(QFile(saved).size(), qint64(sim::kUserConfigurationSize));
    SimulatorHarness::Click(window, "stepButton");
    const QString scenario = InDir("hand.t16test");
    h->dialogs.fileNames = {scenario};
    Trigger(window, "saveScenarioAction");
    QVERIFY(QString::fromUtf8(ReadBytes(scenario)).contains("\nconfig hand.t16cfg\ncycle-ms 100\ncycles 1\n"));
    // Init ends the recording, and so does another cycle time; what was
    // recorded can still be saved.
    SimulatorHarness::Click(window, "initButton");
    QVERIFY(!window.recording());
    Trigger(window, "recordScenarioAction");
    QVERIFY(window.recording());
    h->hands.push_back([](QDialog& d) {
      SimulatorHarness::Type(d, "cycleTimeField", QStringLiteral("200"));
      d.accept();
      return d.result();
    });
    SimulatorHarness::Click(window, "configButton");
    QVERIFY(!window.recording());

    // A scenario's own rays replace bindings that are in no file.
    h->hands.push_back([](QDialog& d) {
      SimulatorHarness::Register(static_cast<simui::SystemConfigDialog&>(d), 9, 0);
      d.accept();
      return d.result();
    });
    SimulatorHarness::Click(window, "configButton");
    h->dialogs.boxes.clear();
    h->dialogs.answers = {BoxAnswer::Cancel};
    RunInWindow(window, scenario);
    QCOMPARE(h->dialogs.boxes.size(), std::size_t(1));
    QCOMPARE(h->dialogs.boxes[0].text,
             QStringLiteral("Сценарий задает свою системную конфигурацию; текущая не сохранена и будет потеряна.\n"
                            "Выполнить сценарий?"));
    QVERIFY(h->model().rays[9].registered);
    QVERIFY(window.scenarioOutcomes().empty());

    // A file the save dialog's "replace" names is kept when it is not a scenario.
    const QString program = InDir("guarded_zone.t16");
    const QByteArray before = ReadBytes(program);
    h->dialogs.boxes.clear();
    h->dialogs.fileNames = {program};
    Trigger(window, "saveScenarioAction");
    h->dialogs.VerifyOnlyBox(QStringLiteral("Ошибка"),
                             QStringLiteral("Файл %1 не является сценарием и не может быть им заменен.")
                                 .arg(QDir::toNativeSeparators(program)),
                             BoxIcon::Warning);
    QCOMPARE(ReadBytes(program), before);
  }

  // A changed program unregisters every ray; the window offers the last
  // configuration file again, applied as far as it still fits.
  void aChangedProgramIsOfferedItsLastConfiguration_data() {
    QTest::addColumn<QByteArray>("replace");
    QTest::addColumn<QByteArray>("with");
    QTest::addColumn<bool>("keepFile");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("registered");
    QTest::addColumn<bool>("incomplete");
    const QByteArray sound = "TERM_SOUND_ATTEN", bad = "TERM_SOUND_BAD";
    const QByteArray loop = "{SHL,  zone,", extra = "{SHL, extra, \"x\", \"y\"}, {SHL,  zone,";
    QTest::newRow("yes") << sound << bad << true << int(BoxAnswer::Yes) << true << true << false;
    QTest::newRow("no") << sound << bad << true << int(BoxAnswer::No) << true << false << false;
    QTest::newRow("no longer fits") << loop << extra << true << int(BoxAnswer::Yes) << true << true << true;
    QTest::newRow("unchanged program") << QByteArray() << QByteArray() << true << int(BoxAnswer::Yes) << false << true
                                       << false;
    QTest::newRow("file gone") << sound << bad << false << int(BoxAnswer::Yes) << false << false << false;
  }
  void aChangedProgramIsOfferedItsLastConfiguration() {
    QFETCH(QByteArray, replace);
    QFETCH(QByteArray, with);
    QFETCH(bool, keepFile);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, registered);
    QFETCH(bool, incomplete);
    {
      SimulatorWindow window(h->session);
      LoadConfiguration(window);
    }
    if (!keepFile) QVERIFY(QFile::remove(InDir(kConfigFile)));
    QCOMPARE(h->Compile("guarded_zone.t16", replace, with), int(kCompiledOk));
    h->dialogs.boxes.clear();
    h->dialogs.answers = {BoxAnswer(answer)};
    SimulatorWindow window(h->session);
    std::size_t box = 0;
    if (asked) {
      QVERIFY(h->dialogs.boxes.size() > box);
      QCOMPARE(h->dialogs.boxes[box].text,
               QStringLiteral("Программа изменилась, и системная конфигурация сброшена.\n"
                              "Загрузить снова конфигурацию из файла\n%1?")
                   .arg(QDir::toNativeSeparators(InDir(kConfigFile))));
      QCOMPARE(h->dialogs.boxes[box++].buttons, BoxButtons::YesNo);
    }
    if (incomplete) {
      QVERIFY(h->dialogs.boxes.size() > box);
      QCOMPARE(h->dialogs.boxes[box].caption, QStringLiteral("Внимание"));
      QCOMPARE(h->dialogs.boxes[box++].text, QStringLiteral("Конфигурирование выполнено не полностью."));
    }
    QCOMPARE(h->dialogs.boxes.size(), box);
    QCOMPARE(window.findChild<QPushButton*>(QStringLiteral("stepButton"))->isEnabled(), registered);
    QCOMPARE(window.shownRay(), registered ? kRay : -1);
    if (registered) {
      QCOMPARE(window.findChild<QComboBox*>(QStringLiteral("rayCombo"))->currentText(),
               QStringLiteral("луч № 3 :: GuardedZone "));
      QCOMPARE(Parameter(kZone).deviceKind, std::uint8_t(sim::kLoopKm2));
    }
    // Asked once for each changed program.
    h->dialogs.boxes.clear();
    SimulatorWindow again(h->session);
    QVERIFY(h->dialogs.boxes.empty());
  }

  // A remembered file whose times are out of range (here 0xFFFFFFFF, which
  // would leave "Непр" waiting for ever) loads its rays and keeps the times.
  void aRememberedConfigurationKeepsTimesOutOfRange() {
    {
      SimulatorWindow window(h->session);
      LoadConfiguration(window);
    }
    QByteArray file = ReadBytes(InDir(kConfigFile));
    file.replace(0, 8, QByteArray(8, '\xFF'));
    WriteBytes(InDir(kConfigFile), file);
    QCOMPARE(h->Compile("guarded_zone.t16", "TERM_SOUND_ATTEN", "TERM_SOUND_BAD"), int(kCompiledOk));
    const std::uint32_t cycle = h->model().settings.cycleTime, display = h->model().settings.displayPeriod;
    h->dialogs.boxes.clear();
    h->dialogs.answers = {BoxAnswer::Yes};
    SimulatorWindow window(h->session);
    QCOMPARE(h->dialogs.boxes.size(), std::size_t(3));
    QCOMPARE(h->dialogs.boxes[1].text,
             QStringLiteral("Продолжительность одного цикла опроса должна \nбыть в диапазоне от 50 до 50000 мс; "
                            "в файле 4294967295 мс, оставлено %1 мс.").arg(cycle));
    QCOMPARE(h->dialogs.boxes[2].text,
             QStringLiteral("Продолжительность отображения цикла опроса должна \nбыть в диапазоне от 50 до 50000 мс; "
                            "в файле 4294967295 мс, оставлено %1 мс.").arg(display));
    QCOMPARE(SimulatorHarness::Field(window, "cycleTimeField"), QString::number(cycle));
    QCOMPARE(h->model().settings.displayPeriod, display);
    QCOMPARE(window.shownRay(), kRay);
  }

  // In a folder named in Cyrillic, as an installer unpacks the Windows
  // program: a configuration named in Cyrillic is saved and loaded, a
  // scenario recorded over it is saved and run. Under Wine this is the
  // Windows build's case (the names once reached Windows in its ANSI code page).
  void filesInACyrillicFolder() {
    const QString folder = InDir(QStringLiteral("Мои программы/Т16"));
    QVERIFY(QDir().mkpath(folder));
    const QString config = folder + QStringLiteral("/Зона.t16cfg");
    SimulatorWindow window(h->session);
    h->hands.push_back([&](QDialog& d) {
      SimulatorHarness::Register(static_cast<simui::SystemConfigDialog&>(d), kRay, 0);
      h->dialogs.fileNames = {config};
      SimulatorHarness::Click(d, "saveButton");
      d.accept();
      return d.result();
    });
    SimulatorHarness::Click(window, "configButton");
    QVERIFY(h->dialogs.boxes.empty());
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("Зона.t16cfg")});
    QCOMPARE(QFileInfo(config).size(), qint64(sim::kUserConfigurationSize));

    sim::DeleteRay(h->model(), kRay);
    LoadConfiguration(window, config);
    QVERIFY(h->dialogs.boxes.empty());
    QVERIFY(h->model().rays[kRay].registered);

    Trigger(window, "recordScenarioAction");
    QVERIFY(window.recording());
    SimulatorHarness::Click(window, "stepButton");
    const QString scenario = folder + QStringLiteral("/Сценарий.t16test");
    h->dialogs.fileNames = {scenario};
    Trigger(window, "saveScenarioAction");
    QVERIFY(h->dialogs.boxes.empty());
    QVERIFY(QString::fromUtf8(ReadBytes(scenario)).contains(QStringLiteral("\nconfig Зона.t16cfg\n")));
    RunInWindow(window, scenario);
    QVERIFY(h->dialogs.boxes.empty());
    QCOMPARE(SimulatorHarness::Field(window, "infoLine"), QStringLiteral("Сценарий Сценарий.t16test: выполнено ожиданий 0 из 0"));
    QCOMPARE(SimulatorHarness::Field(window, "cycleCountField"), QStringLiteral("1"));
  }

  // The configuration file and the run speed outlive the application.
  void theConfigurationFileAndTheSpeedAreRemembered() {
    {
      SimulatorWindow window(h->session);
      LoadConfiguration(window);
      auto* speed = window.findChild<QComboBox*>(QStringLiteral("speedCombo"));
      speed->setCurrentIndex(2);
      emit speed->activated(2);
    }
    SimulatorHarness next;
    QCOMPARE(next.session.speed, simui::RunSpeed::kDisplayPace);
    simui::RestoreRememberedSettings(next.session);
    QCOMPARE(next.session.configurationFile, InDir(kConfigFile));
    QCOMPARE(next.session.speed, simui::RunSpeed::kFastest);
    QVERIFY(!next.session.configurationInFile);  // a new run's model holds no configuration yet

    // The first simulator of the new run offers the remembered file.
    QCOMPARE(next.Compile("guarded_zone.t16"), int(kCompiledOk));
    next.dialogs.answers = {BoxAnswer::Yes};
    SimulatorWindow first(next.session);
    next.dialogs.VerifyOnlyBox(QStringLiteral("Внимание!"),
                               QStringLiteral("Загрузить последнюю конфигурацию системы из файла\n%1?")
                                   .arg(QDir::toNativeSeparators(InDir(kConfigFile))),
                               BoxIcon::Question);
    QCOMPARE(first.shownRay(), kRay);

    QSettings().setValue(QStringLiteral("Simulator/RunSpeed"), 7);
    SimulatorHarness unknown;
    simui::RestoreRememberedSettings(unknown.session);
    QCOMPARE(unknown.session.speed, simui::RunSpeed::kDisplayPace);
  }

  // "?" asks for the chapter on the simulator, which both references have.
  void helpOpensTheChapterOnTheSimulator_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("heading");
    QTest::newRow("Русский") << 0 << "15. Симулятор";
    QTest::newRow("English") << 1 << "15. The simulator";
  }
  void helpOpensTheChapterOnTheSimulator() {
    QFETCH(int, language);
    QFETCH(QString, heading);
    QStringList asked;
    h->session.showHelp = [&asked](QWidget*, const QString& chapter) { asked << chapter; };
    SimulatorWindow window(h->session);
    SimulatorHarness::Click(window, "helpButton");
    QCOMPARE(asked, QStringList{"simulator"});

    HelpWindow help;
    help.ShowReference(language);
    help.resize(900, 600);
    QVERIFY(help.ShowChapter(asked.first()));
    QCOMPARE(help.contents()->currentItem()->text(0), heading);
    QCOMPARE(help.browser()->textCursor().block().text(), heading);
    QVERIFY(!help.ShowChapter(QStringLiteral("no such chapter")));
  }

  // From the modal simulator the reference opens as its child, so that it can be used; once.
  void helpOverAModalWindowIsItsChild() {
    SimulatorWindow window(h->session);
    HelpWindow* help = ShowHelpOver(&window, QStringLiteral("simulator"));
    QCOMPARE(help->parentWidget(), &window);
    QVERIFY(help->isWindow());
    QCOMPARE(ShowHelpOver(&window, QStringLiteral("simulator")), help);
  }
};

}  // namespace t16::test

int main(int argc, char** argv) {
  t16::test::IsolateSettings();
  QApplication app(argc, argv);
  t16::SetApplicationIdentity();
  t16::test::TestSimulatorScenarios scenarios;
  return QTest::qExec(&scenarios, argc, argv);
}
#include "test_simulator_scenarios.moc"
