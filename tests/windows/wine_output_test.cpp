// t16c.exe under Wine and the Linux t16c on the same programs, kept in a
// folder with a Cyrillic name: the images are byte-identical and the
// simulations print the same lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/run_tool.h"
#include "tests/windows/wine.h"

namespace t16 {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::RunTool;
using testing::TempDir;
using testing::ToolResult;

// Each case gets its own temporary folder holding a copy of the examples. Both tools run with that
// folder as working directory, so relative source and output names resolve to the same place for
// each.
class WineOutput : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::PrepareWine(); }

  void SetUp() override {
    folder = dir.path() / "Объекты" / "Зона №1";
    fs::create_directories(folder);
    // The recursive option brings in split/, whose main.t16 both cases use; without it only the
    // top-level files would be copied.
    fs::copy(T16_EXAMPLES_DIR, folder, fs::copy_options::recursive);
  }

  // Both tools in the Cyrillic folder, on a source named relative to it.
  ToolResult RunLinux(const std::vector<std::string>& args) const { return RunTool(T16C_PATH, args, folder.string()); }
  ToolResult RunWindows(const std::vector<std::string>& args) const {
    return testing::RunWindowsT16c(args, folder.string());
  }

  // The progress lines name the source by its absolute path, which Wine
  // spells as a Windows path on drive Z:, with backslashes.
  std::string WithoutFolder(std::string text, bool windows) const {
    std::string spelt = folder.string() + "/";
    if (windows) {
      spelt = "Z:" + spelt;
      // Done before the search, because spelt has forward slashes: Z:\tmp\a\x.t16 becomes
      // Z:/tmp/a/x.t16, then <folder>/x.t16 when the folder is /tmp/a. Every backslash in the text
      // is turned, not just those in paths.
      std::replace(text.begin(), text.end(), '\\', '/');
    }
    // Ends because the replacement never contains the absolute path searched for.
    for (std::size_t at; (at = text.find(spelt)) != std::string::npos;) text.replace(at, spelt.size(), "<folder>/");
    return text;
  }

  TempDir dir;
  fs::path folder;
};

TEST_F(WineOutput, EveryExampleCompilesToTheSameImage) {
  // Named by hand, since directory_iterator does not descend into subfolders.
  std::vector<std::string> sources = {"split/main.t16"};
  for (const auto& entry : fs::directory_iterator(T16_EXAMPLES_DIR)) {
    if (entry.path().extension() == ".t16") sources.push_back(entry.path().filename().string());
  }
  // Requires at least three top-level examples besides split/main.t16, so a nearly empty examples
  // folder cannot pass.
  ASSERT_GE(sources.size(), 4u);
  for (const std::string& source : sources) {
    SCOPED_TRACE(source);
    const ToolResult linux = RunLinux({"compile", "-o", "образ-linux.dat", source});
    // The two output names differ so that neither tool overwrites the other's image.
    const ToolResult windows = RunWindows({"compile", "-o", "образ-windows.dat", source});
    ASSERT_EQ(linux.status, 0) << linux.out << linux.err;
    EXPECT_EQ(windows.status, linux.status) << windows.err;
    EXPECT_EQ(WithoutFolder(windows.out, true), WithoutFolder(linux.out, false));
    EXPECT_EQ(windows.err, linux.err);
    const std::string image = ReadFile(folder / "образ-linux.dat");
    // Checked before the comparison, so that two equally truncated images do not count as a match.
    ASSERT_EQ(image.size(), 57344u);
    // Compared inside EXPECT_TRUE so that a mismatch prints the short message, not two binary
    // images.
    EXPECT_TRUE(ReadFile(folder / "образ-windows.dat") == image) << "the images differ";
  }
}

TEST_F(WineOutput, SimulationsPrintTheSameLines) {
  // The source stays second in each run, as args[1] labels its failures.
  const std::vector<std::vector<std::string>> runs = {
      {"simulate", "multi_ray.t16", "--register", "1=OfficeZone", "--register", "2=FireZone", "--register",
       "3=PanicButton", "--register", "4=WaterLeak", "--cycles", "8", "--set", "2:1:office_key=KEY_PRESSED", "--set",
       "3:2:fire_loop=SHL_VNIMANIE", "--set", "4:3:panic_key=KEY_PRESSED", "--set", "5:4:leak_sensor=2", "--set",
       "6:1:office_loop=2"},
      {"simulate", "guarded_zone.t16", "--register", "7=GuardedZone", "--cycles", "6", "--set",
       "2:7:arm_key=KEY_PRESSED", "--set", "4:7:zone=2"},
      {"simulate", "split/main.t16", "--register", "1=ArmingPoint", "--cycles", "4", "--set",
       "2:1:code_key=KEY_PRESSED"},
  };
  for (const auto& args : runs) {
    SCOPED_TRACE(args[1]);
    const ToolResult linux = RunLinux(args);
    const ToolResult windows = RunWindows(args);
    ASSERT_EQ(linux.status, 0) << linux.err;
    ASSERT_FALSE(linux.out.empty()) << "a run that prints nothing compares nothing";
    EXPECT_EQ(windows.status, linux.status) << windows.err;
    // Compared without WithoutFolder: simulation output has to match as printed, paths and slashes
    // included.
    EXPECT_EQ(windows.out, linux.out);
    EXPECT_EQ(windows.err, linux.err);
  }
}

}  // namespace
}  // namespace t16
