// Whole programs from the examples directory, through the real preprocessor:
// each compiles without a message, for the panel and for the simulator.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "compiler/frontend/compiler_state.h"
#include "compiler/parser/driver.h"

namespace t16 {
namespace {

namespace fs = std::filesystem;

// The programs: every .t16 at the top of the directory, and the main.t16 of
// each subdirectory (its other files are included by it).
std::vector<fs::path> ExamplePrograms() {
  std::vector<fs::path> programs;
  const fs::path root = T16_EXAMPLES_DIR;
  if (!fs::is_directory(root)) return programs;
  for (const auto& entry : fs::directory_iterator(root)) {
    if (entry.is_regular_file() && entry.path().extension() == ".t16") programs.push_back(entry.path());
    if (entry.is_directory() && fs::is_regular_file(entry.path() / "main.t16"))
      programs.push_back(entry.path() / "main.t16");
  }
  std::sort(programs.begin(), programs.end());
  return programs;
}

// The lines of the message list after the progress lines, which a good
// compilation leaves empty.
std::vector<std::string> Diagnostics(const CompilerState& state) {
  std::vector<std::string> lines;
  for (std::size_t slot = 1; slot < MessageList::kSlots && state.messages[slot] != MessageList::kUnused; ++slot) {
    const std::string& line = state.messages[slot];
    if (line.find("(error): ") != std::string::npos || line.find("(warning): ") != std::string::npos)
      lines.push_back(line);
  }
  return lines;
}

TEST(ExampleProgramsTest, EveryExampleCompiles) {
  const std::vector<fs::path> programs = ExamplePrograms();
  if (programs.empty()) GTEST_SKIP() << "no example programs in " << T16_EXAMPLES_DIR;
  for (const fs::path& program : programs) {
    SCOPED_TRACE(program.string());
    auto state = std::make_unique<CompilerState>();
    EXPECT_EQ(Compile(*state, program.string(), false), kCompiledOk);
    EXPECT_EQ(Diagnostics(*state), std::vector<std::string>{});
    EXPECT_TRUE(state->image.HasValidCrc());
  }
}

// Compiling leaves nothing behind in the examples' folders.
TEST(ExampleProgramsTest, CompilingCreatesNoFiles) {
  const std::vector<fs::path> programs = ExamplePrograms();
  if (programs.empty()) GTEST_SKIP() << "no example programs in " << T16_EXAMPLES_DIR;
  auto listing = [](const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  for (const fs::path& program : programs) {
    const auto before = listing(program.parent_path());
    auto state = std::make_unique<CompilerState>();
    Compile(*state, program.string(), true);
    EXPECT_EQ(listing(program.parent_path()), before) << program;
  }
}

}  // namespace
}  // namespace t16
