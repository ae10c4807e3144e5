// t16c ports, write and read, run as a user runs them, against t16-panel on a
// pseudo-terminal; whole transfers with both sides sped up alike.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "tests/link/fake_link.h"
#include "tests/link/panel_process.h"
#include "tests/link/speed_up.h"
#include "tests/link/user_terminal.h"
#include "tests/cli/run_tool.h"
#include "link/transfer.h"

namespace t16 {
namespace {

using testing::PanelProcess;
using testing::RandomImage;
using testing::ReadFile;
using testing::InterruptedRun;
using testing::RunTool;
using testing::RunToolInterruptedAt;
using testing::SpedUp;
using testing::TempDir;

// t16c's command (write or read) with its link sped up as SpedUp's panel.
std::vector<std::string> SpedUpCommand(const std::string& command, std::vector<std::string> args) {
  // Puts the command and its option ahead of the caller's arguments: "write" with {"--port", p}
  // becomes write --speed-up N --port p. N is the constant kSpeedUp, so every command built here
  // runs at one speed.
  args.insert(args.begin(), {command, "--speed-up", std::to_string(testing::kSpeedUp)});
  return args;
}

// Copies by range and not as a C string, so zero bytes inside the image are kept.
std::string AsString(const ConfigImage& image) { return std::string(image.bytes.begin(), image.bytes.end()); }

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The last line of a good transfer, its duration told in minutes and seconds.
void ExpectEndLine(const std::string& err, const std::string& head) {
  // Drops the final line end so that the search below finds the one before the last line. With a
  // single line rfind gives npos, and npos + 1 is 0, the start of the text.
  std::string text = err;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  const std::string last = text.substr(text.rfind('\n') + 1);
  // rfind with position 0 can match only at the start, so this tests the beginning of the line.
  EXPECT_EQ(last.rfind(head + ": 112 блоков за ", 0), 0u) << err;
  // substr throws when its start is past the end. The limit turns a line that is too short into an
  // empty duration, so the test reports a failure and does not end in an exception.
  const std::string duration = last.substr(std::min(last.size(), (head + ": 112 блоков за ").size()));
  int minutes = 0, seconds = -1;
  char rest = 0;
  const bool withMinutes = std::sscanf(duration.c_str(), "%d мин %d с%c", &minutes, &seconds, &rest) == 2;
  const bool secondsOnly = std::sscanf(duration.c_str(), "%d с%c", &seconds, &rest) == 1;
  EXPECT_TRUE((withMinutes || secondsOnly) && seconds >= 0 && seconds < 60) << last;
}

TEST(CliLink, WriteWithVerifySendsACodeFileAsItIs) {
  TempDir dir;
  const ConfigImage image = RandomImage(21);
  const auto code = dir.Write("code.dat", AsString(image));
  // panel.dat does not exist yet; it is in place by the time it is read below.
  PanelProcess panel(SpedUp({"--image", (dir.path() / "panel.dat").string()}));
  ASSERT_FALSE(panel.path.empty());
  const auto run = RunTool(T16C_PATH, SpedUpCommand("write", {"--port", panel.path, "--verify", code.string()}));
  // The panel is stopped before its image file is read, so it can no longer change the file during
  // the comparison.
  panel.Stop();
  EXPECT_EQ(run.status, 0) << run.err;
  // The stages, the progress and the verdict go to standard error; a write leaves standard output
  // empty.
  EXPECT_EQ(run.out, "");
  for (const char* stage : {kStageOpenPort, kStageFindPanel, kStageEnterConfig, kStageErase, kStageWrite, kStageVerify,
                            kStageLeaveConfig}) {
    // Checks that each stage is named at the end of a line, but not the order of the stages.
    EXPECT_TRUE(Contains(run.err, std::string(stage) + "\n")) << stage;
  }
  // An image is 57344 bytes, sent as 112 blocks of 512.
  EXPECT_TRUE(Contains(run.err, "] 112/112")) << run.err;
  EXPECT_TRUE(Contains(run.err, "t16c: verify: the panel holds the image written\n")) << run.err;
  ExpectEndLine(run.err, "Конфигурация записана в прибор (" + panel.path + ") и проверена");
  // Compared inside EXPECT_TRUE so that a mismatch does not print two whole images.
  EXPECT_TRUE(ReadFile(dir.path() / "panel.dat") == AsString(image));
}

struct ReadCase {
  const char* name;
  bool sealed;
  int status;
  std::string verdict;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class CliRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(CliRead, SavesWhatThePanelHoldsAndJudgesItsCrc) {
  const ReadCase& c = GetParam();
  TempDir dir;
  ConfigImage held = RandomImage(22);
  // One byte is inverted after the image was made, so its stored CRC no longer fits its content.
  if (!c.sealed) held.bytes[100] ^= 0xFF;
  const auto file = dir.Write("panel.dat", AsString(held));
  // The output file exists beforehand, so the read has to replace an old file and not just create
  // a new one.
  const auto out = dir.Write("out.dat", "the user's old file");
  PanelProcess panel(SpedUp({"--image", file.string()}));
  ASSERT_FALSE(panel.path.empty());
  const auto run = RunTool(T16C_PATH, SpedUpCommand("read", {"--port", panel.path, "-o", out.string()}));
  panel.Stop();
  // A bad CRC changes the exit status to 5 and the verdict, nothing else: the end line is that of
  // a good read, and the file still receives exactly what the panel held.
  EXPECT_EQ(run.status, c.status) << run.err;
  EXPECT_TRUE(Contains(run.err, std::string(kStageRead) + "\n")) << run.err;
  EXPECT_TRUE(Contains(run.err, c.verdict)) << run.err;
  ExpectEndLine(run.err, "Конфигурация прочитана из прибора (" + panel.path + ")");
  EXPECT_TRUE(ReadFile(out) == AsString(held));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);  // no temporary left behind
}

INSTANTIATE_TEST_SUITE_P(Crc, CliRead,
                         ::testing::Values(ReadCase{"valid", true, 0, "t16c: the configuration read has a valid CRC"},
                                           ReadCase{"bad", false, 5, "t16c: the configuration read has a bad CRC"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CliLink, SourceWithErrorsIsNotWritten) {
  TempDir dir;
  const auto source = dir.Write("broken.t16", "@@@ this is not a program\n");
  // The port does not exist either, yet the error text below says nothing of opening it:
  // compilation comes first, and a failure there ends the run with status 3.
  const auto run = RunTool(T16C_PATH, {"write", "--port", (dir.path() / "no-such-port").string(), source.string()});
  EXPECT_EQ(run.status, 3);
  EXPECT_TRUE(Contains(run.out, "...Компиляция файла не выполнена.\n")) << run.out;
  EXPECT_EQ(run.err, "Компиляция не выполнена. Запись не возможна.\n");
}

TEST(CliLink, EarlyFailures) {
  TempDir dir;
  const auto code = dir.Write("code.dat", AsString(RandomImage(23)));
  // This panel has a port that can be opened but never answers, so the runs using it get past the
  // opening stage.
  PanelProcess silent({"--silent"});
  ASSERT_FALSE(silent.path.empty());
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  // A port that cannot be opened and a panel that does not answer end with the same status, and
  // only the text tells them apart. The timeout of 0.0001 s is a tenth of a millisecond. For
  // /dev/zero no stage is named, so the file is refused before the port is opened.
  const Case cases[] = {
      {"port that does not exist",
       {"write", "--port", (dir.path() / "ttyNone").string(), code.string()},
       LINK_NO_ANSWER,
       "Открытие порта\nНе могу открыть порт\nТакого порта нет\n"},
      {"a file that is no port",
       {"write", "--port", code.string(), code.string()},
       LINK_NO_ANSWER,
       "Открытие порта\nНе могу открыть порт\nЭто не последовательный порт\n"},
      {"a panel that never answers",
       {"write", "--port", silent.path, "--find-timeout", "0.5", code.string()},
       LINK_NO_ANSWER,
       "Открытие порта\nУстановка связи с прибором\nПрибор не отвечает\n"},
      {"a search shorter than a millisecond still ends",
       {"write", "--port", silent.path, "--find-timeout", "0.0001", code.string()},
       LINK_NO_ANSWER,
       "Открытие порта\nУстановка связи с прибором\nПрибор не отвечает\n"},
      // A device is no file to send, and is not read.
      {"an endless device is refused",
       {"write", "--port", silent.path, "/dev/zero"},
       66,
       "t16c: '/dev/zero' is not a regular file\n"},
  };
  for (const auto& c : cases) {
    const auto run = RunTool(T16C_PATH, c.args);
    EXPECT_EQ(run.status, c.status) << c.name;
    // The whole text is compared, which also shows that no later stage was begun.
    EXPECT_EQ(run.err, c.err) << c.name;
  }
}

TEST(CliLink, GoodSourceIsCompiledThenSent) {
  TempDir dir;
  const std::string source = std::string(T16_EXAMPLES_DIR) + "/guarded_zone.t16";
  // A missing port is enough here: the success on standard output followed by the port's failure
  // shows that compilation comes before opening, with no panel running.
  const auto run = RunTool(T16C_PATH, {"write", "--port", (dir.path() / "ttyNone").string(), source});
  EXPECT_EQ(run.status, LINK_NO_ANSWER);
  EXPECT_TRUE(Contains(run.out, "...Компиляция файла успешно завершена.\n")) << run.out;
  EXPECT_EQ(run.err, "Открытие порта\nНе могу открыть порт\nТакого порта нет\n");
}

TEST(CliLink, UsageErrors) {
  // Among the rows are a missing port, a missing file, timeouts that are no number, and a read
  // whose output is absent or given without -o. The speed-up has to be a whole number, and both 0
  // and 1001 are outside its range.
  const std::vector<std::vector<std::string>> cases = {
      {"write", "code.dat"},
      {"write", "--port", "/dev/null"},
      {"write", "--port", "/dev/null", "--find-timeout", "soon", "code.dat"},
      {"write", "--port", "/dev/null", "--find-timeout", "", "code.dat"},
      {"read", "--port", "/dev/null"},
      {"read", "--port", "/dev/null", "out.dat"},
      {"read", "--port", "/dev/null", "--speed-up", "0", "-o", "out.dat"},
      {"write", "--port", "/dev/null", "--speed-up", "1001", "code.dat"},
      {"write", "--port", "/dev/null", "--speed-up", "2.5", "code.dat"},
      {"ports", "extra"},
  };
  for (const auto& args : cases) {
    const auto run = RunTool(T16C_PATH, args);
    // A wrong command line has status 64, apart from the statuses of the link and of the compiler,
    // and prints the usage.
    EXPECT_EQ(run.status, 64) << ::testing::PrintToString(args);
    EXPECT_TRUE(Contains(run.err, "usage: t16c")) << run.err;
  }
}

TEST(CliLink, PortsAreListedOneALine) {
  const auto run = RunTool(T16C_PATH, {"ports"});
  // The result depends on the machine the test runs on, so both answers are accepted: no port,
  // with status 1 and a message, or a list in which each line is a device path.
  if (run.status == 1) {
    EXPECT_EQ(run.err, "На компьютере не обнаружено ни одного COM-порта...\n");
    EXPECT_EQ(run.out, "");
  } else {
    ASSERT_EQ(run.status, 0);
    for (const auto& line : run.OutLines()) {
      EXPECT_TRUE(line.rfind("/dev/tty", 0) == 0 || line.rfind("/dev/pts/", 0) == 0) << line;
    }
  }
}

// A running emulator is listed after the real ports, and is gone once it ends.
TEST(CliLink, PortsListARunningEmulator) {
  // Declared outside the block because the path is needed after the panel has been destroyed at
  // the closing brace.
  std::string path;
  {
    PanelProcess panel({});
    ASSERT_FALSE(panel.path.empty());
    path = panel.path;
    const auto run = RunTool(T16C_PATH, {"ports"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto lines = run.OutLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), path), lines.end()) << run.out;
  }
  // The status is not checked here: without the emulator the machine may have no port left, and
  // ports then ends with 1.
  const auto after = RunTool(T16C_PATH, {"ports"}).OutLines();
  EXPECT_EQ(std::find(after.begin(), after.end(), path), after.end());
}

TEST(CliLink, PanelRefusesWhatIsNotAnImage) {
  TempDir dir;
  const auto shortFile = dir.Write("short.dat", "not an image");
  // The file holds 12 bytes where an image has 57344. The panel must refuse it with status 2 and
  // leave it unchanged, since a mistaken path could name a file of the user's.
  const auto run = RunTool(T16_PANEL_PATH, {"--image", shortFile.string()});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "t16-panel: " + shortFile.string() + ": not a configuration image of 57344 bytes\n");
  EXPECT_EQ(ReadFile(shortFile), "not an image");
  // Blocks run from 0 to 111 and bytes in a block from 0 to 511, so 112:0 and 3:512 are each one
  // past the end. Address 0 is refused, and so is 0x1000000, one more than 24 bits can hold.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--address", "0"},
                                               std::vector<std::string>{"--flip-byte-after-write", "112:0"},
                                               std::vector<std::string>{"--flip-byte-after-write", "3:512"},
                                               std::vector<std::string>{"--flip-byte-after-write", "3"},
                                               std::vector<std::string>{"--address", "0x1000000"},
                                               std::vector<std::string>{"--busy-ms", "-1"},
                                               std::vector<std::string>{"--corrupt-crc"},
                                               std::vector<std::string>{"--frobnicate", "1"}}) {
    EXPECT_EQ(RunTool(T16_PANEL_PATH, args).status, 64) << ::testing::PrintToString(args);
  }
}

// A line that gives every frame back (t16-panel --echo): t16c names it and
// stops before the panel is asked anything but its address.
TEST(CliLink, ALineThatEchoesStopsBeforeTheErase) {
  TempDir dir;
  const auto code = dir.Write("code.dat", AsString(RandomImage(27)));
  const ConfigImage held = RandomImage(28);
  const auto file = dir.Write("panel.dat", AsString(held));
  PanelProcess panel({"--echo", "--image", file.string(), "--overwrite"});
  ASSERT_FALSE(panel.path.empty());
  const auto write = RunTool(T16C_PATH, {"write", "--port", panel.path, code.string()});
  const auto read = RunTool(T16C_PATH, {"read", "--port", panel.path, "-o", (dir.path() / "out.dat").string()});
  const auto log = panel.Stop();
  // Both commands are expected to say the same: they open the port, look for the panel and stop at
  // the echo, before any stage of their own.
  const std::string said = std::string(kStageOpenPort) + "\n" + kStageFindPanel + "\n" + kMessageLineEchoes + "\n";
  EXPECT_EQ(write.status, LINK_FAILED);
  EXPECT_EQ(write.err, said);
  EXPECT_EQ(read.status, LINK_FAILED);
  EXPECT_EQ(read.err, said);
  // One identify for each of the two runs and nothing more, so neither of them entered
  // configuration mode, erased or read a block.
  EXPECT_EQ(log, (std::vector<std::string>{"identify", "identify"}));
  EXPECT_TRUE(ReadFile(file) == AsString(held));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.dat"));
}

// `--port /dev/tty`, or the name of the terminal t16c runs in: refused, with
// nothing sent to the screen and the terminal left as it was.
TEST(CliLink, TheUsersTerminalIsNoPort) {
  TempDir dir;
  const auto code = dir.Write("code.dat", AsString(RandomImage(26)));
  // Messages go to a file and not to the terminal, so anything that does appear on the screen came
  // through the port.
  const auto errFile = dir.path() / "err.txt";
  testing::UserTerminal terminal;
  ASSERT_FALSE(terminal.path.empty());
  const termios before = terminal.Settings();
  // The same terminal under two names: the general one for whatever terminal a process has, and
  // its own path. A check that compared only the path would miss the first.
  for (const std::string& port : {std::string("/dev/tty"), terminal.path}) {
    const int status = terminal.RunInItsSession([&] {
      const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (err < 0 || dup2(err, STDERR_FILENO) < 0) return 125;
      // execl returns only when it fails, so 127 means t16c was not started and 125 that its error
      // output could not be redirected.
      execl(T16C_PATH, T16C_PATH, "write", "--port", port.c_str(), code.c_str(), static_cast<char*>(nullptr));
      return 127;
    });
    EXPECT_EQ(status, LINK_NO_ANSWER) << port;
    EXPECT_EQ(ReadFile(errFile), "Открытие порта\nНе могу открыть порт\nЭто терминал пользователя, а не порт прибора\n")
        << port;
    EXPECT_EQ(terminal.Screen(), "") << port;
    const termios after = terminal.Settings();
    // Setting a serial line to raw mode clears flags such as ICANON and ECHO here and ICRNL in
    // c_iflag, so a port set up before it was refused would show in these two fields.
    EXPECT_EQ(after.c_lflag, before.c_lflag) << port;
    EXPECT_EQ(after.c_iflag, before.c_iflag) << port;
  }
}

// A failed write whose panel would not go back to working mode ends with
// both facts, each a line of its own.
TEST(CliLink, PanelLeftInConfigurationModeIsSaid) {
  TempDir dir;
  const auto code = dir.Write("code.dat", AsString(RandomImage(25)));
  // With one option the panel stays busy, so the write fails; with the other it does not leave
  // configuration mode, so the clean-up fails too.
  PanelProcess panel(SpedUp({"--busy-forever", "--stay-in-config"}));
  ASSERT_FALSE(panel.path.empty());
  const auto run = RunTool(T16C_PATH, SpedUpCommand("write", {"--port", panel.path, code.string()}));
  panel.Stop();
  EXPECT_EQ(run.status, LINK_FAILED);
  const std::string end = std::string(kStageLeaveConfig) + "\n" + kMessagePartlyWritten + "\n" + kMessageLeaveFailed + "\n";
  // The sizes are unsigned, so with a shorter text the subtraction below would wrap round.
  ASSERT_GE(run.err.size(), end.size()) << run.err;
  // Only the end is compared, as exact lines in order: the attempt to leave, the partly written
  // panel, then the failed return.
  EXPECT_EQ(run.err.substr(run.err.size() - end.size()), end) << run.err;
}

// Ctrl-C, SIGTERM (a shutdown, `timeout`) or SIGHUP (a closed ssh session)
// while the blocks go out or come in: the block under way is finished, no
// further block is moved, the panel is returned to working mode, and after a
// write the erased panel is said.
struct InterruptCase {
  const char* name;
  int signal;
  const char* command;
};

void PrintTo(const InterruptCase& c, std::ostream* os) { *os << c.name; }

class CliInterrupt : public ::testing::TestWithParam<InterruptCase> {};

TEST_P(CliInterrupt, StopsBetweenBlocksAndReturnsThePanelToWorkingMode) {
  const InterruptCase& c = GetParam();
  const bool write = std::string(c.command) == "write";
  TempDir dir;
  const auto code = dir.Write("code.dat", AsString(RandomImage(24)));
  // Neither side is sped up here, which leaves time for the signal to arrive while blocks are
  // still moving.
  PanelProcess panel({});
  ASSERT_FALSE(panel.path.empty());

  const std::vector<std::string> command =
      write ? std::vector<std::string>{T16C_PATH, "write", "--port", panel.path, code.string()}
            : std::vector<std::string>{T16C_PATH, "read", "--port", panel.path, "-o", (dir.path() / "out.dat").string()};
  // The signal is sent once the progress shows two blocks done out of 112.
  const InterruptedRun run = RunToolInterruptedAt(command, "   2/112", c.signal);
  const auto log = panel.Stop();

  // If the progress text never appeared, no signal was sent and the checks below would mean
  // nothing.
  ASSERT_TRUE(run.interrupted) << run.err;
  EXPECT_EQ(run.status, LINK_CANCELLED) << run.err;
  EXPECT_TRUE(Contains(run.err, std::string("\n") + kStageLeaveConfig + "\n")) << run.err;
  // Stopping at the user's wish is not told as an error.
  EXPECT_FALSE(Contains(run.err, "Ошибка")) << run.err;
  // Compares two truth values, so the message must be there after a write and must be absent after
  // a read, which changes nothing in the panel.
  EXPECT_EQ(Contains(run.err, std::string("\n") + kMessagePartlyWritten + "\n"), write) << run.err;
  ASSERT_FALSE(log.empty());
  // The last thing the panel was asked is to return to working mode, so no block follows it.
  EXPECT_EQ(log.back(), "working mode");
  const long blocks = testing::CountStarting(log, write ? "write block" : "read block");
  EXPECT_GE(blocks, 3);
  // Two blocks are done when the signal is sent and the third is under way. A fourth may have
  // begun before the signal is noticed, so 3 and 4 are both right.
  EXPECT_LE(blocks, 4);
  // An interrupted read leaves no partial output under the name the user gave.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.dat"));
}

INSTANTIATE_TEST_SUITE_P(Signals, CliInterrupt,
                         ::testing::Values(InterruptCase{"write_SIGINT", SIGINT, "write"},
                                           InterruptCase{"write_SIGTERM", SIGTERM, "write"},
                                           InterruptCase{"write_SIGHUP", SIGHUP, "write"},
                                           InterruptCase{"read_SIGTERM", SIGTERM, "read"},
                                           InterruptCase{"read_SIGHUP", SIGHUP, "read"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace t16
