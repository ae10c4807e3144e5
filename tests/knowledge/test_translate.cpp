// Translation between the vocabularies: only keywords and constants change,
// and the translated program compiles to the same image.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "compiler/frontend/compiler_state.h"
#include "compiler/parser/driver.h"
#include "image/cp1251.h"
#include "knowledge/analysis.h"
#include "knowledge/translate.h"
#include "platform/file_read.h"
#include "platform/utf8_path.h"

namespace t16::knowledge {
namespace {

namespace fs = std::filesystem;

struct TranslateCase {
  const char* source;  // UTF-8
  Language to;
  const char* expected;
};

TEST(TranslateTest, OnlyKeywordsAndConstantsChange) {
  const TranslateCase cases[] = {
      {"if (zone == SHL_NORMA) alarm = FLAG_ON;", Language::kRussian, "ЕСЛИ (zone == ШС_НОРМА) alarm = ФЛАГ_1;"},
      {"ЕСЛИ (зона != ШС_НОРМА) тревога = ФЛАГ_0;", Language::kEnglish, "if (зона != SHL_NORMA) тревога = FLAG_OFF;"},
      // Comments, strings, numbers, names that hold a keyword, and line ends stay.
      {"FLAG a; // FLAG in a comment\r\n/* if\r\n else */ TIMER t;\r\n", Language::kRussian,
       "ФЛАГ a; // FLAG in a comment\r\n/* if\r\n else */ ТАЙМЕР t;\r\n"},
      {"NAME = \"FLAG_ON if\";", Language::kRussian, "ИМЯ = \"FLAG_ON if\";"},
      {"x_FLAG_ON = FLAG_ON1; 1FLAG_ON", Language::kRussian, "x_FLAG_ON = FLAG_ON1; 1ФЛАГ_1"},
      {"a == b && !(c || d) AND NOT OR", Language::kRussian, "a == b && !(c || d) И НЕ ИЛИ"},
      {"SetDirectOutKM6State(3.1, OUT_SET_GENER)", Language::kRussian, "УстановитьВыходКМ6(3.1, МИГАТЬ)"},
      // Its English spelling reads as another group's constant: it stays.
      {"УстановитьВыходКМ6(3.1, ВКЛЮЧИТЬ_ВЫХОД)", Language::kEnglish, "SetDirectOutKM6State(3.1, ВКЛЮЧИТЬ_ВЫХОД)"},
      // The name of an include and of a define stay; a define's value is source.
      {"#include \"FLAG.t16\"\n#define FLAG_ON FLAG_OFF\n#define ON TIMER_OFF\nFLAG_ON ON", Language::kRussian,
       "#include \"FLAG.t16\"\n#define FLAG_ON ФЛАГ_0\n#define ON ТАЙМЕР_ВЫКЛ\nFLAG_ON ON"},
      // Already in the vocabulary asked for.
      {"ФЛАГ a; if", Language::kRussian, "ФЛАГ a; ЕСЛИ"},
      {"FLAG ЕСЛИ", Language::kEnglish, "FLAG if"},
  };
  for (const TranslateCase& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(Cp1251ToUtf8(Translate(Utf8ToCp1251(c.source), c.to)), c.expected);
  }
}

// The programs of examples/ and the files they include.
std::vector<fs::path> ExamplePrograms() {
  std::vector<fs::path> programs;
  for (const auto& entry : fs::directory_iterator(T16_EXAMPLES_DIR)) {
    if (entry.is_regular_file() && entry.path().extension() == ".t16") programs.push_back(entry.path());
    if (entry.is_directory() && fs::is_regular_file(entry.path() / "main.t16")) programs.push_back(entry.path() / "main.t16");
  }
  std::sort(programs.begin(), programs.end());
  return programs;
}

struct Compiled {
  int status = 0;
  std::unique_ptr<CompilerState> state = std::make_unique<CompilerState>();
};

Compiled CompileDocuments(const Documents& documents, const std::string& main) {
  Compiled compiled;
  compiled.status = CompileOver(documents, main, *compiled.state);
  return compiled;
}

TEST(TranslateTest, ExamplesCompileToTheSameImageInEitherVocabulary) {
  const std::vector<fs::path> programs = ExamplePrograms();
  ASSERT_GE(programs.size(), 4u);
  for (const fs::path& program : programs) {
    SCOPED_TRACE(program.string());
    const std::string main = PathToUtf8(program);
    const Documents onDisk;
    const Compiled original = CompileDocuments(onDisk, main);
    ASSERT_TRUE(ImageSealed(original.status));
    for (const Language to : {Language::kRussian, Language::kEnglish}) {
      Documents translated;
      for (const std::string& file : original.state->projectFiles) {
        translated.Set(file, Translate(ReadFileWhole(file, kMaxSourceFileBytes).bytes, to));
      }
      const Compiled again = CompileDocuments(translated, main);
      EXPECT_EQ(again.status, original.status);
      EXPECT_TRUE(again.state->image.bytes == original.state->image.bytes);
      // There and back: the text again, once in the vocabulary's first spellings.
      for (const std::string& file : original.state->projectFiles) {
        const std::string text = ReadFileWhole(file, kMaxSourceFileBytes).bytes;
        const Language other = to == Language::kRussian ? Language::kEnglish : Language::kRussian;
        const std::string once = Translate(text, to);
        EXPECT_EQ(Translate(Translate(once, other), to), once) << file;
      }
    }
  }
}

}  // namespace
}  // namespace t16::knowledge
