// t16c.exe under Wine against t16-panel: the Windows serial port, opened as
// COM5, is a Wine device link to the panel's pseudo-terminal. Each case runs
// the same transfer through the Linux t16c too where that tells more than a
// fixed expectation: both builds must say and do the same.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "tests/link/fake_link.h"
#include "tests/link/panel_process.h"
#include "tests/link/speed_up.h"
#include "tests/cli/run_tool.h"
#include "link/transfer.h"
#include "tests/windows/wine.h"

namespace t16 {
namespace {

namespace fs = std::filesystem;
using testing::PanelProcess;
using testing::RandomImage;
using testing::ReadFile;
using testing::InterruptedRun;
using testing::RunTool;
using testing::RunToolInterruptedAt;
using testing::TempDir;
using testing::ToolResult;

constexpr const char* kPort = "COM5";

std::string AsString(const ConfigImage& image) { return std::string(image.bytes.begin(), image.bytes.end()); }

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A Wine prefix of the tests' own, made once for the build tree; COM5 in it
// is pointed at the pseudo-terminal of the panel under test.
class WineTransfer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::PrepareWine(); }

  // Maps COM5 to the panel's terminal, replacing the link an earlier case left.
  static bool MapPort(const std::string& terminal) {
    const fs::path link = fs::path(T16_WINE_PREFIX) / "dosdevices" / "com5";
    std::error_code ec;
    fs::remove(link, ec);
    fs::create_symlink(terminal, link, ec);
    return !ec;
  }

  TempDir dir;
};

TEST_F(WineTransfer, AWholeWriteLandsByteForByte) {
  const ConfigImage image = RandomImage(31);
  const auto code = dir.Write("code.dat", AsString(image));
  const fs::path held = dir.path() / "panel.dat";
  // Both sides sped up alike: the Windows port's read time-outs too.
  PanelProcess panel(testing::SpedUp({"--image", held.string()}));
  ASSERT_FALSE(panel.path.empty());
  ASSERT_TRUE(MapPort(panel.path));
  const ToolResult run = testing::RunWindowsT16c(
      {"write", "--speed-up", std::to_string(testing::kSpeedUp), "--port", kPort, code.string()});
  const auto log = panel.Stop();
  EXPECT_EQ(run.status, LINK_OK) << run.err;
  EXPECT_EQ(run.out, "");
  std::string stages;
  for (const char* stage : {kStageOpenPort, kStageFindPanel, kStageEnterConfig, kStageErase, kStageWrite}) {
    stages += std::string(stage) + "\n";
  }
  EXPECT_EQ(run.err.rfind(stages, 0), 0u) << run.err;
  EXPECT_TRUE(Contains(run.err, "] 112/112\n" + std::string(kStageLeaveConfig) + "\n")) << run.err;
  EXPECT_TRUE(ReadFile(held) == AsString(image)) << "the panel holds another image";
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "working mode");
}

// Refusals end as they do on Linux: the same status and the same messages.
TEST_F(WineTransfer, ARefusalGivesTheResultAndMessageOfTheLinuxBuild) {
  const auto code = dir.Write("code.dat", AsString(RandomImage(32)));
  const struct {
    const char* fault;
    int status;
  } cases[] = {{"--refuse-config", LINK_REFUSED}, {"--wrong-address", LINK_NO_ANSWER}};
  for (const auto& [fault, status] : cases) {
    SCOPED_TRACE(fault);
    PanelProcess linuxPanel({fault});
    ASSERT_FALSE(linuxPanel.path.empty());
    const ToolResult expected = RunTool(T16C_PATH, {"write", "--port", linuxPanel.path, "--find-timeout", "2",
                                                    code.string()});
    linuxPanel.Stop();
    ASSERT_EQ(expected.status, status) << expected.err;

    PanelProcess panel({fault});
    ASSERT_FALSE(panel.path.empty());
    ASSERT_TRUE(MapPort(panel.path));
    const ToolResult run = testing::RunWindowsT16c({"write", "--port", kPort, "--find-timeout", "2", code.string()});
    panel.Stop();
    EXPECT_EQ(run.status, expected.status);
    EXPECT_EQ(run.err, expected.err);
    EXPECT_EQ(run.out, expected.out);
  }
}

TEST_F(WineTransfer, APortThatDoesNotExistCannotBeOpened) {
  const auto code = dir.Write("code.dat", AsString(RandomImage(33)));
  const ToolResult run = testing::RunWindowsT16c({"write", "--port", "COM200", code.string()});
  EXPECT_EQ(run.status, LINK_NO_ANSWER);
  EXPECT_EQ(run.err, std::string(kStageOpenPort) + "\nНе могу открыть порт\nТакого порта нет\n");
}

// Ctrl-C reaches the Windows program as the console's Ctrl-C event: the
// block under way is finished, no further one is sent, and the panel is
// returned to working mode.
TEST_F(WineTransfer, CtrlCStopsAtASafePoint) {
  const auto code = dir.Write("code.dat", AsString(RandomImage(34)));
  PanelProcess panel({});
  ASSERT_FALSE(panel.path.empty());
  ASSERT_TRUE(MapPort(panel.path));

  const InterruptedRun run = RunToolInterruptedAt({T16_WINE, T16C_EXE, "write", "--port", kPort, code.string()}, "   2/112");
  const auto log = panel.Stop();

  ASSERT_TRUE(run.interrupted) << run.err;
  EXPECT_EQ(run.status, LINK_CANCELLED) << run.err;
  EXPECT_TRUE(Contains(run.err, std::string("\n") + kStageLeaveConfig + "\n")) << run.err;
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "working mode");
  const long blocks = testing::CountStarting(log, "write block");
  EXPECT_GE(blocks, 3);
  EXPECT_LE(blocks, 4);
}

}  // namespace
}  // namespace t16
