/*
 * Checks the compile driver, which takes a source path through preprocessing, parsing, sealing the
 * image with a checksum and handing it to the simulator, and returns a status code. Most tests
 * replace the stages with fakes that count their calls and let a test inject errors or flags, then
 * look at the status, the message lines and the image. The outcome depends on what the stages
 * leave in the shared CompilerState, above all the error and simulatable flags. The last test is
 * separate: it works on real files, to check how an output path is matched against the files of a
 * project.
 */
#include "driver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include <string>
#include <vector>

#include "command_writer.h"
#include "compiler_state.h"
#include "crc16.h"
#include "diagnostics.h"
#include "opcodes.h"
#include "temp_dir.h"
#include "utf8_path.h"

namespace t16 {
namespace {

// Need not exist on disk: the fake preprocessor ignores the path it is given and returns its
// prepared source.
const std::string kSource = "/home/user/объект/main.t16";

// Slot 0 is skipped, so element i of the result is slot i + 1 of the message list.
std::vector<std::string> Lines(const CompilerState& state) {
  std::vector<std::string> lines;
  for (std::size_t slot = 1; slot < state.messages.FirstUnusedSlot(); ++slot) lines.push_back(state.messages[slot]);
  return lines;
}

// Stages the test drives: a preprocessor that hands on `text` (or fails, or
// finds nothing to open) and a parser that runs `parse`.
struct FakeStages {
  // By default preprocessing has not failed, the file was opened, and the parser does nothing, so
  // a test sets just the part it is about.
  PreprocessedSource source{false, true, "text"};
  std::function<void(CompilerState&)> parse = [](CompilerState&) {};
  int parses = 0;
  int loads = 0;
  std::uint16_t loadedCrc = 0;

  // The callbacks capture this, so the FakeStages object must stay in place while they are in use.
  // They read its members when called: what a test changes before Compile takes effect, and the
  // counters can be read afterwards.
  CompileStages Get() {
    return CompileStages{
        [this](CompilerState&, const std::string&) { return source; },
        [this](CompilerState& state, const std::string& text) {
          EXPECT_EQ(text, source.text);
          ++parses;
          parse(state);
        },
        [this](const CompilerState& state) {
          ++loads;
          // Read at the moment of the call, so a load made before the image is sealed would show
          // up as a wrong checksum.
          loadedCrc = state.image.StoredCrc();
        },
    };
  }
};

// Leaves a mark in the image and moves the command position, which gives the reset of a following
// compilation something to undo.
void PutOneCommand(CompilerState& state) {
  BeginCommand(state, EndOfCommandSet);
  AdvanceCommand(state);
}

class Driver : public ::testing::Test {
 protected:
  CompilerState state;
  FakeStages stages;
};

TEST_F(Driver, GoodCompilation) {
  stages.parse = PutOneCommand;
  EXPECT_EQ(Compile(state, kSource, false, stages.Get()), 0);
  EXPECT_EQ(Lines(state), (std::vector<std::string>{
                              "Обрабатываемый файл /home/user/объект/main.t16...... ",
                              "Препроцессор...... ",
                              "Компилятор...... ",
                              "...Компиляция файла успешно завершена.",
                          }));
  // The checksum covers the bytes before offset 57342 and is stored right behind them, low byte
  // first: 0x1234 would be stored as 0x34, 0x12.
  const std::uint16_t crc = Crc16(state.image.bytes.data(), 57342);
  EXPECT_EQ(state.image.bytes[57342], crc & 0xFF);
  EXPECT_EQ(state.image.bytes[57343], crc >> 8);
  EXPECT_EQ(state.lastChecksum, crc);
  EXPECT_EQ(stages.loads, 1);
  EXPECT_EQ(stages.loadedCrc, crc) << "the simulator gets the sealed image";
  EXPECT_EQ(state.workingDirectory, "/home/user/объект/");
}

TEST_F(Driver, OneErrorAtLine7) {
  // An error reported by the parser does not stop the driver by an exception or a return value; it
  // is found through the state, which turns the status into 3. The three report lines stand
  // between the progress lines and the closing line.
  stages.parse = [](CompilerState& state) {
    state.currentLine = 7;
    ReportError(state, "синтаксическая ошибка");
  };
  EXPECT_EQ(Compile(state, kSource, false, stages.Get()), 3);
  EXPECT_EQ(Lines(state), (std::vector<std::string>{
                              "Обрабатываемый файл /home/user/объект/main.t16...... ",
                              "Препроцессор...... ",
                              "Компилятор...... ",
                              "/home/user/объект/main.t16",
                              "7(error): синтаксическая ошибка",
                              "     ",
                              "...Компиляция файла не выполнена.",
                          }));
  EXPECT_EQ(state.image.U16(57342), 0xFFFF) << "a failed image is not sealed";
  EXPECT_EQ(stages.loads, 0);
}

// Status 2 needs both a compilation for simulation and a cleared simulatable flag. It is no failed
// compilation: the image still gets a valid checksum, as the loop checks for each case.
TEST_F(Driver, StatusCodes) {
  struct Case {
    const char* what;
    bool forSimulation;
    bool clearSimulatable;  // what the parser of a command the simulator cannot run does
    bool warn;
    int status;
  };
  const Case cases[] = {
      {"plain", false, false, false, 0},
      {"for simulation, simulatable", true, false, false, 0},
      {"for simulation, not simulatable", true, true, true, 2},
      {"a warning alone does not fail", false, false, true, 0},
  };
  for (const Case& c : cases) {
    // Capturing c by reference is fine because Compile runs the parser before it returns, within
    // the same iteration.
    stages.parse = [&c](CompilerState& state) {
      EXPECT_EQ(state.forSimulation, c.forSimulation);
      if (c.warn) ReportWarning(state, "команда не симулируется");
      if (c.clearSimulatable) state.simulatableFlag = false;
    };
    EXPECT_EQ(Compile(state, kSource, c.forSimulation, stages.Get()), c.status) << c.what;
    EXPECT_TRUE(state.image.HasValidCrc()) << c.what;
    EXPECT_EQ(state.warningFlag, c.warn) << c.what;
  }
}

TEST_F(Driver, FailedPreprocessingSkipsTheParser) {
  stages.source.failed = true;
  stages.source.text.clear();
  EXPECT_EQ(Compile(state, kSource, false, stages.Get()), 3);
  EXPECT_EQ(stages.parses, 0);
  EXPECT_EQ(Lines(state).back(), "...Компиляция файла не выполнена.");
  // The fake reports nothing itself, so no report lines appear and the failure comes from the
  // failed flag alone.
  EXPECT_EQ(Lines(state).size(), 4u);
}

// Both flags are set, and the unopened file wins: status 5 instead of 3, and the list ends without
// a closing line.
TEST_F(Driver, NothingToOpenReturns5AtOnce) {
  stages.source.opened = false;
  stages.source.failed = true;
  EXPECT_EQ(Compile(state, kSource, false, stages.Get()), 5);
  EXPECT_EQ(stages.parses, 0);
  EXPECT_EQ(Lines(state), (std::vector<std::string>{
                              "Обрабатываемый файл /home/user/объект/main.t16...... ",
                              "Препроцессор...... ",
                          }));
}

// Each compilation starts from a full reset; the last good checksum survives
// a failed compilation.
TEST_F(Driver, EveryCompilationStartsAfresh) {
  // Three compilations share one state: a good one, a failing one for another path, and a good one
  // again. Each parser checks what the run before it could have left behind.
  stages.parse = PutOneCommand;
  ASSERT_EQ(Compile(state, kSource, false, stages.Get()), 0);
  const std::uint16_t goodCrc = state.lastChecksum;

  stages.parse = [](CompilerState& state) {
    EXPECT_EQ(state.currentCommandNumber, 1);
    EXPECT_EQ(state.image.U32(31116 + 8), 0xFFFFFFFFu) << "the image is initialised again";
    EXPECT_FALSE(state.errorFlag);
    EXPECT_EQ(state.currentLine, 1);
    EXPECT_EQ(state.currentFileName, "/tmp/other.t16");
    // Deliberately left unbalanced, so that the third compilation can show that the encoder is
    // reset as well, even after a failure.
    state.encoder.nestingDepth = 3;
    ReportError(state, "ошибка");
  };
  ASSERT_EQ(Compile(state, "/tmp/other.t16", false, stages.Get()), 3);
  EXPECT_EQ(state.lastChecksum, goodCrc);
  EXPECT_EQ(state.workingDirectory, "/tmp/");

  stages.parse = [](CompilerState& state) { EXPECT_EQ(state.encoder.nestingDepth, 0); };
  EXPECT_EQ(Compile(state, kSource, false, stages.Get()), 0);
  // Three progress lines and the success line; leftovers of the failed run would make it more.
  EXPECT_EQ(Lines(state).size(), 4u) << "the previous lines are gone";
}

// 350 errors: 1 050 lines after the three progress lines. Slots 1 to 998
// stay as written and slot 999 ends up with the failure line.
TEST_F(Driver, ThreeHundredFiftyErrorsFillTheList) {
  stages.parse = [](CompilerState& state) {
    for (int n = 1; n <= 350; ++n) {
      state.currentLine = static_cast<std::uint16_t>(n);
      ReportError(state, "ошибка");
    }
  };
  EXPECT_EQ(Compile(state, kSource, false, stages.Get()), 3);
  // Error 332 starts at slot 997, so its separator is the first line to land in 999. What follows
  // overwrites that slot, and the closing line comes last.
  EXPECT_EQ(state.messages.FirstUnusedSlot(), 1000u);
  EXPECT_EQ(state.messages[3], "Компилятор...... ");
  // Error n fills slots 3n + 1 .. 3n + 3.
  EXPECT_EQ(state.messages[4], kSource);
  EXPECT_EQ(state.messages[5], "1(error): ошибка");
  EXPECT_EQ(state.messages[995], "331(error): ошибка");
  EXPECT_EQ(state.messages[996], "     ");
  EXPECT_EQ(state.messages[997], kSource);
  EXPECT_EQ(state.messages[998], "332(error): ошибка");
  EXPECT_EQ(state.messages[999], "...Компиляция файла не выполнена.");
}

// A directory of 250 characters leaves no room for the compiler's file names.
TEST_F(Driver, TooLongWorkingDirectoryFails) {
  // 1 + 248 + 1 = 250 characters, so fewer than five are left for a file name under the limit of
  // 254.
  const std::string directory = "/" + std::string(248, 'd') + "/";
  EXPECT_EQ(Compile(state, directory + "main.t16", false, stages.Get()), 3);
  const std::vector<std::string> lines = Lines(state);
  // Stops the test before the indexing below could read past a shorter list.
  ASSERT_GE(lines.size(), 3u);
  // The report starts in slot 1, so the path is checked before the first progress line is
  // appended.
  EXPECT_EQ(lines[0], directory + "main.t16");
  EXPECT_EQ(lines[1], "1(error): Слишком большая длина пути к рабочей директории");
  EXPECT_EQ(lines.back(), "...Компиляция файла не выполнена.");
  EXPECT_EQ(stages.loads, 0);
}

}  // namespace
// The code file may replace no file of the project, however the path names
// it: the file itself, another spelling, a link to it.
TEST(ProjectFileNamedBy, FindsTheProjectFileAPathNames) {
  const std::filesystem::path dir = testing::MakeTempDir("t16-driver-");
  // With an empty path the files below would be created in the current directory.
  ASSERT_FALSE(dir.empty());
  const std::string main = PathToUtf8(dir / "main.t16");
  const std::string included = PathToUtf8(dir / PathFromUtf8("зоны.t16"));
  // Each stream is a temporary, closed at the end of its statement, so both files exist before the
  // lookup.
  for (const std::string& file : {main, included}) std::ofstream(PathFromUtf8(file)) << "x";
  // Windows lets only a privileged user make a link: there the link names
  // nothing, like any file outside the project.
  std::error_code noLink;
  // The overload with an error code does not throw; the expected result for the link is then
  // chosen by whether an error was set.
  std::filesystem::create_symlink(PathFromUtf8(included), dir / "link.t16", noLink);
  const std::vector<std::string> project{main, included};
  const struct {
    std::string output;
    std::optional<std::size_t> named;
  } cases[] = {
      {main, 0},
      {PathToUtf8(dir / "." / "main.t16"), 0},
      {PathToUtf8(dir / "link.t16"), noLink ? std::nullopt : std::optional<std::size_t>(1)},
      {PathToUtf8(dir / "code.dat"), std::nullopt},
      {PathToUtf8(dir), std::nullopt},
  };
  // EXPECT rather than ASSERT lets the loop finish after a mismatch, so the directory is still
  // removed below.
  for (const auto& c : cases) EXPECT_EQ(ProjectFileNamedBy(project, c.output), c.named) << c.output;
  std::filesystem::remove_all(dir);
}

}  // namespace t16
