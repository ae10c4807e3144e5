// "--" ends t16c's options wherever it stands: the names after it are files,
// however they begin, in every subcommand.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/run_tool.h"

namespace t16 {
namespace {

using testing::ReadFile;
using testing::RunTool;
using testing::TempDir;

// Runs a table of t16c command lines, each in a fresh folder whose files have names beginning with
// a dash, and checks the exit status and the start of standard error. The parameterised test
// writes the files first, then runs the row's arguments with that folder as the working directory,
// so the rows can use bare names. A refused row shows by its message how its arguments were read.
struct Case {
  // Also becomes the end of the test's name, so it must be unique and hold only letters, digits
  // and underscores.
  const char* name;
  std::vector<std::string> args;  // run in a folder holding -g.t16, -code.dat and -s.t16test
  // After "--" even -o is a name: compile_first thus gives three sources and ends with 64.
  int status;
  // Empty means standard error is not checked, since an empty prefix fits any text.
  std::string errStart;  // what standard error begins with
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class EndOfOptions : public ::testing::TestWithParam<Case> {};

TEST_P(EndOfOptions, TakesWhatFollowsAsFiles) {
  const Case& c = GetParam();
  TempDir dir;
  const std::string source = ReadFile(std::filesystem::path(T16_EXAMPLES_DIR) / "guarded_zone.t16");
  ASSERT_FALSE(source.empty());
  dir.Write("-g.t16", source);
  // The leading ./ keeps the setup independent of what is tested: these names no longer begin with
  // a dash and need no "--".
  ASSERT_EQ(RunTool(T16C_PATH, {"compile", "-o", "./-code.dat", "./-g.t16"}, dir.path().string()).status, 0);
  dir.Write("-s.t16test", "cycles 2\n");
  const auto run = RunTool(T16C_PATH, c.args, dir.path().string());
  EXPECT_EQ(run.status, c.status) << run.err;
  EXPECT_EQ(run.err.substr(0, c.errStart.size()), c.errStart);
  // -code.dat came from the same source, so equal bytes show that -g.t16 was what got compiled.
  if (c.args[0] == "compile" && c.status == 0) {
    EXPECT_EQ(ReadFile(dir.path() / "out.dat"), ReadFile(dir.path() / "-code.dat"));
  }
}

// Behind an option's value, behind a flag, first, and in the subcommands
// that take no file or have one already.
INSTANTIATE_TEST_SUITE_P(
    Subcommands, EndOfOptions,
    ::testing::Values(
        Case{"compile_after_a_value", {"compile", "-o", "out.dat", "--", "-g.t16"}, 0, ""},
        Case{"compile_after_a_flag", {"compile", "-o", "out.dat", "--simulate", "--", "-g.t16"}, 0, ""},
        Case{"compile_first", {"compile", "--", "-g.t16", "-o", "out.dat"}, 64, "t16c: more than one SOURCE\n"},
        Case{"compile_value_missing", {"compile", "-o", "--", "-g.t16"}, 64, "t16c: -o needs a file name\n"},
        Case{"dump", {"dump", "--", "-code.dat"}, 0, ""},
        Case{"dump_a_second_file", {"dump", "./-code.dat", "--", "-g.t16"}, 64, "t16c: unexpected argument '-g.t16'\n"},
        Case{"simulate", {"simulate", "--cycles", "2", "--", "-g.t16"}, 0, ""},
        Case{"test", {"test", "--junit", "report.xml", "--", "-g.t16", "-s.t16test"}, 0, ""},
        Case{"write", {"write", "--port", "no-such-port", "--", "-code.dat"}, 1,
             "Открытие порта\nНе могу открыть порт\nТакого порта нет\n"},
        Case{"write_after_a_flag", {"write", "--port", "no-such-port", "--verify", "--", "-code.dat"}, 1,
             "Открытие порта\nНе могу открыть порт\nТакого порта нет\n"},
        Case{"read_takes_no_file", {"read", "--port", "no-such-port", "-o", "out.dat", "--", "-code.dat"}, 64,
             "t16c: unexpected argument '-code.dat'\n"},
        Case{"ports_take_no_file", {"ports", "--", "-code.dat"}, 64, "t16c: unexpected argument '-code.dat'\n"},
        Case{"translate", {"translate", "--to", "ru", "-o", "out.t16", "--", "-g.t16"}, 0, ""},
        Case{"lsp_takes_no_file", {"lsp", "--", "-g.t16"}, 64, "t16c: unexpected argument '-g.t16'\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace t16
