// The analysis of the open documents: the compiler's own diagnostics with
// the token they are about, the declarations with their places, and the
// documents' text standing in for the files on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "compiler/frontend/compiler_state.h"
#include "compiler/frontend/diagnostics.h"
#include "compiler/parser/driver.h"
#include "compiler/frontend/symbol_table.h"
#include "platform/utf8_path.h"
#include "tests/knowledge/program_fixture.h"
#include "tests/support/temp_dir.h"

namespace t16::knowledge {
namespace {

using namespace test;

// Runs Analyze over documents held in memory and checks the status, the diagnostics with their
// spans and the declarations with kind, scope and place. Lines count from 1 and columns from 0,
// and a span's file is an index into analysis.files. The first three tests rest on kProgram, so
// their positions hold only while the fixture keeps its layout. The last one also writes real
// files, to show that a document set for a path wins over the disk until it is removed.
TEST(AnalysisTest, TheProgramCompilesWithoutADiagnostic) {
  const Analysis analysis = Analyze(DocumentsWith(kProgram), kMain);
  EXPECT_TRUE(ImageSealed(analysis.status)) << (analysis.diagnostics.empty() ? "" : analysis.diagnostics[0].text);
  for (const Diagnostic& d : analysis.diagnostics) EXPECT_EQ(d.kind, DiagnosticKind::kWarning) << d.text;
}

struct DiagnosticCase {
  const char* what;
  const char* from;  // replaced in kProgram
  const char* to;
  int line;
  int column;  // -1: the whole line
  int length;
  const char* text;
};

class DiagnosticSpanTest : public ::testing::TestWithParam<DiagnosticCase> {};

TEST_P(DiagnosticSpanTest, MarksTheTokenTheCompilerNames) {
  const DiagnosticCase& c = GetParam();
  // Replaced changes only the first match and returns the text untouched when there is none. A row
  // whose text no longer occurs in kProgram therefore compiles without an error and fails at the
  // checks below.
  const Analysis analysis = Analyze(DocumentsWith(Replaced(kProgram, c.from, c.to)), kMain);
  ASSERT_FALSE(analysis.diagnostics.empty());
  const Diagnostic* error = nullptr;
  for (const Diagnostic& d : analysis.diagnostics) {
    // Keeps the first error and passes over warnings, which may come before it. The pointer is
    // into analysis.diagnostics, so it lives as long as analysis does.
    if (d.kind == DiagnosticKind::kError && !error) error = &d;
  }
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->text, c.text);
  EXPECT_EQ(analysis.files[error->at.file], kMain);
  EXPECT_EQ(error->at.line, c.line);
  EXPECT_EQ(error->at.column, c.column);
  EXPECT_EQ(error->at.length, c.length);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DiagnosticSpanTest,
    ::testing::Values(
        DiagnosticCase{"a state of another kind", "zone == SHL_NORMA", "zone == KEY_PRESSED", 13, 16, 11,
                       "не совместимые типы операндов zone и KEY_PRESSED  в логическом выражении"},
        DiagnosticCase{"a name never declared", "alarm = FLAG_ON", "alrm = FLAG_ON", 13, 27, 4,
                       "элемент 'alrm' не уместен"},
        DiagnosticCase{"a character of no token", "lamp = OUTSTATE_ON", "lamp = @", 15, 33, 1,
                       "непонятный символ '@'"},
        DiagnosticCase{"a name declared twice", "TIMER t;", "TIMER alarm;", 12, 10, 5,
                       "элемент 'alarm' переопределен"},
        DiagnosticCase{"after a comment on the line", "    if (alarm", "/* c */ if (alrm", 15, 12, 4,
                       "элемент 'alrm' не уместен"},
        DiagnosticCase{"a comment never closed", "// g_flag in a comment", "/* open", 14, -1, 0,
                       "не закрыт комментарий"}),
    [](const ::testing::TestParamInfo<DiagnosticCase>& info) {
      std::string name = info.param.what;
      // gtest takes only letters, digits and underscores in a test name, so "a name declared
      // twice" becomes a_name_declared_twice. The cast is needed because isalnum is undefined for
      // negative char values.
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST(AnalysisTest, DeclarationsHaveTheirKindScopeAndPlace) {
  const Analysis analysis = Analyze(DocumentsWith(kProgram), kMain);
  struct Expected {
    const char* name;
    std::int32_t type;
    bool isParameter;
    bool global;
    int line;
    int column;
  };
  const Expected expected[] = {
      {"msg_a", kMessage, false, true, 3, 8},  {"ev_a", kEvent, false, true, 4, 6},
      {"g_flag", kFlag, false, true, 5, 5},    {"g_other", kFlag, false, true, 5, 13},
      {"Zone", kFunctionName, false, false, 6, 9}, {"zone", kLoop, true, false, 6, 21},
      {"key", kKey, true, false, 7, 21},       {"lamp", kOutput, true, false, 8, 21},
      {"alarm", kFlag, false, false, 11, 9},   {"t", kTimer, false, false, 12, 10},
  };
  // Stops the test on a different count, since the loop indexes both lists together. The order of
  // declarations is checked too.
  ASSERT_EQ(analysis.declarations.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const Declaration& d = analysis.declarations[i];
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(d.name, expected[i].name);
    EXPECT_EQ(d.type, expected[i].type);
    EXPECT_EQ(d.isParameter, expected[i].isParameter);
    // Number 0 means global scope. Zone itself has a nonzero number, like its parameters and
    // locals.
    EXPECT_EQ(d.functionNumber == 0, expected[i].global);
    EXPECT_EQ(d.at, (Span{0, expected[i].line, expected[i].column, static_cast<int>(d.name.size())}));
  }
}

// The includer and the included file exist on disk; the editor's unsaved
// text of each is what gets compiled.
TEST(AnalysisTest, UnsavedTextStandsInForTheFilesOnDisk) {
  const std::filesystem::path folder = t16::testing::MakeTempDir("t16-knowledge-");
  const std::string main = PathToUtf8(folder / "main.t16");
  const std::string included = PathToUtf8(folder / "zones.t16");
  // The temporary stream closes at the end of the statement, so the text is on disk before Analyze
  // runs.
  std::ofstream(folder / "main.t16") << "VERSION = 1.0;\nNAME = \"x\";\n#include \"zones.t16\"\n";
  std::ofstream(folder / "zones.t16") << "FLAG on_disk;\n";
  // Cutting at "function" drops the globals of kProgram, so g_flag has to come from the included
  // file.
  const std::string body = Utf8ToCp1251(std::string(kProgram.substr(kProgram.find("function"))));

  Documents documents;
  documents.Set(main, "VERSION = 1.0;\nNAME = \"x\";\n#include \"zones.t16\"\n" + body);
  documents.Set(included, "FLAG g_flag, g_other;\nMESSAGE msg_a (\"a\", \"b\", 1, TERM_SOUND_OFF, MSG_TYPE_INFO);\n"
                          "FLAG unsaved = ;\n");  // the "=" is column 13
  const Analysis analysis = Analyze(documents, main);
  ASSERT_EQ(analysis.files.size() >= 2, true);
  ASSERT_FALSE(analysis.diagnostics.empty());
  const Diagnostic& first = analysis.diagnostics[0];
  EXPECT_EQ(first.text, "элемент '=' не уместен");
  EXPECT_EQ(analysis.files[first.at.file], included);
  EXPECT_EQ(first.at, (Span{first.at.file, 3, 13, 1}));

  documents.Remove(included);  // closed: the file on disk counts again
  const Analysis fromDisk = Analyze(documents, main);
  // The main document is still the unsaved one, but zones.t16 now declares only on_disk, so the
  // first use of g_flag fails. An empty list gives "" here, which fails the comparison without
  // indexing past the end.
  EXPECT_EQ(fromDisk.diagnostics.empty() ? "" : fromDisk.diagnostics[0].text, "элемент 'g_flag' не уместен");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace t16::knowledge
