// Scenarios: each statement and its mistakes, a run's outcomes as they are
// reported, and a recorded scenario read back. The runs use the guarded
// zone of the examples with the configuration its own scenario loads.
#include <gtest/gtest.h>

#include <memory>

#include "compiler/parser/driver.h"
#include "simulator/scenario/scenario.h"
#include "platform/file_read.h"
#include "simulator/sim_loader.h"
#include "tests/support/temp_dir.h"
#include "simulator/trace.h"
#include "platform/utf8_path.h"

namespace t16::sim {
namespace {

// Checks the path from scenario text to verdict. ParseScenario turns statements into RunOptions,
// ScenarioRun::Prepare checks those options against a loaded model, and RunCycle then steps the
// run, handing lines to a sink and gathering outcomes. Table-driven suites compare the exact
// messages of each stage, while the recorder tests go the other way and turn a run back into text
// that must parse and hold again. The label below stands in for a file name: problems and outcomes
// begin with it and a line number, as in "zone.t16test:3: ".
const std::string kLabel = "zone.t16test";

// ---------------------------------------------------------------------------
// Statements

struct StatementCase {
  std::string text;
  std::string problem;  // empty: the text is read without one
};

// GoogleTest finds this by argument-dependent lookup and prints the statement as the parameter's
// value, so it has to stay in the namespace of StatementCase.
void PrintTo(const StatementCase& c, std::ostream* os) { *os << c.text; }

// Rows of the table run as Table/ScenarioStatements, which keeps them a separate suite from the
// plain TESTs below that use the same name.
class ScenarioStatements : public ::testing::TestWithParam<StatementCase> {};

// An absent problem is folded into an empty string, so one comparison serves both the rows that
// must parse and those that must fail. The filled options are not looked at here.
TEST_P(ScenarioStatements, AreReadOrNamedWithTheirLine) {
  RunOptions options;
  const auto problem = ParseScenario(GetParam().text, kLabel, "folder", options);
  EXPECT_EQ(problem.value_or(""), GetParam().problem);
}

// Rows compare the full message, quoted value included. The byte order mark is a literal of its
// own because a hex escape takes in every hex digit that follows: joined to "cycles", \xBF would
// swallow the c. A # inside quotes belongs to the text and one after them starts a comment. A
// repeated config is reported on the second line, where the repetition is.
INSTANTIATE_TEST_SUITE_P(
    Table, ScenarioStatements,
    ::testing::Values(
        StatementCase{"cycles 5\n", ""}, StatementCase{"# only a comment\n\n   \t\n", ""},
        StatementCase{"\xEF\xBB\xBF" "cycles 2\r\nregister 3=GuardedZone\r\n", ""},
        StatementCase{"cycles 5   # a comment after a statement\n", ""},
        StatementCase{"expect-line 3..5 \"a # inside\"  # and a comment\n", ""},
        StatementCase{"cyles 5\n", "zone.t16test:1: unknown statement 'cyles'"},
        StatementCase{"\n\ncycles five\n", "zone.t16test:3: cycles wants a number, not 'five'"},
        StatementCase{"cycles\n", "zone.t16test:1: cycles needs a value"},
        StatementCase{"set 0:3:zone=SHL_NORMA\n",
                      "zone.t16test:1: set wants CYCLE:RAY:PARAM=STATE with CYCLE from 1, not '0:3:zone=SHL_NORMA'"},
        StatementCase{"set 2:zone=SHL_NORMA\n",
                      "zone.t16test:1: set wants CYCLE:RAY:PARAM=STATE with CYCLE from 1, not '2:zone=SHL_NORMA'"},
        StatementCase{"register 3\n", "zone.t16test:1: register wants RAY=FUNCTION, not '3'"},
        StatementCase{"cycle-ms 20\n", "zone.t16test:1: cycle-ms wants 50 to 50000, not '20'"},
        StatementCase{"config a\nconfig b\n", "zone.t16test:2: config given twice"},
        // A scenario writes no files.
        StatementCase{"vcd run.vcd\n", "zone.t16test:1: unknown statement 'vcd'"},
        StatementCase{"expect 3:3:siren\n",
                      "zone.t16test:1: expect wants CYCLE:RAY:NAME=STATE or CYCLE:NAME=STATE with CYCLE from 1, not "
                      "'3:3:siren'"},
        StatementCase{"expect 3:3:=FLAG_ON\n",
                      "zone.t16test:1: expect wants CYCLE:RAY:NAME=STATE or CYCLE:NAME=STATE with CYCLE from 1, not "
                      "'3:3:=FLAG_ON'"},
        StatementCase{"expect-line 5..3 \"x\"\n",
                      "zone.t16test:1: expect-line wants FROM..TO \"TEXT\" with FROM from 1 and TO from FROM, not "
                      "'5..3 \"x\"'"},
        StatementCase{"expect-no-line 3..5 ТРЕВОГА\n",
                      "zone.t16test:1: expect-no-line wants FROM..TO \"TEXT\" with FROM from 1 and TO from FROM, not "
                      "'3..5 ТРЕВОГА'"},
        StatementCase{"expect-line 3..5 \"\"\n",
                      "zone.t16test:1: expect-line wants FROM..TO \"TEXT\" with FROM from 1 and TO from FROM, not "
                      "'3..5 \"\"'"}));

// The command line reads the same statements, spelled with dashes.
TEST(ScenarioStatements, TheCommandLineSpellsThemWithDashes) {
  // The place decides both the spelling and the set of statements: expect is refused on the
  // command line and vcd accepted, while the table above has vcd refused in a scenario. With an
  // empty origin the messages carry no label or line number.
  RunOptions options;
  EXPECT_EQ(ApplyStatement(options, "cycles", "x", {}, StatementPlace::kCommandLine).value_or(""),
            "--cycles wants a number, not 'x'");
  EXPECT_EQ(ApplyStatement(options, "expect", "1:f=FLAG_ON", {}, StatementPlace::kCommandLine).value_or(""),
            "unknown statement '--expect'");
  EXPECT_FALSE(ApplyStatement(options, "vcd", "run.vcd", {}, StatementPlace::kCommandLine));
  // Compared as an ordered list, so a new scenario statement has to be added here at its own
  // position.
  EXPECT_EQ(StatementNames(StatementPlace::kScenario),
            (std::vector<std::string_view>{"config", "register", "set", "cycles", "cycle-ms", "expect", "expect-line",
                                           "expect-no-line"}));
}

TEST(ScenarioStatements, FillTheOptionsAsWritten) {
  RunOptions options;
  const auto problem = ParseScenario(
      "config configs/UserConfiguration\n"
      "register 3=ОхраннаяЗона\n"
      "cycle-ms 250\n"
      "cycles 9\n"
      "set 2:3:зона=ШС_НОРМА\n"
      "expect 4:3:siren=OUTSTATE_ON\n"
      "expect 4:station_alarm=FLAG_ON\n"
      "expect-no-line 2..4 \"say \\\"no\\\" \\\\ here\"\n",
      kLabel, "/work/folder", options);
  // Fatal, because the checks below read what the parse filled in. The streamed *problem is
  // evaluated only when the assertion fails, that is, when there is a problem to dereference.
  ASSERT_FALSE(problem) << *problem;
  // In the system's own spelling: Windows joins with a backslash.
  ASSERT_TRUE(options.config);
  // The relative path was joined to the folder passed to ParseScenario. Normalizing both sides
  // works on the text alone, so neither path has to exist.
  EXPECT_EQ(PathFromUtf8(*options.config).lexically_normal(),
            PathFromUtf8("/work/folder/configs/UserConfiguration").lexically_normal());
  EXPECT_EQ(options.configOrigin.Prefix(), "zone.t16test:1: ");
  // The size is asserted before the first element is read; the same guard stands before each of
  // the lists below.
  ASSERT_EQ(options.registrations.size(), 1u);
  EXPECT_EQ(options.registrations[0].ray, "3");
  EXPECT_EQ(options.registrations[0].function, "ОхраннаяЗона");
  EXPECT_EQ(options.cycleTime, 250u);
  EXPECT_EQ(options.cycles, 9u);
  ASSERT_EQ(options.changes.size(), 1u);
  EXPECT_EQ(options.changes[0].cycle, 2u);
  EXPECT_EQ(options.changes[0].parameter, "зона");
  EXPECT_EQ(options.changes[0].state, "ШС_НОРМА");
  EXPECT_EQ(options.changes[0].origin.Prefix(), "zone.t16test:5: ");
  ASSERT_EQ(options.expectations.size(), 2u);
  EXPECT_EQ(options.expectations[0].ray, "3");
  EXPECT_EQ(options.expectations[0].name, "siren");
  // An empty ray marks the CYCLE:NAME form, which looks the name up among the globals instead of
  // on a ray.
  EXPECT_EQ(options.expectations[1].ray, "");
  EXPECT_EQ(options.expectations[1].name, "station_alarm");
  ASSERT_EQ(options.lineExpectations.size(), 1u);
  EXPECT_EQ(options.lineExpectations[0].text, "say \"no\" \\ here");
  // Both line statements share one list, and this flag tells them apart: false means that the text
  // must not appear.
  EXPECT_FALSE(options.lineExpectations[0].present);
  EXPECT_EQ(options.lineExpectations[0].from, 2u);
  EXPECT_EQ(options.lineExpectations[0].to, 4u);
}

// ---------------------------------------------------------------------------
// Runs

// The zone on ray 3 is armed in cycle 2 and broken in cycle 5: alarm and a
// five-second siren at one second a cycle, silent again after cycle 10.
const std::string kRun =
    "config " T16_EXAMPLES_DIR "/guarded_zone.t16cfg\n"
    "cycles 10\n"
    "set 2:3:arm_key=KEY_PRESSED\n"
    "set 3:3:arm_key=KEY_NORMA\n"
    "set 5:3:zone=SHL_OBRYV\n";
constexpr std::size_t kRunLines = 5;

// Gives each test a freshly compiled model and a helper that carries kRun plus extra statements
// through parsing, preparation and all cycles.
class ScenarioRunTest : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no test works on a model that did
  // not load.
  void SetUp() override {
    ASSERT_EQ(CompileAndLoad(*model, *state, T16_EXAMPLES_DIR "/guarded_zone.t16", true), kCompiledOk);
  }
  // The outcomes of kRun followed by `more`, or the setup problem's message.
  std::vector<Outcome> Run(const std::string& more, std::string* problem = nullptr,
                           std::vector<std::string>* lines = nullptr) {
    // Parses, prepares and then runs to the end. When preparation fails, the result is an empty
    // list and the reason is in *problem; both pointers may be null when the caller has no use for
    // them.
    RunOptions options;
    const auto parsed = ParseScenario(kRun + more, kLabel, ".", options);
    // EXPECT and not ASSERT: the fatal macros return without a value, which does not compile in a
    // function that returns a vector.
    EXPECT_FALSE(parsed) << *parsed;
    auto prepared = ScenarioRun::Prepare(*model, options);
    if (problem) *problem = prepared.problem.message;
    if (!prepared.run) return {};
    // A local class cannot use the variables of the function around it, so the sink has its own
    // pointer, which hides the parameter of the same name.
    struct Keep : CycleLineSink {
      std::vector<std::string>* lines;
      void AddLine(std::uint32_t cycle, std::string_view line) override {
        // The cycle goes in front of the text, so "5 ..." in an expected list also checks when the
        // line was produced.
        if (lines) lines->push_back(std::to_string(cycle) + " " + std::string(line));
      }
    } keep;
    // Has to come before the first RunCycle, since the member has no initial value and AddLine
    // tests it.
    keep.lines = lines;
    while (!prepared.run->finished()) prepared.run->RunCycle(keep);
    return prepared.run->outcomes();
  }

  // GoogleTest builds a new fixture object for each test, so registrations and signal states never
  // pass from one test to the next.
  std::unique_ptr<CompilerState> state = std::make_unique<CompilerState>();
  std::unique_ptr<SimModel> model = std::make_unique<SimModel>();
};

// One expectation appended to kRun, whether it holds, and its message without the label and line
// number, which the test puts in front.
struct OutcomeCase {
  std::string statement;
  bool met;
  std::string message;
};

// Shows the statement as the parameter in GoogleTest's output.
void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.statement; }

// WithParamInterface is used because ScenarioRunTest already derives from ::testing::Test;
// TestWithParam would bring in a second copy of that base.
class ScenarioOutcomes : public ScenarioRunTest, public ::testing::WithParamInterface<OutcomeCase> {};

// The set statements of kRun yield no outcomes, so exactly one is expected, and its message has to
// start with "zone.t16test:6: ".
TEST_P(ScenarioOutcomes, SayWhatWasExpectedAndFoundAfterWhichCycle) {
  const std::vector<Outcome> outcomes = Run(GetParam().statement + "\n");
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].met, GetParam().met);
  EXPECT_EQ(outcomes[0].Message(), "zone.t16test:" + std::to_string(kRunLines + 1) + ": " + GetParam().message);
}

// A met expectation has a message too, so rows of both kinds check the wording. The siren rows
// follow from the break in cycle 5: on after 5, its timer still running after 9, off after 10. A
// state given as a number is answered with a number (zone=1, found 2). The alarm line comes in
// cycle 5, so 3..4 misses it, 1..10 finds it and 6..10 is free of it.
INSTANTIATE_TEST_SUITE_P(
    Table, ScenarioOutcomes,
    ::testing::Values(
        OutcomeCase{"expect 5:3:siren=OUTSTATE_ON", true, "expected siren=OUTSTATE_ON after cycle 5, found OUTSTATE_ON"},
        OutcomeCase{"expect 5:3:siren=OUTSTATE_OFF", false,
                    "expected siren=OUTSTATE_OFF after cycle 5, found OUTSTATE_ON"},
        // The found value is spelled as the expected one was.
        OutcomeCase{"expect 10:3:siren=СОСТ_ВЫХОДА_ВКЛ", false,
                    "expected siren=СОСТ_ВЫХОДА_ВКЛ after cycle 10, found СОСТ_ВЫХОДА_ВЫКЛ"},
        OutcomeCase{"expect 5:3:zone=1", false, "expected zone=1 after cycle 5, found 2"},
        OutcomeCase{"expect 4:3:zone=SHL_NORMA", true, "expected zone=SHL_NORMA after cycle 4, found SHL_NORMA"},
        OutcomeCase{"expect 9:3:siren_timer=STOPPED", false, "expected siren_timer=STOPPED after cycle 9, found RUNNING"},
        OutcomeCase{"expect 10:3:siren_timer=TIMER_ON", false,
                    "expected siren_timer=TIMER_ON after cycle 10, found TIMER_OFF"},
        OutcomeCase{"expect 2:3:armed=ФЛАГ_0", false, "expected armed=ФЛАГ_0 after cycle 2, found ФЛАГ_1"},
        OutcomeCase{"expect 4:3:arm_key=KEY_PRESSED", false, "expected arm_key=KEY_PRESSED after cycle 4, found KEY_NORMA"},
        OutcomeCase{"expect 5:station_alarm=FLAG_OFF", false, "expected station_alarm=FLAG_OFF after cycle 5, found FLAG_ON"},
        OutcomeCase{"expect-line 3..4 \"ТРЕВОГА\"", false, "expected a line with \"ТРЕВОГА\" in cycles 3..4, found none"},
        OutcomeCase{"expect-line 1..10 \"ТРЕВОГА\"", true,
                    "expected a line with \"ТРЕВОГА\" in cycles 1..10, found \"Сообщение: луч №3 (текущий) на всех "
                    "терминалах: \"ТРЕВОГА\"\" in cycle 5"},
        OutcomeCase{"expect-no-line 1..9 \"ТРЕВОГА\"", false,
                    "expected no line with \"ТРЕВОГА\" in cycles 1..9, found \"Сообщение: луч №3 (текущий) на всех "
                    "терминалах: \"ТРЕВОГА\"\" in cycle 5"},
        OutcomeCase{"expect-no-line 6..10 \"ТРЕВОГА\"", true,
                    "expected no line with \"ТРЕВОГА\" in cycles 6..10, found none"}));

TEST_F(ScenarioRunTest, OutcomesComeInTheOrderTheirCyclesEnd) {
  const std::vector<Outcome> outcomes = Run(
      "expect-no-line 1..10 \"Снята\"\n"
      "expect 9:3:siren=OUTSTATE_ON\n"
      "expect 2:3:armed=FLAG_ON\n"
      "expect-line 5..5 \"ТРЕВОГА\"\n");
  std::vector<std::pair<std::size_t, std::uint32_t>> order;
  for (const Outcome& outcome : outcomes) order.emplace_back(outcome.origin.line, outcome.cycle);
  EXPECT_EQ(order, (std::vector<std::pair<std::size_t, std::uint32_t>>{{8, 2}, {9, 5}, {7, 9}, {6, 10}}));
  for (const Outcome& outcome : outcomes) EXPECT_TRUE(outcome.met) << outcome.Message();
}

// Compares the complete list, so it also shows that cycles without an entry are silent, including
// cycle 10, in which the siren stops.
TEST_F(ScenarioRunTest, TheLinesReachTheSinkWithTheirCycles) {
  std::vector<std::string> lines;
  Run("", nullptr, &lines);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "2 Сообщение: луч №3 (текущий) на всех терминалах: \"На охране\"",
                       "5 Событие: Шлейф \"zone\" изменил свое состояние",
                       "5 Сообщение: луч №3 (текущий) на всех терминалах: \"ТРЕВОГА\"",
                       "5 Событие по лучу №3 (текущий): Тревога",
                   }));
}

// A statement that parses but does not fit the model or the run, with its message less the label
// and line number.
struct ProblemCase {
  std::string statement;
  std::string problem;
};

// Shows the statement as the parameter in GoogleTest's output.
void PrintTo(const ProblemCase& c, std::ostream* os) { *os << c.statement; }

// Takes the compiled model from ScenarioRunTest and the row from the interface, as
// ScenarioOutcomes does.
class ScenarioProblems : public ScenarioRunTest, public ::testing::WithParamInterface<ProblemCase> {};

// kRun alone produces lines in cycles 2 and 5. An empty list of lines therefore backs up the empty
// outcomes: the run was not merely cut short at the faulty statement.
TEST_P(ScenarioProblems, StopTheRunBeforeItsFirstCycle) {
  std::string problem;
  std::vector<std::string> lines;
  EXPECT_TRUE(Run(GetParam().statement + "\n", &problem, &lines).empty());
  EXPECT_EQ(problem, "zone.t16test:" + std::to_string(kRunLines + 1) + ": " + GetParam().problem);
  EXPECT_TRUE(lines.empty());
}

// These mistakes need the model or the run's length to be seen, so Prepare finds them and not the
// parser. A state name has to belong to the type of its signal: SHL_NORMA is refused for the siren
// output though it is valid for the zone. A range is judged by its end, so 5..12 is refused in a
// run of 10 cycles.
INSTANTIATE_TEST_SUITE_P(
    Table, ScenarioProblems,
    ::testing::Values(
        ProblemCase{"expect 2:4:siren=OUTSTATE_ON", "unknown ray '4' (no function registered on it)"},
        ProblemCase{"expect 2:3:sirena=OUTSTATE_ON", "no parameter, flag or timer 'sirena' on ray 3"},
        ProblemCase{"expect 2:nothing=FLAG_ON", "no global flag or timer 'nothing'"},
        ProblemCase{"expect 2:3:siren=SHL_NORMA", "unknown state 'SHL_NORMA' for siren"},
        ProblemCase{"expect 2:3:siren_timer=FLAG_ON", "unknown state 'FLAG_ON' for siren_timer"},
        ProblemCase{"expect 2:3:zone=9", "unknown state '9' for zone"},
        ProblemCase{"expect 11:3:siren=OUTSTATE_ON", "cycle 11 is after the last cycle 10"},
        ProblemCase{"expect-line 5..12 \"x\"", "cycle 12 is after the last cycle 10"},
        ProblemCase{"set 2:3:zone=KEY_PRESSED", "unknown state 'KEY_PRESSED' for this parameter"},
        ProblemCase{"register 200=GuardedZone", "unknown ray '200' (rays are 0 to 127)"},
        ProblemCase{"register 5=Nothing", "unknown function 'Nothing'"}));

TEST_F(ScenarioRunTest, AMissingConfigurationIsNamedWithItsLine) {
  RunOptions options;
  // Parsing succeeds because it only stores the path and the line it came from; the file is first
  // opened in Prepare.
  ASSERT_FALSE(ParseScenario("cycles 1\nconfig missing.cfg\n", kLabel, "/nowhere", options));
  const auto prepared = ScenarioRun::Prepare(*model, options);
  EXPECT_EQ(prepared.run, nullptr);
  EXPECT_EQ(prepared.problem.kind, SetupProblem::kNoInput);
  // Joined in the same way as a parsed path, so that the separator in the expected message is also
  // right on Windows.
  const std::string path = PathToUtf8(PathFromUtf8("/nowhere") / "missing.cfg");
  EXPECT_EQ(prepared.problem.message, "zone.t16test:2: " + path + ": Не могу открыть файл");
}

// ---------------------------------------------------------------------------
// Recording

TEST_F(ScenarioRunTest, ARecordedScenarioReadsBackAndHoldsForTheSameRun) {
  // Collects statements in the order of the calls and lays them out when the text is asked for.
  // The steps are to record a run, check the text, then parse and run that text.
  ScenarioRecorder recorder;
  recorder.Comment("записано в симуляторе");
  recorder.Config(T16_EXAMPLES_DIR "/guarded_zone.t16cfg");
  // The user's run: arm, break, then every signal of ray 3 and the globals
  // taken as they are after cycle 6.
  std::vector<std::string> lines;
  RunOptions options;
  ASSERT_FALSE(ParseScenario(kRun, kLabel, ".", options));
  // Replaces the 10 cycles that kRun asks for. It has to follow the parse, which would overwrite
  // it, and precede Prepare, which takes the options.
  options.cycles = 6;
  auto prepared = ScenarioRun::Prepare(*model, options);
  ASSERT_NE(prepared.run, nullptr);
  // Drops the lines, as this test names the one line it records by hand.
  struct Null : CycleLineSink {
    void AddLine(std::uint32_t, std::string_view) override {}
  } null;
  for (std::uint32_t cycle = 1; cycle <= 6; ++cycle) {
    prepared.run->RunCycle(null);
    // No state is passed: the recorder reads it from the model. The call therefore has to come
    // after the cycle that applied the change and before the next one, or cycle 2 would be
    // recorded with the key already back at KEY_NORMA. Parameter 1 of ray 3 is arm_key and
    // parameter 0 is zone.
    if (cycle == 2) recorder.SetAtCycle(2, *model, 3, 1);
    if (cycle == 3) recorder.SetAtCycle(3, *model, 3, 1);
    if (cycle == 5) recorder.SetAtCycle(5, *model, 3, 0);
  }
  // The model still stands as cycle 6 left it, so the current values are the ones to expect after
  // cycle 6.
  for (const TraceSignal& signal : RaySignals(*model, 3)) recorder.ExpectCurrent(6, *model, 3, signal);
  // Ray 3 is passed here as well, but a global signal is written without a ray, as in "expect
  // 6:station_alarm=FLAG_ON".
  for (const TraceSignal& signal : GlobalSignals(*model)) recorder.ExpectCurrent(6, *model, 3, signal);
  recorder.ExpectLine(5, 5, "\"ТРЕВОГА\"");

  const std::string text = recorder.Text();
  // Checks the fixed head exactly: comment, config, cycles, changes, then expectations. The count
  // of 6 was never given to the recorder and follows from the statements. If alarm_out were
  // missing, find would return npos, the whole text would be compared and the check would fail.
  EXPECT_EQ(text.substr(0, text.find("expect 6:3:alarm_out")),
            "# записано в симуляторе\n"
            "config " T16_EXAMPLES_DIR "/guarded_zone.t16cfg\n"
            "cycles 6\n"
            "set 2:3:arm_key=KEY_PRESSED\n"
            "set 3:3:arm_key=KEY_NORMA\n"
            "set 5:3:zone=SHL_OBRYV\n"
            "expect 6:3:zone=SHL_OBRYV\n"
            "expect 6:3:arm_key=KEY_NORMA\n");
  EXPECT_NE(text.find("expect 6:3:siren_timer=RUNNING\n"), std::string::npos);
  EXPECT_NE(text.find("expect 6:station_alarm=FLAG_ON\n"), std::string::npos);
  // Quotes inside the recorded text are written with backslashes, so that the parser reads back
  // the same text.
  EXPECT_NE(text.find("expect-line 5..5 \"\\\"ТРЕВОГА\\\"\"\n"), std::string::npos);

  RunOptions replay;
  ASSERT_FALSE(ParseScenario(text, "recorded.t16test", ".", replay));
  // Prepares the model that has already run six cycles; the new run counts from cycle 1 again.
  auto again = ScenarioRun::Prepare(*model, replay);
  ASSERT_NE(again.run, nullptr) << again.problem.message;
  while (!again.run->finished()) again.run->RunCycle(null);
  // One outcome for each signal recorded above, plus one for the expect-line.
  EXPECT_EQ(again.run->outcomes().size(), RaySignals(*model, 3).size() + GlobalSignals(*model).size() + 1);
  // FirstUnmet gives null when everything holds. Its Message() is streamed only on failure, when
  // the pointer is not null.
  EXPECT_EQ(again.run->FirstUnmet(), nullptr) << again.run->FirstUnmet()->Message();
}


// A saved scenario names a configuration beside or below it relative to
// itself, one elsewhere as given; a run that went on past the last
// statement is covered by its cycles.
TEST(ScenarioRecorderSave, NamesTheConfigurationFromTheScenariosFolder) {
  // The scenario's folder has to be known first, because the expected config lines depend on where
  // each configuration lies relative to it.
  const std::filesystem::path dir = testing::MakeTempDir("t16_recorder_");
  ASSERT_FALSE(dir.empty());
  // Cyrillic names through PathFromUtf8: a narrow literal would be read in
  // Windows' ANSI code page.
  const std::string elsewhere = PathToUtf8(dir.parent_path() / "other" / PathFromUtf8("Конфигурация.t16cfg"));
  // Each row pairs the path given to Config with the line expected in the saved file. The
  // subfolder row expects a forward slash on every platform.
  const struct {
    std::string config;
    std::string line;
  } cases[] = {
      {PathToUtf8(dir / "zone.t16cfg"), "config zone.t16cfg\n"},
      {PathToUtf8(dir / PathFromUtf8("конфигурации") / "zone.t16cfg"), "config конфигурации/zone.t16cfg\n"},
      {elsewhere, "config " + elsewhere + "\n"},
  };
  for (const auto& c : cases) {
    ScenarioRecorder recorder;
    recorder.Comment("записано");
    recorder.Config(c.config);
    recorder.ExpectLine(2, 2, "ТРЕВОГА");
    // The longest run wins: 7 stays after the later 3, and it also outweighs the 2 that the
    // expect-line alone would need.
    recorder.RanTo(7);
    recorder.RanTo(3);
    const std::string path = PathToUtf8(dir / "zone.t16test");
    // Every row saves to the same path, and the exact comparison below holds only if Save replaces
    // the earlier contents.
    ASSERT_TRUE(recorder.Save(path).ok);
    const ReadResult saved = ReadFileWhole(path, 1000);
    EXPECT_EQ(saved.bytes, "# записано\n" + c.line + "cycles 7\nexpect-line 2..2 \"ТРЕВОГА\"\n");
    // Text() keeps the configuration as it was given; only Save shortens it. The position is the
    // byte length of the first line, which puts config directly after the comment: in UTF-8, 2 +
    // 16 + 1 = 19.
    EXPECT_EQ(recorder.Text().find("config " + c.config + "\n"), std::string("# записано\n").size());
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace t16::sim
