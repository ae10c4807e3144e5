/*
 * Checks how diagnostics reach the compiler state: as text lines in a message list of bounded
 * size, as structured records beside them, and as the error flag. The fixture resets one
 * CompilerState per test, and each report then takes the file name from that state and appends a
 * file line, a message line and a separator. Much of the arithmetic follows from those three lines
 * per report and from slot 999, where later appends keep landing once the list is full. The work
 * path and text formatting helpers are checked here too; the former reports through the same list.
 */
#include "compiler/frontend/diagnostics.h"

#include <gtest/gtest.h>

#include <string>

#include "compiler/frontend/compiler_state.h"
#include "image/format_text.h"
#include "compiler/frontend/work_path.h"

namespace t16 {
namespace {

class Diagnostics : public ::testing::Test {
 protected:
  void SetUp() override { ResetCompilerState(state, "/home/user/проект/main.t16"); }
  CompilerState state;
};

// Slot 0 holds an empty string rather than the "FFFF" marker of an unused slot, so the first line
// goes to slot 1.
TEST_F(Diagnostics, MessageListStartsEmpty) {
  EXPECT_EQ(state.messages[0], "");
  EXPECT_EQ(state.messages[1], "FFFF");
  EXPECT_EQ(state.messages[999], "FFFF");
  EXPECT_EQ(state.messages.counter(), 0);
  EXPECT_EQ(state.messages.FirstUnusedSlot(), 1u);
}

TEST_F(Diagnostics, ReportAddsFileLineMessageAndSeparator) {
  using enum DiagnosticKind;
  struct Case {
    DiagnosticKind kind;
    std::uint16_t line;
    std::vector<std::string> lines;  // slots 1..
    bool error;
  };
  const Case cases[] = {
      {kError, 12, {"/home/user/проект/main.t16", "12(error): text", "     "}, true},
      {kWarning, 3, {"/home/user/проект/main.t16", "3(warning): text", "     "}, false},
      {kWarning, 0, {"/home/user/проект/main.t16", "0(warning): text", "     "}, false},
      {kError, 65535, {"/home/user/проект/main.t16", "65535(error): text", "     "}, true},
  };
  for (const Case& c : cases) {
    // The reset within the loop matters: without it the lines of the previous case would still
    // fill slot 1 onwards, and the error flag set by the first case would make the warning cases
    // fail.
    ResetCompilerState(state, "/home/user/проект/main.t16");
    ReportDiagnostic(state, c.kind, c.line, "text");
    SCOPED_TRACE(testing::Message() << "kind " << int(c.kind));
    // Three lines in slots 1 to 3 make 4 the first unused slot. The assertion also guards the
    // comparison of the single slots below.
    ASSERT_EQ(state.messages.FirstUnusedSlot(), c.lines.size() + 1);
    for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(state.messages[i + 1], c.lines[i]);
    EXPECT_EQ(state.errorFlag, c.error);
  }
}

// ReportError takes both the file and the line from the state, while ReportDiagnostic is given its
// line and takes just the file from there.
TEST_F(Diagnostics, FileLineIsTheCurrentFileAtTheReport) {
  state.currentFileName = "/home/user/проект/inc.t16";
  state.currentLine = 7;
  ReportError(state, "непонятный символ '%'");  // a '%' in the text is no format
  EXPECT_EQ(state.messages[1], "/home/user/проект/inc.t16");
  EXPECT_EQ(state.messages[2], "7(error): непонятный символ '%'");
}

// The counter saturates: calls 1 to 998 return their own number, and from then on the same slot
// 999 is handed out again instead of an index past the list.
TEST_F(Diagnostics, NextMessageSlotStopsAt999) {
  for (int n = 1; n <= 998; ++n) ASSERT_EQ(state.messages.NextMessageSlot(), n);
  EXPECT_EQ(state.messages.NextMessageSlot(), 999);
  EXPECT_EQ(state.messages.NextMessageSlot(), 999);
  EXPECT_EQ(state.messages.counter(), 999);
}

// 350 errors and the progress lines: the first 998 lines stay as written, and
// slot 999 holds the last line appended.
TEST_F(Diagnostics, FullListOverwritesSlot999) {
  state.messages.AppendMessage("Обрабатываемый файл /home/user/проект/main.t16...... ");
  for (int n = 1; n <= 350; ++n) {
    state.currentLine = static_cast<std::uint16_t>(n);
    ReportError(state, "ошибка " + std::to_string(n));
  }
  state.messages.AppendMessage("...Компиляция файла не выполнена.");
  // Slot 1 is the progress line; error n fills slots 3n - 1 .. 3n + 1.
  EXPECT_EQ(state.messages[1], "Обрабатываемый файл /home/user/проект/main.t16...... ");
  EXPECT_EQ(state.messages[2], "/home/user/проект/main.t16");
  EXPECT_EQ(state.messages[3], "1(error): ошибка 1");
  EXPECT_EQ(state.messages[4], "     ");
  // Error 332 fills slots 995 to 997. Error 333 puts its file line in 998, and its message line in
  // 999 is overwritten at once by its own separator.
  EXPECT_EQ(state.messages[996], "332(error): ошибка 332");
  EXPECT_EQ(state.messages[997], "     ");
  EXPECT_EQ(state.messages[998], "/home/user/проект/main.t16");
  EXPECT_EQ(state.messages[999], "...Компиляция файла не выполнена.");
  // With no unused slot left the result is one past the last slot, so loops that run from 1 up to
  // this bound still visit slot 999.
  EXPECT_EQ(state.messages.FirstUnusedSlot(), 1000u);
}

// Beside the text, each diagnostic is kept whole, and a slot leads to the
// diagnostic only from its message line: not from the file line or the
// separator, nor from a line that merely reads like one.
TEST_F(Diagnostics, DiagnosticsAreKeptBesideTheirLines) {
  // This line has the shape of a message line but was appended directly, so slot 1 must lead to no
  // diagnostic.
  state.messages.AppendMessage("7(error): a progress line, not a report");
  state.currentFileName = "/home/user/проект/inc.t16";
  state.currentLine = 7;
  ReportError(state, "непонятный символ '%'");
  state.currentFileName = "12.t16";
  ReportDiagnostic(state, DiagnosticKind::kWarning, 3, "текст");
  const std::vector<Diagnostic> expected{
      {"непонятный символ '%'", DiagnosticKind::kError, 7, "/home/user/проект/inc.t16"},
      {"текст", DiagnosticKind::kWarning, 3, "12.t16"}};
  EXPECT_EQ(state.messages.diagnostics(), expected);
  // The progress line takes slot 1, the first report slots 2 to 4 and the second 5 to 7, which
  // puts the message lines in 3 and 6. The pointers are taken after both reports because a growing
  // vector may move its elements.
  const Diagnostic* const at[] = {nullptr, nullptr, nullptr, &state.messages.diagnostics()[0],
                                        nullptr, nullptr, &state.messages.diagnostics()[1], nullptr, nullptr};
  for (std::size_t slot = 0; slot < std::size(at); ++slot) EXPECT_EQ(state.messages.DiagnosticAt(slot), at[slot]) << slot;
  EXPECT_EQ(state.messages[6], "3(warning): текст");
  state.messages.Clear();
  EXPECT_TRUE(state.messages.diagnostics().empty());
  EXPECT_EQ(state.messages.DiagnosticAt(3), nullptr);
}

// In a full list slot 999 leads to a diagnostic only while it holds that
// diagnostic's message line.
TEST_F(Diagnostics, OverwrittenSlotLeadsToWhatItHolds) {
  // No progress line comes first here, so error n fills slots 3n - 2 to 3n: error 333 has its
  // message in 998 and its separator in 999. Later reports write their three lines into 999 one
  // after another.
  for (int n = 1; n <= 400; ++n) {
    state.currentLine = n;
    ReportError(state, "ошибка " + std::to_string(n));
  }
  // The records are not bound by the number of slots: errors whose text was overwritten are still
  // kept.
  EXPECT_EQ(state.messages.diagnostics().size(), 400u);
  ASSERT_NE(state.messages.DiagnosticAt(998), nullptr);
  EXPECT_EQ(state.messages.DiagnosticAt(998)->line, 333);
  EXPECT_EQ(state.messages.DiagnosticAt(999), nullptr);  // the last separator
  ReportDiagnostic(state, DiagnosticKind::kError, 401, "x");
  state.messages.AppendMessage("...Компиляция файла не выполнена.");
  EXPECT_EQ(state.messages.DiagnosticAt(999), nullptr);
}

// A path is limited to 254 characters, not bytes. 247 + 7 just fits, 248 + 7 = 255 loses one
// character, and 250 + 18 = 268 loses fourteen; a cut path is still returned, but with an error
// reported.
TEST_F(Diagnostics, MakeWorkPath) {
  struct Case {
    std::size_t directoryLength;  // in characters, with the trailing separator
    const char* fileName;
    std::size_t pathLength;       // in characters
    bool reported;
  };
  const Case cases[] = {
      {247, "out.t16", 254, false},
      {248, "out.t16", 254, true},
      {250, "OutIncludeFile.prp", 254, true},
      {1, "out.t16", 8, false},
  };
  for (const char* letter : {"d", "д"}) {  // one byte and two bytes a character
    for (const Case& c : cases) {
      std::string directory = "/";
      // The loop adds directoryLength - 2 letters, since the two separators make up the rest: 245
      // letters for 247. Length 1 is the root alone, with no second separator.
      for (std::size_t i = 1; i + 1 < c.directoryLength; ++i) directory += letter;
      if (c.directoryLength > 1) directory += "/";
      ResetCompilerState(state, directory + "main.t16");
      ASSERT_EQ(state.workingDirectory, directory);
      const std::string path = MakeWorkPath(state, c.fileName);
      SCOPED_TRACE(testing::Message() << letter << " x" << c.directoryLength << " + " << c.fileName);
      std::size_t characters = 0;
      // Counts the bytes that are not UTF-8 continuation bytes (binary 10xxxxxx), which gives one
      // per character: "д" is D0 B4, and only D0 counts.
      for (char ch : path) characters += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
      EXPECT_EQ(characters, c.pathLength);
      EXPECT_EQ(path, (directory + c.fileName).substr(0, path.size())) << "a prefix of the join, whole characters";
      EXPECT_EQ(state.errorFlag, c.reported);
      if (c.reported) {
        // The reset left the list empty and the line at 1, so the file line is in slot 1 and the
        // message in slot 2.
        EXPECT_EQ(state.messages[2], "1(error): Слишком большая длина пути к рабочей директории");
      } else {
        EXPECT_EQ(path, directory + c.fileName);
      }
    }
  }
}

TEST(FormatText, FormatsLikePrintf) {
  EXPECT_EQ(FormatText("размер системной конфигурации превысил %d байт", 57344),
            "размер системной конфигурации превысил 57344 байт");
  EXPECT_EQ(FormatText("не найден файл \"%s\"", "/a/b.t16"), "не найден файл \"/a/b.t16\"");
  EXPECT_EQ(FormatText("%s", ""), "");
}

}  // namespace
}  // namespace t16
