#include "compiler/parser/driver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "compiler/frontend/compiler_state.h"
#include "image/crc16.h"
#include "compiler/frontend/diagnostics.h"
#include "image/cp1251.h"
#include "tests/support/temp_dir.h"
#include "platform/utf8_path.h"

namespace t16 {
namespace {

std::vector<std::string> Lines(const CompilerState& state) {
  std::vector<std::string> lines;
  for (std::size_t slot = 1; slot < state.messages.FirstUnusedSlot(); ++slot) lines.push_back(state.messages[slot]);
  return lines;
}

// A ray function around `body`, which starts on line 5: a global flag g and a
// loop parameter s, to which a flag's value cannot be given, so that each
// "s = FLAG_ON;" is an error the parse goes on after.
std::string Program(const std::string& body) {
  return "VERSION = 1.0;\nNAME = \"T\";\nFLAG g;\nfunction f({SHL, s, \"Loop\", \"A loop\"}) { NAME = \"Ray\";\n" + body +
         "\n}\n";
}

const std::string kBadAssignment = "s = FLAG_ON;";
const std::string kBadAssignmentError = "(error): не допустимая операция <s = FLAG_ON;>";

// Sources written as an installer's files, in a folder named as installers
// name them; the driver, preprocessor and parser are the real ones.
class Driver : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testing::MakeTempDir("t16-driver-");
    ASSERT_FALSE(dir.empty());
    std::filesystem::create_directory(dir / PathFromUtf8("объект"));
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Writes utf8Text as Windows-1251 to name (relative to the folder, UTF-8)
  // and returns the path the driver is given.
  std::string Write(const std::string& name, const std::string& utf8Text) {
    const std::string path = Folder() + name;
    std::ofstream(PathFromUtf8(path), std::ios::binary) << Utf8ToCp1251(utf8Text);
    return path;
  }
  std::string Folder() const { return PathToUtf8(dir) + "/объект/"; }

  CompilerState state;
  std::filesystem::path dir;
};

TEST_F(Driver, GoodCompilation) {
  const std::string source = Write("main.t16", Program("g = FLAG_ON;"));
  EXPECT_EQ(Compile(state, source, false), 0);
  EXPECT_EQ(Lines(state), (std::vector<std::string>{
                              "Обрабатываемый файл " + source + "...... ",
                              "Препроцессор...... ",
                              "Компилятор...... ",
                              "...Компиляция файла успешно завершена.",
                          }));
  const std::uint16_t crc = Crc16(state.image.bytes.data(), 57342);
  EXPECT_EQ(state.image.bytes[57342], crc & 0xFF);
  EXPECT_EQ(state.image.bytes[57343], crc >> 8);
  EXPECT_EQ(state.workingDirectory, Folder());
}

TEST_F(Driver, OneErrorAtLine7) {
  const std::string source = Write("main.t16", Program("g = FLAG_ON;\ng = FLAG_OFF;\n" + kBadAssignment));
  EXPECT_EQ(Compile(state, source, false), 3);
  EXPECT_EQ(Lines(state), (std::vector<std::string>{
                              "Обрабатываемый файл " + source + "...... ",
                              "Препроцессор...... ",
                              "Компилятор...... ",
                              source,
                              "7" + kBadAssignmentError,
                              "     ",
                              "...Компиляция файла не выполнена.",
                          }));
  EXPECT_EQ(state.image.U16(57342), 0xFFFF) << "a failed image is not sealed";
}

// A command the simulator cannot run warns only when compiling for it; the
// warning leaves the compilation good, only not simulatable.
TEST_F(Driver, StatusCodes) {
  struct Case {
    const char* what;
    std::string body;
    bool forSimulation;
    int status;
    bool warned;
  };
  const Case cases[] = {
      {"plain", "g = FLAG_ON;", false, 0, false},
      {"for simulation, simulatable", "g = FLAG_ON;", true, 0, false},
      {"for simulation, not simulatable", "SetDirectZrState(1, МИГАТЬ);", true, 2, true},
      {"not simulatable, for the panel", "SetDirectZrState(1, МИГАТЬ);", false, 0, false},
  };
  for (const Case& c : cases) {
    const std::string source = Write("main.t16", Program(c.body));
    EXPECT_EQ(Compile(state, source, c.forSimulation), c.status) << c.what;
    EXPECT_EQ(state.forSimulation, c.forSimulation) << c.what;
    EXPECT_TRUE(state.image.HasValidCrc()) << c.what;
    EXPECT_EQ(state.messages.diagnostics().size(), c.warned ? 1u : 0u) << c.what;
    const std::vector<std::string> lines = Lines(state);
    EXPECT_EQ(lines.back(), "...Компиляция файла успешно завершена.") << c.what;
    if (c.warned) {
      EXPECT_EQ(lines[4], "5(warning): симуляция команды SetDirectZrState не возможна") << c.what;
    }
  }
}

// The parser would report the bad line after the include; a failed include
// ends the compilation with the preprocessor's one report.
TEST_F(Driver, FailedPreprocessingSkipsTheParser) {
  const std::string source = Write("main.t16", Program("#include \"missing.t16\"\n" + kBadAssignment));
  EXPECT_EQ(Compile(state, source, false), 3);
  EXPECT_EQ(Lines(state), (std::vector<std::string>{
                              "Обрабатываемый файл " + source + "...... ",
                              "Препроцессор...... ",
                              source,
                              "5(error): не найден файл \"" + Folder() + "missing.t16\"",
                              "     ",
                              "Компилятор...... ",
                              "...Компиляция файла не выполнена.",
                          }));
}

TEST_F(Driver, NothingToOpenReturns5AtOnce) {
  const std::string source = Folder() + "absent.t16";
  EXPECT_EQ(Compile(state, source, false), 5);
  EXPECT_EQ(Lines(state), (std::vector<std::string>{
                              "Обрабатываемый файл " + source + "...... ",
                              "Препроцессор...... ",
                              source,
                              "0(error): Preprocessor: ошибка открытия файла \"" + source + "\"",
                              "     ",
                          }));
  EXPECT_EQ(state.image.U16(57342), 0xFFFF);
}

// Each compilation starts from a full reset: after one that failed with its
// IF levels open, the same good program makes the same image again.
TEST_F(Driver, EveryCompilationStartsAfresh) {
  const std::string good = Write("main.t16", Program("IF (g == FLAG_ON) { g = FLAG_OFF; }"));
  ASSERT_EQ(Compile(state, good, false), 0);
  const auto goodImage = state.image.bytes;

  std::filesystem::create_directory(dir / "other");
  const std::string other = PathToUtf8(dir) + "/other/main.t16";
  std::ofstream(PathFromUtf8(other), std::ios::binary)
      << Program("IF (g == FLAG_ON) { IF (g == FLAG_ON) { IF (g == FLAG_ON) { " + kBadAssignment);
  ASSERT_EQ(Compile(state, other, false), 3);
  EXPECT_EQ(state.workingDirectory, PathToUtf8(dir) + "/other/");

  EXPECT_EQ(Compile(state, good, false), 0);
  EXPECT_EQ(Lines(state).size(), 4u) << "the previous lines are gone";
  EXPECT_EQ(state.currentFileName, good);
  EXPECT_TRUE(state.image.bytes == goodImage) << "the image and the encoder start again";
}

// 350 errors: 1 050 lines after the three progress lines. Slots 1 to 998
// stay as written and slot 999 ends up with the failure line.
TEST_F(Driver, ThreeHundredFiftyErrorsFillTheList) {
  std::string body;
  for (int n = 1; n <= 350; ++n) body += kBadAssignment + "\n";
  const std::string source = Write("main.t16", Program(body));
  EXPECT_EQ(Compile(state, source, false), 3);
  EXPECT_EQ(state.messages.FirstUnusedSlot(), 1000u);
  EXPECT_EQ(state.messages[3], "Компилятор...... ");
  // Error n, on line n + 4, fills slots 3n + 1 .. 3n + 3.
  EXPECT_EQ(state.messages[4], source);
  EXPECT_EQ(state.messages[5], "5" + kBadAssignmentError);
  EXPECT_EQ(state.messages[995], "335" + kBadAssignmentError);
  EXPECT_EQ(state.messages[996], "     ");
  EXPECT_EQ(state.messages[997], source);
  EXPECT_EQ(state.messages[998], "336" + kBadAssignmentError);
  EXPECT_EQ(state.messages[999], "...Компиляция файла не выполнена.");
}

// A directory of 250 characters leaves no room for the compiler's file names,
// even when the program in it is good.
TEST_F(Driver, TooLongWorkingDirectoryFails) {
  const std::string base = PathToUtf8(dir) + "/";
  ASSERT_LT(base.size(), 249u);
  const std::string directory = base + std::string(249 - base.size(), 'd') + "/";
  ASSERT_EQ(directory.size(), 250u);
  ASSERT_TRUE(std::filesystem::create_directory(PathFromUtf8(directory)));
  const std::string source = directory + "main.t16";
  std::ofstream(PathFromUtf8(source), std::ios::binary) << Program("g = FLAG_ON;");
  EXPECT_EQ(Compile(state, source, false), 3);
  const std::vector<std::string> lines = Lines(state);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], source);
  EXPECT_EQ(lines[1], "1(error): Слишком большая длина пути к рабочей директории");
  EXPECT_EQ(lines.back(), "...Компиляция файла не выполнена.");
  EXPECT_EQ(state.image.U16(57342), 0xFFFF);
}

}  // namespace
// The code file may replace no file of the project, however the path names
// it: the file itself, another spelling, a link to it.
TEST(ProjectFileNamedBy, FindsTheProjectFileAPathNames) {
  const std::filesystem::path dir = testing::MakeTempDir("t16-driver-");
  ASSERT_FALSE(dir.empty());
  const std::string main = PathToUtf8(dir / "main.t16");
  const std::string included = PathToUtf8(dir / PathFromUtf8("зоны.t16"));
  for (const std::string& file : {main, included}) std::ofstream(PathFromUtf8(file)) << "x";
  // Windows lets only a privileged user make a link: there the link names
  // nothing, like any file outside the project.
  std::error_code noLink;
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
  for (const auto& c : cases) EXPECT_EQ(ProjectFileNamedBy(project, c.output), c.named) << c.output;
  std::filesystem::remove_all(dir);
}

}  // namespace t16
