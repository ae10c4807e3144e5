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

// Runs the built t16c as a child process on copies of the example projects and compares its exit
// status, standard output, standard error and files with exact expectations. Two fixtures prepare
// a temporary folder for each test: one holds the guarded zone example, the other a project split
// over several source files. Tables of parameters supply changed programs, bad arguments, text
// encodings and odd bytes, and a test body turns each row into a command line. JUnit reports are
// read back through Python, and in one test through xmllint, so that an independent parser judges
// them.
const std::string kT16c = T16C_PATH;

// GoogleTest builds a new fixture object for each test and each parameter, so a test may write
// into the folder without disturbing another. The parameterized suites below inherit from this
// class to get the same files.
class TestCommand : public ::testing::Test {
 protected:
  // The scenarios written by the tests name guarded_zone.t16cfg without a folder, so the program,
  // its scenario and its configuration are kept side by side.
  void SetUp() override {
    for (const char* name : {"guarded_zone.t16", "guarded_zone.t16test", "guarded_zone.t16cfg"}) {
      fs::copy_file(fs::path(T16_EXAMPLES_DIR) / name, dir.path() / name);
    }
  }
  std::string Path(const std::string& name) const { return (dir.path() / name).string(); }
  // The 1-based line of the scenario that holds text.
  std::size_t LineOf(const std::string& scenario, const std::string& text) const {
    // The comparison takes the whole line, so a trailing space or an indent in the scenario
    // prevents a match. With duplicates the first line wins.
    std::ifstream in(dir.path() / scenario);
    std::size_t number = 0;
    for (std::string line; std::getline(in, line);) {
      ++number;
      if (line == text) return number;
    }
    // Lines count from 1, so 0 can stand for text that was not found; callers must test for it
    // before they build a message from the number.
    return 0;
  }
  // The program with one piece of its text replaced.
  std::string Changed(const std::string& from, const std::string& to) const {
    // The changed program goes to a file of its own and guarded_zone.t16 keeps its text. Only the
    // first occurrence of the piece is replaced, so it has to be long enough to single out the
    // intended place.
    std::string text = ReadFile(dir.path() / "guarded_zone.t16");
    const std::size_t at = text.find(from);
    // An ASSERT returns without a value and so cannot be used in a function that returns a string.
    // The check here is non-fatal, and the condition below keeps replace from throwing on npos;
    // the test then continues with the unchanged program, already marked as failed.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return dir.Write("changed.t16", text).string();
  }

  TempDir dir;
};

TEST_F(TestCommand, TheExampleHoldsAndSaysOk) {
  const ToolResult r = RunTool(kT16c, {"test", Path("guarded_zone.t16"), Path("guarded_zone.t16test")});
  EXPECT_EQ(r.status, 0) << r.err;
  // A scenario that holds yields one line with its path as given on the command line, and nothing
  // about single expectations.
  EXPECT_EQ(r.out, "ok " + Path("guarded_zone.t16test") + "\n");
  EXPECT_EQ(r.err, "");
}

// One edit of the example program and what it must break. The statement is looked up in the
// scenario to find its line number, so the table holds no numbers that would go stale when the
// example gains a line.
struct ChangedLogic {
  std::string name, from, to;
  std::string statement;  // the first expectation that no longer holds
  std::string message;    // after "FILE:LINE: "
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name when a
// test fails; without it the parameter would appear as a dump of its bytes.
void PrintTo(const ChangedLogic& c, std::ostream* os) { *os << c.name; }

class TestCommandOnChangedLogic : public TestCommand, public ::testing::WithParamInterface<ChangedLogic> {};

TEST_P(TestCommandOnChangedLogic, FailsOnTheFirstExpectationThatNoLongerHolds) {
  const ChangedLogic& c = GetParam();
  const std::string source = Changed(c.from, c.to);
  const std::string junit = Path("report.xml");
  const ToolResult r = RunTool(kT16c, {"test", "--junit", junit, source, Path("guarded_zone.t16test")});
  EXPECT_EQ(r.status, 1) << r.err;
  const std::size_t line = LineOf("guarded_zone.t16test", c.statement);
  // Stops before a line number of 0 goes into the expected text, which would hide the real cause:
  // a statement that is no longer in the example.
  ASSERT_NE(line, 0u) << c.statement;
  // The whole output is compared, so later expectations that fail as well must add nothing here.
  EXPECT_EQ(r.out, Path("guarded_zone.t16test") + ":" + std::to_string(line) + ": " + c.message + "\n");

  // The report, read by Python's XML parser: one testcase with its failures, the first one the line above.
  const ToolResult xml = RunTool("/usr/bin/python3",
                                 {"-c",
                                  "import sys, xml.etree.ElementTree as E\n"
                                  "root = E.parse(sys.argv[1]).getroot()\n"
                                  "suite = root.find('testsuite')\n"
                                  "cases = suite.findall('testcase')\n"
                                  "print(suite.get('tests'), suite.get('failures'), suite.get('name'), len(cases))\n"
                                  "print(cases[0].get('name'))\n"
                                  "print(cases[0].find('failure').get('message'))\n",
                                  junit});
  ASSERT_EQ(xml.status, 0) << xml.err;
  // The first line reads tests, failures, suite name and number of testcase elements; the suite
  // bears the file name of the program without its folder. The last part reuses r.out: print adds
  // one newline to the message attribute, just as the tool ends its line with one.
  EXPECT_EQ(xml.out, "1 1 changed.t16 1\n" + Path("guarded_zone.t16test") + "\n" + r.out);
}

// In the text expectations the inner quotes belong to the text sought. The scenario writes
// "\"ТРЕВОГА\"", which stands for the word with its quotes, and the message puts another pair
// around it, hence the doubled quotes in the expected output. The case names become parts of test
// names, where GoogleTest accepts letters, digits and underscores.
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
  // The option comes after the scenarios here and before the source in the test above, so both
  // positions are covered.
  const ToolResult r = RunTool(kT16c, {"test", Path("guarded_zone.t16"), Path("guarded_zone.t16test"),
                                       Path("fails.t16test"), "--junit", junit});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, "ok " + Path("guarded_zone.t16test") + "\n" + Path("fails.t16test") +
                       ":3: expected armed=FLAG_ON after cycle 2, found FLAG_OFF\n");
  // The name is cut after its last slash because the temporary folder differs from run to run. The
  // failure text is left whole, and its paths are rebuilt from the fixture. Python prints the list
  // in its literal form, so the newline between two expectations shows as a backslash and an n.
  const ToolResult xml = RunTool("/usr/bin/python3",
                                 {"-c",
                                  "import sys, xml.etree.ElementTree as E\n"
                                  "for case in E.parse(sys.argv[1]).getroot().iter('testcase'):\n"
                                  "    print(case.get('name').rsplit('/', 1)[-1], [f.text for f in case.findall('failure')])\n",
                                  junit});
  ASSERT_EQ(xml.status, 0) << xml.err;
  // One failure for the case, the unmet expectations its text a line each.
  EXPECT_EQ(xml.out, "guarded_zone.t16test []\nfails.t16test ['" + Path("fails.t16test") +
                         ":3: expected armed=FLAG_ON after cycle 2, found FLAG_OFF\\n" + Path("fails.t16test") +
                         ":4: expected station_alarm=FLAG_ON after cycle 2, found FLAG_OFF']\n");
}

struct TestUsage {
  std::vector<std::string> args;  // SOURCE, SCENARIO and DIR stand for the fixture's paths
  int status;
  std::string err;                // its first line; none after a failed compilation, whose list is the output
};

void PrintTo(const TestUsage& c, std::ostream* os) {
  for (const std::string& arg : c.args) *os << arg << ' ';
}

// Each row is a command line that must end before any scenario reports a result. The table has no
// name generator, so GoogleTest numbers the cases from 0 in the order of the rows.
class TestCommandRefuses : public TestCommand, public ::testing::WithParamInterface<TestUsage> {};

TEST_P(TestCommandRefuses, BeforeAnythingRuns) {
  dir.Write("bad.t16test", "cycles 3\n\nexpect 3:3:siren OUTSTATE_ON\n");
  // The declaration has no semicolon and the text ends there, which makes the compilation fail.
  dir.Write("broken.t16", Source({"VERSION = 1.0;", "NAME = \"Broken\";", "FLAG a"}));
  std::vector<std::string> args = {"test"};
  for (std::string arg : GetParam().args) {
    // Just a leading DIR/ is expanded: DIR/none.t16test becomes none.t16test in the fixture's
    // folder, whether or not such a file exists.
    if (arg.compare(0, 4, "DIR/") == 0) arg = Path(arg.substr(4));
    args.push_back(arg);
  }
  const ToolResult r = RunTool(kT16c, args);
  EXPECT_EQ(r.status, GetParam().status);
  std::string err = GetParam().err;
  // The search restarts from the beginning after each replacement, so the loop ends only if the
  // folder's own path does not contain DIR/.
  for (std::size_t at; (at = err.find("DIR/")) != std::string::npos;) err.replace(at, 4, dir.path().string() + "/");
  // The first line is taken with its newline. When there is none, find returns npos, adding 1
  // wraps to 0 and substr gives an empty string, which is what the row without a message expects.
  EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), err.empty() ? "" : err + "\n");
  // After a failed compilation, status 3, the compiler's list is on standard output, so the output
  // is required to be empty for the other rows alone.
  if (GetParam().status != 3) {
    EXPECT_EQ(r.out, "");
  }
}

// Status 64 covers wrong arguments and scenarios that cannot be read, 73 a report that cannot be
// written. The row for 73 has a good program and a good scenario, yet the output must be empty:
// the report's path has to be found unusable before the scenario prints its ok line.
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
  dir.Write("arm.t16test", "config guarded_zone.t16cfg  # луч 3\ncycles 2\nset 2:3:arm_key=KEY_PRESSED\n");
  // The scenario asks for 2 cycles and the command line for 6; the later value replaces the
  // earlier one, while the second --set is added to the scenario's. Had the 2 stayed in force, the
  // event set for cycle 5 would not be reached.
  const ToolResult scenario = RunTool(kT16c, {"simulate", Path("guarded_zone.t16"), "--scenario", Path("arm.t16test"),
                                              "--cycles", "6", "--set", "5:3:zone=SHL_OBRYV"});
  const ToolResult options = RunTool(kT16c, {"simulate", Path("guarded_zone.t16"), "--config",
                                             Path("guarded_zone.t16cfg"), "--cycles", "6", "--set",
                                             "2:3:arm_key=KEY_PRESSED", "--set", "5:3:zone=SHL_OBRYV"});
  EXPECT_EQ(scenario.status, 0) << scenario.err;
  EXPECT_EQ(scenario.out, options.out);
  // Equal outputs could both be empty, so the number of lines is fixed too.
  EXPECT_EQ(scenario.OutLines().size(), 4u) << scenario.out;
  // An option the scenario also gives once is given twice.
  const ToolResult twice = RunTool(kT16c, {"simulate", Path("guarded_zone.t16"), "--scenario", Path("arm.t16test"),
                                           "--config", Path("guarded_zone.t16cfg")});
  // Unlike --cycles, which the run above accepts from both places, --config may come from the
  // scenario or the command line but not from both.
  EXPECT_EQ(twice.status, 64);
  EXPECT_EQ(twice.err.substr(0, twice.err.find('\n')), "t16c: --config given twice");
}

}  // namespace
}  // namespace t16::testing

namespace t16::testing {
namespace {

// No output of a run replaces what the run reads, however it is named; the
// file stays as it was and nothing runs.
struct OwnInput {
  const char* name;
  std::vector<std::string> args;  // DIR/ stands for the fixture's folder
  std::string target;             // the file named as the output, under DIR
  std::string err;                // the first line of standard error
};

void PrintTo(const OwnInput& c, std::ostream* os) { *os << c.name; }

// This fixture needs a project made of several files, because an included file is also an input to
// be protected, so it does not derive from TestCommand.
class OutputOverInput : public ::testing::TestWithParam<OwnInput> {
 protected:
  void SetUp() override {
    fs::copy(fs::path(T16_EXAMPLES_DIR) / "split", dir.path());
    fs::copy_file(fs::path(T16_EXAMPLES_DIR) / "guarded_zone.t16cfg", dir.path() / "z.t16cfg");
    // The scenario names z.t16cfg itself, which makes the configuration an input even when the
    // command line does not mention it.
    dir.Write("s.t16test", "config z.t16cfg\ncycles 1\n");
    // The link's target is relative and is resolved from the link's own folder, so it leads to the
    // copied main.t16 and not to the example.
    fs::create_symlink("main.t16", dir.path() / "main-link.t16");
  }
  std::string Expand(std::string text) const {
    // Replaces every DIR/, also in the middle of a message between quotes, and relies on the
    // folder's path not containing that text.
    for (std::size_t at; (at = text.find("DIR/")) != std::string::npos;) {
      text.replace(at, 4, dir.path().string() + "/");
    }
    return text;
  }
  TempDir dir;
};

TEST_P(OutputOverInput, IsRefusedAndTheInputStays) {
  const OwnInput& c = GetParam();
  const fs::path target = dir.path() / c.target;
  const std::string before = ReadFile(target);
  // A file that was empty from the start would look the same after being truncated, so the final
  // comparison would prove nothing.
  ASSERT_FALSE(before.empty());
  std::vector<std::string> args;
  for (const std::string& arg : c.args) args.push_back(Expand(arg));
  const ToolResult r = RunTool(kT16c, args);
  EXPECT_EQ(r.status, 64);
  EXPECT_EQ(r.err.substr(0, r.err.find('\n')), Expand(c.err));
  // An empty output shows that the refusal came before any scenario or cycle printed a line.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ReadFile(target), before);
}

// Both output options are tried against the source, an included file, the scenario and the
// configuration. In the two scenarios_configuration rows z.t16cfg appears as the output alone, so
// the tool has to read the scenario before it can tell the clash. The link row expects the message
// to give the source's own name, not the link's.
INSTANTIATE_TEST_SUITE_P(
    Table, OutputOverInput,
    ::testing::Values(
        OwnInput{"junit_source", {"test", "--junit", "DIR/main.t16", "DIR/main.t16", "DIR/s.t16test"}, "main.t16",
                 "t16c: --junit names the source file 'DIR/main.t16'"},
        OwnInput{"junit_source_by_link", {"test", "--junit", "DIR/main-link.t16", "DIR/main.t16", "DIR/s.t16test"},
                 "main.t16", "t16c: --junit names the source file 'DIR/main.t16'"},
        OwnInput{"junit_included", {"test", "DIR/main.t16", "DIR/s.t16test", "--junit", "DIR/messages.t16"},
                 "messages.t16", "t16c: --junit names the included file 'DIR/messages.t16'"},
        OwnInput{"junit_scenario", {"test", "--junit", "DIR/s.t16test", "DIR/main.t16", "DIR/s.t16test"}, "s.t16test",
                 "t16c: --junit names the scenario 'DIR/s.t16test'"},
        OwnInput{"junit_scenarios_configuration", {"test", "--junit", "DIR/z.t16cfg", "DIR/main.t16", "DIR/s.t16test"},
                 "z.t16cfg", "t16c: --junit names the configuration file 'DIR/z.t16cfg'"},
        OwnInput{"vcd_source", {"simulate", "DIR/main.t16", "--vcd", "DIR/main.t16"}, "main.t16",
                 "t16c: --vcd names the source file 'DIR/main.t16'"},
        OwnInput{"vcd_included", {"simulate", "DIR/main.t16", "--vcd", "DIR/zones.t16"}, "zones.t16",
                 "t16c: --vcd names the included file 'DIR/zones.t16'"},
        OwnInput{"vcd_scenario", {"simulate", "DIR/main.t16", "--scenario", "DIR/s.t16test", "--vcd", "DIR/s.t16test"},
                 "s.t16test", "t16c: --vcd names the scenario 'DIR/s.t16test'"},
        OwnInput{"vcd_configuration", {"simulate", "DIR/main.t16", "--config", "DIR/z.t16cfg", "--vcd", "DIR/z.t16cfg"},
                 "z.t16cfg", "t16c: --vcd names the configuration file 'DIR/z.t16cfg'"},
        OwnInput{"vcd_scenarios_configuration",
                 {"simulate", "DIR/main.t16", "--scenario", "DIR/s.t16test", "--vcd", "DIR/z.t16cfg"}, "z.t16cfg",
                 "t16c: --vcd names the configuration file 'DIR/z.t16cfg'"}),
    [](const ::testing::TestParamInfo<OwnInput>& info) { return info.param.name; });

// A scenario as a Windows editor saves it: in Windows-1251, or in UTF-16
// with its byte-order mark.
std::string Utf16(const std::string& utf8, bool bigEndian) {
  // The byte-order mark is U+FEFF written in the chosen order, so a reader that meets FF FE knows
  // the low byte comes first.
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  // Appends one 16-bit unit as two bytes. For Т, U+0422, that is 04 22 in big-endian order and 22
  // 04 in little-endian order.
  auto put = [&](unsigned unit) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    out += bigEndian ? high : low;
    out += bigEndian ? low : high;
  };
  for (std::size_t i = 0; i < utf8.size();) {
    // The loop has no step of its own: DecodeUtf8 moves i past what it has read. A malformed
    // sequence becomes U+FFFD, the replacement character.
    const char32_t cp = DecodeUtf8(utf8, i).value_or(0xFFFD);
    if (cp < 0x10000) {
      put(static_cast<unsigned>(cp));
    } else {
      // Characters from U+10000 take a surrogate pair, which carries the 20 bits left after
      // subtracting 0x10000, ten in each unit. U+1F600 leaves 0xF600: the upper bits give 0x3D and
      // the unit D83D, the lower bits 0x200 and the unit DE00.
      put(0xD800 + ((cp - 0x10000) >> 10));
      put(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
  }
  return out;
}

struct Encoding {
  const char* name;
  // A plain function pointer is enough because the lambdas in the table capture nothing and
  // convert to it.
  std::string (*encode)(const std::string& utf8);
};

void PrintTo(const Encoding& c, std::ostream* os) { *os << c.name; }

class ScenarioEncoding : public TestCommand, public ::testing::WithParamInterface<Encoding> {};

TEST_P(ScenarioEncoding, TextsCompareAsCharacters) {
  // The example is read as UTF-8, re-encoded and saved in the same folder, so the only difference
  // from the scenario that holds is its encoding.
  const std::string example = ReadFile(dir.path() / "guarded_zone.t16test");
  dir.Write("saved.t16test", GetParam().encode(example));
  const ToolResult held = RunTool(kT16c, {"test", Path("guarded_zone.t16"), Path("saved.t16test")});
  EXPECT_EQ(held.status, 0) << held.err;
  EXPECT_EQ(held.out, "ok " + Path("saved.t16test") + "\n");

  // The alarm line does appear: a forbidding expectation must not hold vacuously.
  dir.Write("forbids.t16test", GetParam().encode("# Тревога запрещена\nconfig guarded_zone.t16cfg\ncycles 5\n"
                                                 "set 2:3:arm_key=KEY_PRESSED\nset 5:3:zone=SHL_OBRYV\n"
                                                 "expect-no-line 1..5 \"ТРЕВОГА\"\n"));
  const ToolResult forbidden = RunTool(kT16c, {"test", Path("guarded_zone.t16"), Path("forbids.t16test")});
  EXPECT_EQ(forbidden.status, 1) << forbidden.err;
  EXPECT_EQ(forbidden.out, Path("forbids.t16test") +
                               ":6: expected no line with \"ТРЕВОГА\" in cycles 1..5, found \"Сообщение: луч №3 (текущий) на всех терминалах: \"ТРЕВОГА\"\" in cycle 5\n");
}

// Plain UTF-8 and Windows-1251 carry no mark, so those two can be told apart by their bytes alone;
// the other three begin with one.
INSTANTIATE_TEST_SUITE_P(
    Table, ScenarioEncoding,
    ::testing::Values(Encoding{"utf8", [](const std::string& s) { return s; }},
                      Encoding{"utf8_with_mark", [](const std::string& s) { return "\xEF\xBB\xBF" + s; }},
                      Encoding{"cp1251", [](const std::string& s) { return Utf8ToCp1251(s); }},
                      Encoding{"utf16le", [](const std::string& s) { return Utf16(s, false); }},
                      Encoding{"utf16be", [](const std::string& s) { return Utf16(s, true); }}),
    [](const ::testing::TestParamInfo<Encoding>& info) { return info.param.name; });

// A refusal quotes little of what it refuses, and never a byte a terminal
// would act on or that is not UTF-8.
struct OddInput {
  const char* name;
  std::string scenario;           // written as DIR/odd.t16test when not empty
  std::vector<std::string> args;  // after "simulate DIR/guarded_zone.t16"
  std::string err;                // the first line, after "t16c: "
};

void PrintTo(const OddInput& c, std::ostream* os) { *os << c.name; }

class OddInputRefused : public TestCommand, public ::testing::WithParamInterface<OddInput> {};

// Accepts text that decodes completely and has no control character below U+0020 except the
// newline, nor U+007F. Tab, carriage return and escape therefore fail it, and an empty text
// passes.
bool IsCleanUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto cp = DecodeUtf8(text, i);
    if (!cp || (*cp < 0x20 && *cp != '\n') || *cp == 0x7F) return false;
  }
  return true;
}

TEST_P(OddInputRefused, QuotesAtMostSixtyEscapedCharacters) {
  const OddInput& c = GetParam();
  std::vector<std::string> args = {"simulate", Path("guarded_zone.t16")};
  // An empty scenario marks a row whose odd bytes are on the command line; no file is written and
  // no --scenario is passed for it.
  if (!c.scenario.empty()) {
    dir.Write("odd.t16test", c.scenario);
    args.insert(args.end(), {"--scenario", Path("odd.t16test")});
  }
  args.insert(args.end(), c.args.begin(), c.args.end());
  const ToolResult r = RunTool(kT16c, args);
  EXPECT_EQ(r.status, 64);
  std::string err = c.err;
  if (const std::size_t at = err.find("DIR/"); at != std::string::npos) err.replace(at, 4, dir.path().string() + "/");
  EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "t16c: " + err);
  // The whole of standard error is checked, not just the first line compared above, so raw bytes
  // cannot slip through further down.
  EXPECT_TRUE(IsCleanUtf8(r.err)) << r.err.substr(0, 200);
  // A bound on the total size catches a megabyte of input echoed anywhere after the first line.
  EXPECT_LT(r.err.size(), 2000u);
}

// A source whose name is not UTF-8 (any bytes make a Linux file name): the
// compiler's list names it escaped.
TEST_F(TestCommand, AFileNameThatIsNotUtf8IsEscapedInTheMessageList) {
  // The byte FF cannot occur in UTF-8 and 01 is a control character, so the name needs escaping
  // for both reasons.
  const fs::path odd = dir.path() / "\xFF\x01.t16";
  fs::copy_file(dir.path() / "guarded_zone.t16", odd);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"compile", odd.string()}, {"test", odd.string(), Path("guarded_zone.t16test")}}) {
    const ToolResult r = RunTool(kT16c, args);
    // Escaping is for display alone: the file must still be opened under its real bytes, or the
    // run would not succeed.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(IsCleanUtf8(r.out)) << r.out;
    // The compile command prints the path of its source among its progress lines, so the escaped
    // form is looked for there; the test command names the scenario.
    if (args[0] == "compile") {
      EXPECT_NE(r.out.find(dir.path().string() + "/\\xFF\\x01.t16"), std::string::npos) << r.out;
    }
  }
}

// The first row passes the length 11 because a string built from the literal alone would end at
// the zero byte and lose the x. In the long rows 60 characters are quoted and dots follow the
// closing quote. The row with terminal controls quotes the first word only, so the 3 after the
// space is absent from the message.
INSTANTIATE_TEST_SUITE_P(
    Table, OddInputRefused,
    ::testing::Values(
        OddInput{"nul_in_a_number", std::string("cycles 5\0x\n", 11), {},
                 "DIR/odd.t16test:1: cycles wants a number, not '5\\x00x'"},
        OddInput{"megabyte_line", "cycles " + std::string(1000000, '7') + "x\n", {},
                 "DIR/odd.t16test:1: cycles wants a number, not '" + std::string(60, '7') + "'..."},
        OddInput{"terminal_controls", "\x1B]0;owned\x07 3\n", {},
                 "DIR/odd.t16test:1: unknown statement '\\x1B]0;owned\\x07'"},
        OddInput{"bytes_not_utf8_on_the_command_line", "", {"--cycles", "\xFF\xFE\x01"},
                 "--cycles wants a number, not '\\xFF\\xFE\\x01'"},
        OddInput{"unknown_option", "", {"--\x1B[2Jx"}, "unknown option '--\\x1B[2Jx'"},
        OddInput{"unknown_function", "", {"--register", "3=" + std::string(500, 'F') + "\r"},
                 "unknown function '" + std::string(60, 'F') + "'..."}),
    [](const ::testing::TestParamInfo<OddInput>& info) { return info.param.name; });

}  // namespace
}  // namespace t16::testing

namespace t16::testing {
namespace {

// The report of a run with passing, failing, unreadable and unrunnable
// scenarios whose names hold markup and Cyrillic, checked by libxml2 against
// the Ant and the Jenkins schema, and its counts against what it holds.
TEST_F(TestCommand, TheReportIsValidForAntAndJenkinsAndItsCountsAgree) {
  if (!fs::exists("/usr/bin/xmllint")) GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
  const std::string pass = Path("пост & <охрана> \"1\".t16test");
  // The name holds Cyrillic letters and all the characters that XML must escape in a quoted
  // attribute, so a report that copied it raw would not parse.
  fs::copy_file(dir.path() / "guarded_zone.t16test", PathFromUtf8(pass));
  const std::string fail = dir.Write("тревога \"2\" & <b>.t16test",
                                     "config guarded_zone.t16cfg\ncycles 2\nexpect 2:3:armed=FLAG_ON\n"
                                     "expect 2:station_alarm=FLAG_ON\n").string();
  const std::string broken = dir.Write("сломан <3>.t16test", "cycles три\n").string();
  // No file of this name is written, which gives the case of a scenario that cannot be opened.
  const std::string missing = Path("нет & нет.t16test");
  // This file can be read, but it registers a function the program does not have, so it cannot be
  // run.
  const std::string norun = dir.Write("без функции.t16test", "register 3=Nothing\n").string();
  const std::string junit = Path("report.xml");
  const ToolResult r =
      RunTool(kT16c, {"test", "--junit", junit, Path("guarded_zone.t16"), pass, fail, broken, missing, norun});
  // One scenario failed its expectation, which alone would give 1; the scenarios that could not be
  // run take precedence with 64.
  EXPECT_EQ(r.status, 64) << r.err;
  // The runnable scenarios ran although others could not be read.
  EXPECT_EQ(r.out, "ok " + pass + "\n" + fail + ":3: expected armed=FLAG_ON after cycle 2, found FLAG_OFF\n");
  // The errors come in the order of the arguments, and each names its own scenario.
  EXPECT_EQ(r.err, "t16c: " + broken + ":1: cycles wants a number, not 'три'\nt16c: cannot read '" + missing +
                       "': No such file or directory\nt16c: " + norun + ":1: unknown function 'Nothing'\n");

  for (const char* schema : {"ant-junit.xsd", "jenkins-junit.xsd"}) {
    const ToolResult valid =
        RunTool("/usr/bin/xmllint", {"--noout", "--schema", std::string(T16_SCHEMAS_DIR) + "/" + schema, junit});
    EXPECT_EQ(valid.status, 0) << schema << "\n" << valid.err << ReadFile(junit);
  }
  // The script prints each count attribute of the suite beside the number of elements it should
  // match, so a disagreement shows within a single line.
  const ToolResult xml = RunTool(
      "/usr/bin/python3",
      {"-c",
       "import sys, xml.etree.ElementTree as E\n"
       "suite = E.parse(sys.argv[1]).getroot().find('testsuite')\n"
       "cases = suite.findall('testcase')\n"
       "print(suite.get('tests'), len(cases), suite.get('failures'), len(suite.findall('testcase/failure')),\n"
       "      suite.get('errors'), len(suite.findall('testcase/error')))\n"
       "for case in cases:\n"
       "    print(case.get('name').rsplit('/', 1)[-1], [(p.tag, p.get('message').rsplit('/', 1)[-1]) for p in case])\n",
       junit});
  ASSERT_EQ(xml.status, 0) << xml.err;
  // Five cases hold one failure and three errors; the two unmet expectations of one scenario count
  // once. Cutting at the last slash also removes the opening quote of the path that cannot be
  // read, so only its closing quote is left. Python puts a string that contains an apostrophe in
  // double quotes, which explains the mixed quoting.
  EXPECT_EQ(xml.out,
            "5 5 1 1 3 3\n"
            "пост & <охрана> \"1\".t16test []\n"
            "тревога \"2\" & <b>.t16test [('failure', 'тревога \"2\" & <b>.t16test:3: expected armed=FLAG_ON after "
            "cycle 2, found FLAG_OFF')]\n"
            "сломан <3>.t16test [('error', \"сломан <3>.t16test:1: cycles wants a number, not 'три'\")]\n"
            "нет & нет.t16test [('error', \"нет & нет.t16test': No such file or directory\")]\n"
            "без функции.t16test [('error', \"без функции.t16test:1: unknown function 'Nothing'\")]\n");
}

}  // namespace
}  // namespace t16::testing
