// The real t16-configurator.exe under Wine on a virtual X screen, driven by
// its --drive script in a folder with a Cyrillic name: it compiles an example,
// opens the simulator window, lists COM5 in the port dialog and writes the
// whole image through it into t16-panel, twice in a row. The message pane must show what the
// Linux application's shows, the code file must be the Linux t16c's image.
// The writes go with both sides sped up alike.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/link/panel_process.h"
#include "tests/link/speed_up.h"
#include "tests/cli/run_tool.h"
#include "tests/windows/wine.h"

namespace t16 {
namespace {

namespace fs = std::filesystem;
using testing::PanelProcess;
using testing::ReadFile;
using testing::RunTool;
using testing::TempDir;
using testing::ToolResult;

// An X server of the test's own: Xvfb picks a free display and tells it.
class VirtualScreen {
 public:
  VirtualScreen() {
    int fds[2];
    if (pipe(fds) != 0) return;
    std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24",
                                     "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    close(fds[0]);
    if (!number.empty()) display = ":" + number;
  }
  ~VirtualScreen() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

  std::string display;  // empty when Xvfb did not start

 private:
  pid_t pid_ = -1;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// The lines between "messages:" and "end of messages" of a report.
std::vector<std::string> MessagesOf(const std::vector<std::string>& report) {
  const auto begin = std::find(report.begin(), report.end(), "messages:");
  const auto end = std::find(begin, report.end(), "end of messages");
  if (begin == report.end() || end == report.end()) return {};
  return {begin + 1, end};
}

class WineConfigurator : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::PrepareWine(); }

  void SetUp() override {
    folder = dir.path() / "Объекты" / "Зона №1";
    fs::create_directories(folder);
    fs::copy_file(fs::path(T16_EXAMPLES_DIR) / "guarded_zone_ru.t16", folder / "guarded_zone_ru.t16");
  }

  // The folder as the Windows program names it, on Wine's drive Z:.
  std::string Windows(const fs::path& path) const { return "Z:" + path.string(); }

  // The pane names the source by its path: the Linux and the Windows spelling
  // of the folder both become <folder>.
  std::string WithoutFolder(std::string line) const {
    std::replace(line.begin(), line.end(), '\\', '/');
    for (const std::string& spelt : {Windows(folder) + "/", folder.string() + "/"}) {
      for (std::size_t at; (at = line.find(spelt)) != std::string::npos;) line.replace(at, spelt.size(), "<folder>/");
    }
    return line;
  }

  // Wine lists a port that its registry names when its session starts; the
  // session of the cases before may still run, so it is ended first.
  static bool MapPort(const std::string& terminal) {
    RunTool(T16_WINESERVER, {"-k"});
    const ToolResult added = RunTool(T16_WINE, {"reg", "add", "HKLM\\Software\\Wine\\Ports", "/v", "COM5", "/d",
                                                terminal, "/f"});
    RunTool(T16_WINESERVER, {"-w"});
    return added.status == 0;
  }

  // The other cases of the prefix point COM5 at their panels themselves.
  static void UnmapPort() {
    RunTool(T16_WINESERVER, {"-k"});
    RunTool(T16_WINE, {"reg", "delete", "HKLM\\Software\\Wine\\Ports", "/v", "COM5", "/f"});
    RunTool(T16_WINESERVER, {"-w"});
  }

  static bool SetLineRaw(const std::string& terminal) {
    const int fd = ::open(terminal.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    termios tio{};
    const bool raw = tcgetattr(fd, &tio) == 0 && (cfmakeraw(&tio), tcsetattr(fd, TCSANOW, &tio) == 0);
    ::close(fd);
    return raw;
  }

  TempDir dir;
  fs::path folder;
};

TEST_F(WineConfigurator, CompilesSimulatesAndWritesTwiceLikeTheLinuxBuild) {
  const ToolResult linux = RunTool(T16C_PATH, {"compile", "-o", "linux.dat", "guarded_zone_ru.t16"}, folder.string());
  ASSERT_EQ(linux.status, 0) << linux.err;
  // The Linux application's message pane on the same document, offscreen.
  std::ofstream(folder / "linux-steps.txt") << "report " << (folder / "linux-report.txt").string() << "\n"
                                            << "open " << (folder / "guarded_zone_ru.t16").string() << "\n"
                                            << "trigger actionCompile\nmessages\nquit\n";
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const ToolResult linuxApp = RunTool(T16_CONFIGURATOR_PATH, {"--drive", (folder / "linux-steps.txt").string()});
  ::unsetenv("QT_QPA_PLATFORM");
  ASSERT_EQ(linuxApp.status, 0) << linuxApp.err;

  PanelProcess panel(testing::SpedUp({"--image", (dir.path() / "panel.dat").string()}));
  ASSERT_FALSE(panel.path.empty());
  ASSERT_TRUE(MapPort(panel.path));
  VirtualScreen screen;
  ASSERT_FALSE(screen.display.empty()) << "Xvfb did not start";
  ::setenv("DISPLAY", screen.display.c_str(), 1);

  const std::string write =
      "trigger actionWriteToDevice\nwait t16::PortDialog\nport COM5\nwait t16::TransferDialog\n"
      "wait-closed t16::TransferDialog\n";
  // Wine leaves the pseudo-terminal's settings so that its next opening of
  // the port fails to set them (tcsetattr: EINVAL) until a Linux program has
  // set the line raw again; a real port has no such memory. Between the two
  // writes the test does that, on the program's word, and gives the go.
  const std::string between = "say first write done\nwait-file " + Windows(folder / "go") + "\n";
  std::ofstream(folder / "шаги.txt") << "report " << Windows(folder / "отчёт.txt") << "\n"
                                      << "open " << Windows(folder / "guarded_zone_ru.t16") << "\n"
                                      << "trigger actionCompile\nmessages\n"
                                      << "save-as " << Windows(folder / "код.dat") << "\n"
                                      << "trigger actionSaveCodeFile\n"
                                      << "trigger actionSimulate\nwait t16::simui::SimulatorWindow\n"
                                      << "close t16::simui::SimulatorWindow\nwait-closed t16::simui::SimulatorWindow\n"
                                      << "speed-up " << testing::kSpeedUp << "\n"
                                      << write << between << write << "quit\n";
  ToolResult run;
  std::atomic<bool> ended = false;
  std::thread program([&] {
    run = RunTool(T16_WINE, {T16_CONFIGURATOR_EXE, "--drive", Windows(folder / "шаги.txt")}, folder.string());
    ended = true;
  });
  // No deadline of its own: the test's timeout ends a program that hangs.
  while (!ended && ReadFile(folder / "отчёт.txt").find("first write done\n") == std::string::npos) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  EXPECT_TRUE(SetLineRaw(panel.path));
  std::ofstream(folder / "go") << "go\n";
  program.join();
  const auto log = panel.Stop();
  UnmapPort();
  ::unsetenv("DISPLAY");
  ASSERT_EQ(run.status, 0) << run.err;

  const std::vector<std::string> report = Lines(ReadFile(folder / "отчёт.txt"));
  std::vector<std::string> expected;
  for (const std::string& line : MessagesOf(Lines(ReadFile(folder / "linux-report.txt")))) {
    expected.push_back(WithoutFolder(line));
  }
  ASSERT_GE(expected.size(), 4u) << "the Linux pane shows no compilation";
  std::vector<std::string> shown;
  for (const std::string& line : MessagesOf(report)) shown.push_back(WithoutFolder(line));
  EXPECT_EQ(shown, expected);

  const std::string image = ReadFile(folder / "linux.dat");
  ASSERT_EQ(image.size(), 57344u);
  EXPECT_TRUE(ReadFile(folder / "код.dat") == image) << "the code files differ";

  // Everything the program said, in order: no box beyond these.
  const std::vector<std::string> said = {
      "trigger: actionCompile",      "box: Ошибок нет",
      "trigger: actionSaveCodeFile", "trigger: actionSimulate",
      "box: Перейти в режим отладки?", "trigger: actionWriteToDevice",
      "trigger: actionWriteToDevice"};
  std::vector<std::string> rest;
  std::vector<std::string> ports;
  for (const std::string& line : report) {
    if (line.rfind("ports: ", 0) == 0) ports.push_back(line);
    else if (line.rfind("trigger: ", 0) == 0 || line.rfind("box: ", 0) == 0) rest.push_back(line);
  }
  EXPECT_EQ(rest, said);
  ASSERT_EQ(ports.size(), 2u);
  for (const std::string& listed : ports) EXPECT_NE((listed + " ").find(" COM5 "), std::string::npos) << listed;

  EXPECT_TRUE(ReadFile(dir.path() / "panel.dat") == image) << "the panel holds another image";
  EXPECT_EQ(testing::CountStarting(log, "write block"), 2 * 112);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "working mode");
}

}  // namespace
}  // namespace t16
