// t16c write and read, and t16-panel, on inputs and targets that are not
// what they should be: each is refused before the panel is spoken to, and
// none is waited on.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "tests/link/fake_link.h"
#include "tests/link/panel_process.h"
#include "tests/cli/run_tool.h"
#include "link/transfer.h"

namespace t16 {
namespace {

namespace fs = std::filesystem;
using testing::ChildLimits;
using testing::PanelProcess;
using testing::RandomImage;
using testing::ReadFile;
using testing::RunTool;
using testing::TempDir;

// A run that blocked opening a FIFO with no writer, or that read /dev/zero to its end, would
// otherwise hang the test, so the runs that meet such paths get this limit.
constexpr ChildLimits kAtOnce{.seconds = 10};

std::string AsString(const ConfigImage& image) { return std::string(image.bytes.begin(), image.bytes.end()); }

TEST(CliLinkInputs, WriteRefusesWhatItCannotSendBeforeThePanelIsFound) {
  TempDir dir;
  ConfigImage damaged = RandomImage(31);
  // RandomImage seals the image first, so the change has to come after it. XOR with 0xFF alters
  // the byte whatever its random value was, and the stored checksum no longer fits the contents.
  damaged.bytes[100] ^= 0xFF;
  const auto badCrc = dir.Write("code.dat", AsString(damaged));
  // Nothing opens the other end of this FIFO, so a plain blocking open for reading would wait
  // here. The file's type has to be checked without such an open.
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  fs::create_directory(dir.path() / "folder");
  char checksum[128];
  // Both checksums are taken from the damaged image itself, so the expected text follows the seed
  // and holds no fixed numbers.
  std::snprintf(checksum, sizeof checksum, "holds checksum 0x%04X, its bytes give 0x%04X", damaged.StoredCrc(),
                damaged.ComputedCrc());
  struct Case {
    fs::path file;
    int status;
    // An empty string selects the other wording: for missing.dat the whole message is "t16c:
    // cannot read '.../missing.dat'", with nothing after the name.
    std::string err;  // after "t16c: 'FILE' "
  };
  const Case cases[] = {
      // A file of a code file's size is one: not compiled as a source.
      {badCrc, 65, std::string(checksum)},
      {dir.path() / "missing.dat", 66, ""},
      {dir.path() / "folder", 66, "is not a regular file"},
      {dir.path() / "fifo", 66, "is not a regular file"},
      {"/dev/zero", 66, "is not a regular file"},
  };
  // One live panel serves all the cases. The port is therefore good, and a refusal can come from
  // the input file alone.
  PanelProcess panel({});
  ASSERT_FALSE(panel.path.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    const auto run = RunTool(T16C_PATH, {"write", "--port", panel.path, c.file.string()}, "", kAtOnce);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err.empty() ? "t16c: cannot read '" + c.file.string() + "'\n"
                                     : "t16c: '" + c.file.string() + "' " + c.err + "\n");
  }
  // Stop ends the panel before it drains the log, so a frame logged during any of the cases would
  // show up here.
  EXPECT_EQ(panel.Stop(), std::vector<std::string>{}) << "no frame was sent";
}

TEST(CliLinkInputs, ReadChecksItsTargetBeforeThePanelIsFound) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  fs::create_directory(dir.path() / "folder");
  // A regular file used as a parent folder: "file/out.dat" then fails with "Not a directory", a
  // different system error from the missing folder's.
  dir.Write("file", "a file, not a folder");
  struct Case {
    fs::path target;
    std::string reason;
  };
  const Case cases[] = {
      {dir.path() / "missing" / "out.dat", "No such file or directory"},
      {dir.path() / "file" / "out.dat", "Not a directory"},
      {dir.path() / "folder", "not a regular file"},
      {dir.path() / "fifo", "not a regular file"},
  };
  PanelProcess panel({});
  ASSERT_FALSE(panel.path.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target.string());
    const auto run = RunTool(T16C_PATH, {"read", "--port", panel.path, "-o", c.target.string()}, "", kAtOnce);
    EXPECT_EQ(run.status, 73);
    EXPECT_EQ(run.err, "t16c: cannot write '" + c.target.string() + "': " + c.reason + "\n");
  }
  EXPECT_EQ(panel.Stop(), std::vector<std::string>{}) << "no frame was sent";
  // The target must still be a FIFO, which shows that the refused read did not replace it with a
  // regular file.
  EXPECT_EQ(fs::status(dir.path() / "fifo").type(), fs::file_type::fifo);
}

// 5 stays "saved, and the image's own CRC is bad"; a transfer whose frames
// fail their CRC saves nothing and ends with 6.
TEST(CliLinkInputs, ATransferCrcErrorSavesNothing) {
  TempDir dir;
  const auto image = dir.Write("panel.dat", AsString(RandomImage(32)));
  // The old contents act as a witness: they survive if the failed transfer neither truncates nor
  // replaces the target.
  const auto out = dir.Write("out.dat", "the user's old file");
  PanelProcess panel({"--image", image.string(), "--corrupt-crc", "1000"});
  ASSERT_FALSE(panel.path.empty());
  const auto run = RunTool(T16C_PATH, {"read", "--port", panel.path, "-o", out.string()});
  panel.Stop();
  EXPECT_EQ(run.status, 6) << run.err;
  EXPECT_EQ(ReadFile(out), "the user's old file");
}

TEST(CliLinkInputs, PanelRefusesAnImageThatIsNoFileAtOnce) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  // Neither path has a size that could match an image: the FIFO would block a reader and /dev/zero
  // has no end. The expected size of 57344 bytes is 112 blocks of 512.
  for (const fs::path& image : {dir.path() / "fifo", fs::path("/dev/zero")}) {
    SCOPED_TRACE(image.string());
    const auto run = RunTool(T16_PANEL_PATH, {"--image", image.string()}, "", kAtOnce);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "t16-panel: " + image.string() + ": not a configuration image of 57344 bytes\n");
  }
}

}  // namespace
}  // namespace t16
