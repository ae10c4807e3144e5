// Output that never arrived is a failure: every command run with its
// standard output on a full disk or on a pipe nobody reads says so on
// standard error and exits 74, never 0.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/run_tool.h"

namespace t16::testing {
namespace {

namespace fs = std::filesystem;

struct LostOutputCase {
  std::string name;
  std::vector<std::string> args;  // SOURCE, CODE and SCENARIO stand for the example, its code file and a scenario
};

void PrintTo(const LostOutputCase& c, std::ostream* os) { *os << c.name; }

// Standard output a command cannot write to.
enum class Sink { kFullDisk, kClosedPipe };

struct Sinkhole {
  std::FILE* file = nullptr;
  std::string reason;
};

Sinkhole OpenSink(Sink sink) {
  if (sink == Sink::kFullDisk) return {std::fopen("/dev/full", "w"), "No space left on device"};
  int ends[2];
  if (::pipe(ends) != 0) return {};
  ::close(ends[0]);  // the reader is gone before the first byte
  return {::fdopen(ends[1], "w"), "Broken pipe"};
}

class LostOutput : public ::testing::TestWithParam<LostOutputCase> {
 protected:
  void SetUp() override {
    fs::copy_file(T16_EXAMPLES_DIR "/guarded_zone.t16", source);
    ASSERT_EQ(RunTool(T16C_PATH, {"compile", "-o", code.string(), source.string()}).status, 0);
    dir.Write("zone.t16test", "register 3=GuardedZone\nexpect 1:3:armed=FLAG_OFF\n");
  }
  std::vector<std::string> Args() const {
    std::vector<std::string> args = GetParam().args;
    for (std::string& arg : args) {
      if (arg == "SOURCE") arg = source.string();
      if (arg == "CODE") arg = code.string();
      if (arg == "SCENARIO") arg = (dir.path() / "zone.t16test").string();
    }
    return args;
  }

  TempDir dir;
  fs::path source = dir.path() / "guarded_zone.t16";
  fs::path code = dir.path() / "code.dat";
};

TEST_P(LostOutput, IsOneLineOnStandardErrorAndExit74) {
  const ToolResult normal = RunTool(T16C_PATH, Args());
  ASSERT_EQ(normal.status, 0) << normal.err;
  ASSERT_NE(normal.out, "") << "the case must print something";
  for (const Sink sink : {Sink::kFullDisk, Sink::kClosedPipe}) {
    Sinkhole out = OpenSink(sink);
    std::FILE* err = std::tmpfile();
    ASSERT_TRUE(out.file && err);
    std::fflush(nullptr);
    const int status = RunChild(T16C_PATH, Args(), "", out.file, err, {});
    SCOPED_TRACE(out.reason);
    EXPECT_EQ(status, 74);
    EXPECT_EQ(ReadAll(err), "t16c: standard output was not written: " + out.reason + "\n");
    std::fclose(out.file);
    std::fclose(err);
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryCommand, LostOutput,
    ::testing::Values(LostOutputCase{"compile", {"compile", "SOURCE"}},
                      LostOutputCase{"compile_to_a_file", {"compile", "-o", "CODE", "SOURCE"}},
                      LostOutputCase{"dump", {"dump", "CODE"}},
                      LostOutputCase{"simulate", {"simulate", "SOURCE", "--register", "3=GuardedZone", "--cycles", "3",
                                                  "--set", "2:3:zone=SHL_NORMA", "--set", "3:3:arm_key=KEY_PRESSED"}},
                      LostOutputCase{"test", {"test", "SOURCE", "SCENARIO"}},
                      LostOutputCase{"version", {"--version"}}, LostOutputCase{"help", {"--help"}},
                      LostOutputCase{"command_help", {"dump", "--help"}}),
    [](const ::testing::TestParamInfo<LostOutputCase>& info) { return info.param.name; });

}  // namespace
}  // namespace t16::testing
