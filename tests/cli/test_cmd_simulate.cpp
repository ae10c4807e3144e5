// t16c simulate, run as an installer runs it for a regression test of a program.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <algorithm>
#include <string>
#include <vector>

#include "image/cp1251.h"
#include "tests/cli/run_tool.h"

namespace t16 {
namespace {

using testing::RunTool;
using testing::Source;
using testing::TempDir;
using testing::ToolResult;

// Runs the t16c executable's simulate command as a separate process and compares its exit status,
// standard output and standard error with exact expectations. The fixture writes a small program
// into a temporary directory, and its helper puts the command name and the current source path
// before the arguments of a test. Ray functions and states come either from --register and --set
// options or from a binary configuration built in memory and written beside the program. Printed
// lines carry the number of their cycle, a tab and the text. Refused input is told apart by
// status, with 64, 65 and 66 used besides the compiler's own 2 and 3.
const std::string kT16c = T16C_PATH;

// A key press shows a message and starts a one-second timer whose end is an
// event without a ray; a broken loop is an event of its ray.
const std::string kProgram = Source({
    "VERSION = 1.0;",
    "NAME = \"Test\";",
    "MESSAGE m (\"Alarm\", \"Тревога\", 1, TERM_SOUND_ALARM1, MSG_TYPE_ALARM);",
    "EVENT e (\"Alarm event\", \"Взлом\");",
    "FLAG started;",
    "TIMER t;",
    "function Zone ({SHL, loop, \"Loop\", \"The loop\"}, {KEY, key, \"Key\", \"The key\"})",
    "{",
    "    NAME = \"Zone\";",
    "    SaveEventShlChangeParam(loop);",
    "    if (key == KEY_PRESSED && Previous(key) != KEY_PRESSED)",
    "    { Message(m, CURRENT_RAY, ALL_TERMINALS); SetTmr(t, 1); started = FLAG_ON; }",
    "    if (loop == SHL_OBRYV) { Event(e, CURRENT_RAY); }",
    "}",
    "function Шлейф2 ({SHL, шс, \"Loop\", \"The loop\"})",
    "{",
    "    NAME = \"Loop\";",
    "    SaveEventShlChangeParam(шс);",
    "}",
    "function After ()",
    "{",
    "    if (started == FLAG_ON && t == TIMER_OFF) { started = FLAG_OFF; Event(e, NOT_RAY); }",
    "}",
});

// Each test gets a fresh fixture object, so a program or configuration written by one test is not
// seen through the fixture of another.
class SimulateCommand : public ::testing::Test {
 protected:
  // Must stay declared before source: members are initialised in declaration order, and the
  // initialiser of source already writes into this directory.
  TempDir dir;
  // Holds the path of the program to run, not its text. A test may assign another path before it
  // calls Simulate, which reads the member at the time of the call.
  std::string source = dir.Write("program.t16", kProgram).string();

  // Takes args by value because it inserts the two leading arguments into its own copy; the
  // caller's list stays as it was. An empty list is valid and gives just the command and the
  // program.
  ToolResult Simulate(std::vector<std::string> args) {
    args.insert(args.begin(), {"simulate", source});
    return RunTool(kT16c, args);
  }
};

TEST_F(SimulateCommand, PrintsEveryLineAfterItsCycle) {
  // With 300 ms cycles, the one-second timer started in cycle 2 has run 900 ms by cycle 5 and 1200
  // ms by cycle 6, so its event belongs to cycle 6. Cycle 7 then shows that the event is not
  // repeated, since After has cleared started. States are given in three forms here: an English
  // name, a Russian name and the number 2, which acts as SHL_OBRYV.
  const ToolResult r = Simulate({"--register", "3=Zone", "--register", "90=Шлейф2", "--cycles", "7", "--cycle-ms",
                                 "300", "--set", "2:3:key=KEY_PRESSED", "--set", "2:90:шс=ШС_ЗАМЫКАНИЕ", "--set",
                                 "4:3:loop=2", "--set", "5:3:loop=SHL_NORMA"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The order within a cycle is part of the expectation. In cycle 2 the line of ray 3 precedes the
  // line of ray 90, and in cycle 4 the change of the loop precedes the alarm event, as the
  // statements stand in Zone. The return to SHL_NORMA in cycle 5 gives a change line but no alarm.
  EXPECT_EQ(r.OutLines(), (std::vector<std::string>{
                              "2\tСообщение: луч №3 (текущий) на всех терминалах: \"Тревога\"",
                              "2\tСобытие: Шлейф \"шс\" изменил свое состояние",
                              "4\tСобытие: Шлейф \"loop\" изменил свое состояние",
                              "4\tСобытие по лучу №3 (текущий): Взлом",
                              "5\tСобытие: Шлейф \"loop\" изменил свое состояние",
                              "6\tСобытие (луча нет): \"Взлом\"",
                          }));
}

TEST_F(SimulateCommand, RunsOneCycleOfNothingByDefault) {
  // Ray 0 is the lowest valid number. Without --cycles and --set no input changes, so neither a
  // change line nor a message is due.
  const ToolResult r = Simulate({"--register", "0=Zone"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
}

// Pairs the arguments added to a fixed command line with the error they cause. The error text
// leaves out the "t16c: " prefix and the line end, which the test adds.
struct BadName {
  std::vector<std::string> args;
  std::string error;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to show the parameter in
// failure messages. It has to stay in the namespace of BadName to be found.
void PrintTo(const BadName& c, std::ostream* os) {
  for (const std::string& arg : c.args) *os << arg << ' ';
}

class SimulateBadName : public SimulateCommand, public ::testing::WithParamInterface<BadName> {};

TEST_P(SimulateBadName, IsOneLineOnStandardErrorBeforeAnythingRuns) {
  // These arguments register only ray 3 and end after cycle 2, which the table relies on: a --set
  // for ray 4 names a ray without a function, and one for cycle 3 comes too late. The key press
  // asks for a message in cycle 1, so empty output shows that the run had not begun.
  std::vector<std::string> args = {"--register", "3=Zone", "--cycles", "2", "--set", "1:3:key=KEY_PRESSED"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  const ToolResult r = Simulate(args);
  EXPECT_EQ(r.status, 64);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "t16c: " + GetParam().error + "\n");
}

// Ray 128 is one past the last ray, and zone differs from Zone only in case. KEY_PRESSED is a real
// state but belongs to a key, so a loop refuses it: state names are checked against the kind of
// the parameter.
INSTANTIATE_TEST_SUITE_P(
    Names, SimulateBadName,
    ::testing::Values(
        BadName{{"--register", "128=Zone"}, "unknown ray '128' (rays are 0 to 127)"},
        BadName{{"--register", "5=zone"}, "unknown function 'zone'"},
        BadName{{"--set", "1:4:loop=1"}, "--set 1:4:loop=1: unknown ray '4' (no function registered on it)"},
        BadName{{"--set", "1:3:шс=1"}, "--set 1:3:шс=1: unknown parameter 'шс'"},
        BadName{{"--set", "1:3:loop=KEY_PRESSED"}, "--set 1:3:loop=KEY_PRESSED: unknown state 'KEY_PRESSED' for this parameter"},
        BadName{{"--set", "1:3:key=4"}, "--set 1:3:key=4: unknown state '4' for this parameter"},
        BadName{{"--set", "3:3:key=1"}, "--set 3:3:key=1: cycle 3 is after the last cycle 2"}));

TEST_F(SimulateCommand, AProgramWithErrorsPrintsTheMessageListAndItsStatus) {
  // The last declaration lacks its semicolon, which makes the compilation fail. Assigning source
  // redirects the helper to this program.
  source = dir.Write("broken.t16", Source({"VERSION = 1.0;", "NAME = \"Broken\";", "FLAG a"})).string();
  const ToolResult r = Simulate({});
  EXPECT_EQ(r.status, 3);
  // Stops the test here when there is no output, because back() on an empty vector is undefined.
  ASSERT_FALSE(r.OutLines().empty());
  EXPECT_EQ(r.OutLines().back(), "...Компиляция файла не выполнена.");
}

TEST_F(SimulateCommand, AProgramTheSimulatorCannotRunIsRefusedWithStatus2) {
  source = dir.Write("device.t16", Source({"VERSION = 1.0;", "NAME = \"Device\";", "FLAG f;",
                                           "function Zone ({SHL, z, \"Loop\", \"The loop\"})", "{",
                                           "    NAME = \"Zone\";", "    SetDirectVkSoundState(0, VKSOUND_HORN);",
                                           "}"}))
               .string();
  const ToolResult r = Simulate({"--register", "0=Zone"});
  // Compilation itself succeeds, as the last line of the list says, yet the status is 2 and not 0:
  // a warning of this kind is enough to refuse the run.
  EXPECT_EQ(r.status, 2);
  const std::vector<std::string> lines = r.OutLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "7(warning): симуляция команды SetDirectVkSoundState не возможна"),
            lines.end());
  EXPECT_EQ(lines.back(), "...Компиляция файла успешно завершена.");
}

// A UserConfiguration of 61 960 bytes: Zone on ray 3 with its loop on КМ-2
// device 1, cycle time 200 ms.
std::string Configuration(std::uint32_t cycleMs = 200) {
  // The size is 8 header bytes plus 128 ray records of 484 bytes: 8 + 61952 = 61960. Bytes not set
  // below stay zero.
  std::string bytes(61960, '\0');
  // Writes the value with its low byte first, whatever the byte order of the host. For example,
  // 50001 is 0xC351 and is stored as 51 C3 00 00.
  auto u32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
  };
  u32(0, cycleMs);
  u32(4, 1000);
  // Gives 8 + 1452 = 1460, the start of the fourth record, as rays count from 0.
  const std::size_t ray3 = 8 + 3 * 484;
  bytes[ray3 + 1] = 1;
  const char loop[] = {1, 1, 1, 1, 1};  // used, loop, КМ-2, norm, device 1
  // The cast is needed because 255 does not fit a signed char, and list initialisation rejects
  // such a narrowing constant.
  const char key[] = {1, 2, static_cast<char>(255), 0, 0};
  // Parameter entries begin 4 bytes into the ray record and lie 12 bytes apart, so loop goes to
  // 1464 and key to 1476. Five bytes of each entry are filled.
  std::copy(std::begin(loop), std::end(loop), bytes.begin() + ray3 + 4);
  std::copy(std::begin(key), std::end(key), bytes.begin() + ray3 + 4 + 12);
  return bytes;
}

TEST_F(SimulateCommand, AppliesAUserConfigurationFirst) {
  const std::string config = dir.Write("UserConfiguration.t16", Configuration()).string();
  // No --register is given: ray 3 can take the --set only because the configuration has put Zone
  // on it already.
  const ToolResult r = Simulate({"--config", config, "--cycles", "2", "--set", "2:3:loop=SHL_OBRYV"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.OutLines(), (std::vector<std::string>{"2\tСобытие: Шлейф \"loop\" изменил свое состояние",
                                                   "2\tСобытие по лучу №3 (текущий): Взлом"}));
}

TEST_F(SimulateCommand, RefusesAConfigurationOfAnotherSize) {
  // One byte short of the full size, so the length alone is enough for the refusal.
  const std::string config = dir.Write("short.t16", Configuration().substr(0, 61959)).string();
  const ToolResult r = Simulate({"--config", config});
  EXPECT_EQ(r.status, 65);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "t16c: " + config + ": Ошибка при чтении файла\n");
}

// A cycle time out of range in the file would make the run meaningless (0
// runs every timer for ever): refused unless the command line sets its own.
// The display period is no concern of a headless run.
TEST_F(SimulateCommand, RefusesACycleTimeOutOfRangeUnlessOneIsGiven) {
  struct Case {
    std::uint32_t cycleMs;
    std::vector<std::string> extra;
    int status;
  };
  // Both limits are tested from each side: 49 and 50001 are refused, 50 and 50000 accepted. The
  // last case repeats the refused 0 with a cycle time on the command line.
  const Case cases[] = {
      {0, {}, 65},        {49, {}, 65},      {50, {}, 0},   {50000, {}, 0},
      {50001, {}, 65},    {0, {"--cycle-ms", "100"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cycleMs) + (c.extra.empty() ? "" : " with --cycle-ms"));
    // Each pass overwrites the same file, so the configuration must be written before the tool is
    // started.
    const std::string config = dir.Write("UserConfiguration.t16", Configuration(c.cycleMs)).string();
    std::vector<std::string> args = {"--config", config, "--cycles", "2", "--set", "2:3:loop=SHL_OBRYV"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const ToolResult r = Simulate(args);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status == 65) {
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "t16c: " + config + ": the cycle time " + std::to_string(c.cycleMs) +
                           " ms is outside 50 to 50000 ms; --cycle-ms MS sets another\n");
    } else {
      // An accepted run must really have simulated: the break in cycle 2 gives its change line and
      // its alarm line.
      EXPECT_EQ(r.OutLines().size(), 2u) << r.out;
    }
  }
}

// FIFOs and device nodes are POSIX matters.
#if !defined(_WIN32)
// What --config names is read only if it is a file: anything else is
// refused at once, a FIFO without a writer too.
TEST_F(SimulateCommand, AConfigurationThatIsNoFileIsRefusedAtOnce) {
  namespace fs = std::filesystem;
  // Opening a FIFO for reading normally blocks until a writer opens it, and none does here.
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  fs::create_directory(dir.path() / "folder");
  for (const fs::path& config : {dir.path() / "fifo", dir.path() / "folder", fs::path("/dev/zero")}) {
    SCOPED_TRACE(config.string());
    // Calls RunTool directly because the Simulate helper has no way to pass the 10-second limit
    // that this test needs if the tool should hang.
    const ToolResult r = RunTool(kT16c, {"simulate", source, "--config", config.string()}, "", {.seconds = 10});
    EXPECT_EQ(r.status, 66);
    EXPECT_EQ(r.err, "t16c: '" + config.string() + "' is not a regular file\n");
  }
  const std::string missing = (dir.path() / "none.t16").string();
  // A path that does not exist gets the same status as one that is no regular file; the text of
  // the error is left open here.
  const ToolResult r = Simulate({"--config", missing});
  EXPECT_EQ(r.status, 66);
}
#endif

}  // namespace
}  // namespace t16
