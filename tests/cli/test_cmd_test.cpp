// t16c test and t16c simulate --scenario on the examples' scenarios: the
// examples hold, a program whose logic was changed fails on the right line,
// and the JUnit report reads back as XML.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/cli/run_tool.h"

namespace t16::testing {
namespace {

namespace fs = std::filesystem;

// Checks the test command, and simulate with a scenario, by running the tool on private copies of
// one example program, its scenario and its configuration. A test either keeps the program,
// replaces one condition or call in it, or writes further scenarios beside it, then compares
// status and output. Expected line numbers are looked up in the scenario itself, so they follow
// edits to the example. JUnit reports are read back by a Python child process, which makes the XML
// go through an independent parser.
const std::string kT16c = T16C_PATH;

// Base for the plain and the parameterised tests of this command. The files share one directory,
// where the scenarios name their configuration without a path.
class TestCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // The copies keep their names because the scenarios refer to guarded_zone.t16cfg. The
    // error-code-free form of copy_file throws on failure, so a missing example fails the test
    // before its body runs.
    for (const char* name : {"guarded_zone.t16", "guarded_zone.t16test", "guarded_zone.t16cfg"}) {
      fs::copy_file(fs::path(T16_EXAMPLES_DIR) / name, dir.path() / name);
    }
  }
  std::string Path(const std::string& name) const { return (dir.path() / name).string(); }
  // The 1-based line of the scenario that holds text.
  std::size_t LineOf(const std::string& scenario, const std::string& text) const {
    std::ifstream in(dir.path() / scenario);
    std::size_t number = 0;
    for (std::string line; std::getline(in, line);) {
      ++number;
      // The whole line must be equal, so an indented statement or one with a trailing comment is
      // not found. The first match wins, and 0 means none since counting starts at 1.
      if (line == text) return number;
    }
    return 0;
  }
  // The program with one piece of its text replaced.
  std::string Changed(const std::string& from, const std::string& to) const {
    // Works on the raw bytes of the program. The pieces to replace are plain ASCII, so they are
    // found whatever encoding the Russian texts of the file have.
    std::string text = ReadFile(dir.path() / "guarded_zone.t16");
    const std::size_t at = text.find(from);
    // A fatal assertion cannot be used in a function that returns a value. The failure is recorded
    // here, and the check below keeps replace from throwing on npos.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    // Written under another name, so the copied example stays intact. The report test later
    // expects this file name as the name of the suite.
    return dir.Write("changed.t16", text).string();
  }

  TempDir dir;
};

TEST_F(TestCommand, TheExampleHoldsAndSaysOk) {
  // Runs the unchanged example. The scenario is echoed as the path it was given by, so the
  // expected line uses the full path.
  const ToolResult r = RunTool(kT16c, {"test", Path("guarded_zone.t16"), Path("guarded_zone.t16test")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "ok " + Path("guarded_zone.t16test") + "\n");
  EXPECT_EQ(r.err, "");
}

// One edit of the program and the failure it must cause. The edit replaces only the first place
// where from occurs, so from has to be long enough to pick out the intended one.
struct ChangedLogic {
  std::string name, from, to;
  std::string statement;  // the first expectation that no longer holds
  std::string message;    // after "FILE:LINE: "
};

// Prints the short name in failure messages instead of the program fragments.
void PrintTo(const ChangedLogic& c, std::ostream* os) { *os << c.name; }

class TestCommandOnChangedLogic : public TestCommand, public ::testing::WithParamInterface<ChangedLogic> {};

TEST_P(TestCommandOnChangedLogic, FailsOnTheFirstExpectationThatNoLongerHolds) {
  const ChangedLogic& c = GetParam();
  const std::string source = Changed(c.from, c.to);
  const std::string junit = Path("report.xml");
  // The report option stands before the file arguments here, while a later test puts it last; both
  // places are accepted.
  const ToolResult r = RunTool(kT16c, {"test", "--junit", junit, source, Path("guarded_zone.t16test")});
  // Status 1 means that the program compiled and ran but an expectation did not hold, unlike the
  // statuses for bad usage or a failed compilation.
  EXPECT_EQ(r.status, 1) << r.err;
  const std::size_t line = LineOf("guarded_zone.t16test", c.statement);
  ASSERT_NE(line, 0u) << c.statement;
  EXPECT_EQ(r.out, Path("guarded_zone.t16test") + ":" + std::to_string(line) + ": " + c.message + "\n");

  // The report, read by Python's XML parser: one testcase with its failures, the first one the line above.
  const ToolResult xml = RunTool("/usr/bin/python3",
                                 {"-c",
                                  "import sys, xml.etree.ElementTree as E\n"
                                  "root = E.parse(sys.argv[1]).getroot()\n"
                                  "suite = root.find('testsuite')\n"
                                  "cases = suite.findall('testcase')\n"
                                  "print(root.get('tests'), root.get('failures'), suite.get('name'), len(cases))\n"
                                  "print(cases[0].get('name'))\n"
                                  "print(cases[0].find('failure').get('message'))\n",
                                  junit});
  ASSERT_EQ(xml.status, 0) << xml.err;
  // The script prints the counts and names, then the message of the first failure. Python's print
  // ends it with a newline, as the tool does with its own line, so r.out can be appended
  // unchanged.
  EXPECT_EQ(xml.out, "1 1 changed.t16 1\n" + Path("guarded_zone.t16test") + "\n" + r.out);
}

// Quotes in expect-line are part of the text sought. The scenario holds "\"ТРЕВОГА\"", which reads
// as "ТРЕВОГА" with its quotes, and the error puts another pair around it, hence the doubled
// quotes. The generator at the end uses name as the test's name, so names must be unique and
// limited to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, TestCommandOnChangedLogic,
    ::testing::Values(
        // The siren stops as soon as it starts.
        ChangedLogic{"siren_stops_at_once", "siren_on == FLAG_ON && siren_timer == TIMER_OFF",
                     "siren_on == FLAG_ON && siren_timer == TIMER_ON", "expect 5:3:siren=OUTSTATE_ON",
                     "expected siren=OUTSTATE_ON after cycle 5, found OUTSTATE_OFF"},
        // A short circuit no longer counts, a break no longer raises the alarm.
        ChangedLogic{"break_is_no_alarm", "zone == SHL_SRABOTAL || zone == SHL_OBRYV || zone == SHL_ZAM",
                     "zone == SHL_SRABOTAL || zone == SHL_ZAM", "expect-line 5..5 \"\\\"ТРЕВОГА\\\"\"",
                     "expected a line with \"\"ТРЕВОГА\"\" in cycles 5..5, found none"},
        // The disarmed message goes out while arming.
        ChangedLogic{"wrong_message", "Message(msg_armed, CURRENT_RAY, ALL_TERMINALS);",
                     "Message(msg_disarmed, CURRENT_RAY, ALL_TERMINALS);", "expect-line 2..2 \"\\\"На охране\\\"\"",
                     "expected a line with \"\"На охране\"\" in cycles 2..2, found none"}),
    [](const ::testing::TestParamInfo<ChangedLogic>& info) { return info.param.name; });

TEST_F(TestCommand, EveryScenarioHasItsLineAndTheReportItsCase) {
  dir.Write("fails.t16test", "config guarded_zone.t16cfg\ncycles 2\nexpect 2:3:armed=FLAG_ON\n"
                             "expect 2:station_alarm=FLAG_ON\n");
  const std::string junit = Path("report.xml");
  const ToolResult r = RunTool(kT16c, {"test", Path("guarded_zone.t16"), Path("guarded_zone.t16test"),
                                       Path("fails.t16test"), "--junit", junit});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, "ok " + Path("guarded_zone.t16test") + "\n" + Path("fails.t16test") +
                       ":3: expected armed=FLAG_ON after cycle 2, found FLAG_OFF\n");
  const ToolResult xml = RunTool("/usr/bin/python3",
                                 {"-c",
                                  "import sys, xml.etree.ElementTree as E\n"
                                  "for case in E.parse(sys.argv[1]).getroot().iter('testcase'):\n"
                                  "    print(case.get('name').rsplit('/', 1)[-1], [f.text for f in case.findall('failure')])\n",
                                  junit});
  ASSERT_EQ(xml.status, 0) << xml.err;
  // The passing case has an empty list and the failing case has both texts. The quotes and
  // brackets are Python's way of printing a list of strings; the script cuts the case names down
  // to their file names.
  EXPECT_EQ(xml.out, "guarded_zone.t16test []\nfails.t16test ['" + Path("fails.t16test") +
                         ":3: expected armed=FLAG_ON after cycle 2, found FLAG_OFF', '" + Path("fails.t16test") +
                         ":4: expected station_alarm=FLAG_ON after cycle 2, found FLAG_OFF']\n");
}

// A table row cannot know the temporary directory, so paths are written with a leading DIR/ that
// the test expands.
struct TestUsage {
  std::vector<std::string> args;  // SOURCE, SCENARIO and DIR stand for the fixture's paths
  int status;
  std::string err;                // its first line; none after a failed compilation, whose list is the output
};

void PrintTo(const TestUsage& c, std::ostream* os) {
  for (const std::string& arg : c.args) *os << arg << ' ';
}

class TestCommandRefuses : public TestCommand, public ::testing::WithParamInterface<TestUsage> {};

TEST_P(TestCommandRefuses, BeforeAnythingRuns) {
  dir.Write("bad.t16test", "cycles 3\n\nexpect 3:3:siren OUTSTATE_ON\n");
  dir.Write("broken.t16", Source({"VERSION = 1.0;", "NAME = \"Broken\";", "FLAG a"}));
  std::vector<std::string> args = {"test"};
  // Takes a copy of each argument because the parameter is constant. Only a leading DIR/ is
  // expanded, so options such as --junit pass through as they are.
  for (std::string arg : GetParam().args) {
    if (arg.compare(0, 4, "DIR/") == 0) arg = Path(arg.substr(4));
    args.push_back(arg);
  }
  const ToolResult r = RunTool(kT16c, args);
  EXPECT_EQ(r.status, GetParam().status);
  std::string err = GetParam().err;
  // Repeats until no DIR/ is left, because one error may name more than one path.
  for (std::size_t at; (at = err.find("DIR/")) != std::string::npos;) err.replace(at, 4, dir.path().string() + "/");
  // Compares the first line with its newline, so usage text after it does not matter. With no
  // newline, npos + 1 wraps to 0 and the result is empty, which is what the row for the failed
  // compilation expects.
  EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), err.empty() ? "" : err + "\n");
  if (GetParam().status != 3) {
    // Empty output also shows when the check happens: an unwritable report path is refused before
    // the good scenario could print its ok line.
    EXPECT_EQ(r.out, "");
  }
}

// A scenario that cannot be read counts as a usage error with 64, a report that cannot be created
// gives 73, and a program that does not compile gives 3.
INSTANTIATE_TEST_SUITE_P(
    Table, TestCommandRefuses,
    ::testing::Values(
        TestUsage{{"DIR/guarded_zone.t16"}, 64, "t16c: no SCENARIO given"},
        TestUsage{{}, 64, "t16c: no SOURCE given"},
        TestUsage{{"DIR/guarded_zone.t16", "DIR/bad.t16test"}, 64,
                  "t16c: DIR/bad.t16test:3: expect wants CYCLE:RAY:NAME=STATE or CYCLE:NAME=STATE with CYCLE from 1, "
                  "not '3:3:siren OUTSTATE_ON'"},
        TestUsage{{"DIR/guarded_zone.t16", "DIR/none.t16test"}, 64, "t16c: cannot read 'DIR/none.t16test': No such file or directory"},
        TestUsage{{"DIR/guarded_zone.t16", "DIR/guarded_zone.t16test", "--junit", "DIR/no/report.xml"}, 73,
                  "t16c: DIR/no/report.xml: No such file or directory"},
        TestUsage{{"DIR/broken.t16", "DIR/guarded_zone.t16test"}, 3, ""}));

// The scenario's statements are options: the same run, the same lines.
TEST_F(TestCommand, SimulateRunsAScenarioAsItsOptionsAndTheCommandLineComesAfter) {
  // The text after # is a comment and must not become part of the configuration's name.
  dir.Write("arm.t16test", "config guarded_zone.t16cfg  # луч 3\ncycles 2\nset 2:3:arm_key=KEY_PRESSED\n");
  // The scenario ends after cycle 2, but the command line raises that to 6, without which the
  // --set for cycle 5 would come too late. The --set options of both places add up.
  const ToolResult scenario = RunTool(kT16c, {"simulate", Path("guarded_zone.t16"), "--scenario", Path("arm.t16test"),
                                              "--cycles", "6", "--set", "5:3:zone=SHL_OBRYV"});
  const ToolResult options = RunTool(kT16c, {"simulate", Path("guarded_zone.t16"), "--config",
                                             Path("guarded_zone.t16cfg"), "--cycles", "6", "--set",
                                             "2:3:arm_key=KEY_PRESSED", "--set", "5:3:zone=SHL_OBRYV"});
  EXPECT_EQ(scenario.status, 0) << scenario.err;
  EXPECT_EQ(scenario.out, options.out);
  // Keeps the comparison above from passing on two empty outputs.
  EXPECT_EQ(scenario.OutLines().size(), 4u) << scenario.out;
  // An option the scenario also gives once is given twice.
  const ToolResult twice = RunTool(kT16c, {"simulate", Path("guarded_zone.t16"), "--scenario", Path("arm.t16test"),
                                           "--config", Path("guarded_zone.t16cfg")});
  // Unlike --cycles, a configuration on the command line does not replace the scenario's one;
  // giving both is a usage error.
  EXPECT_EQ(twice.status, 64);
  EXPECT_EQ(twice.err.substr(0, twice.err.find('\n')), "t16c: --config given twice");
}

}  // namespace
}  // namespace t16::testing
