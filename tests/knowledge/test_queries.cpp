// Positions in small programs and what the editor answers there: the
// declaration and uses of a name, the completions, the hover text, the
// rename, the outline.
#include <gtest/gtest.h>

#include <algorithm>

#include "compiler/frontend/diagnostics.h"
#include "compiler/frontend/symbol_table.h"
#include "knowledge/queries.h"
#include "knowledge/translate.h"
#include "tests/knowledge/program_fixture.h"

namespace t16::knowledge {
namespace {

using namespace test;

// Each test compiles kProgram, or a changed copy, with Analyze and then asks one query about it:
// definition and uses, completion, hover, rename or outline. Positions are a file index, a line
// from 1 and a column from 0. The documents, declaration names and completion labels are in
// CP1251, one byte a character, so a column is also a byte offset in its line. Labels converts to
// UTF-8 to match the literals here, while hover texts and rename errors are compared as they come.
std::vector<std::string> Labels(const std::vector<Completion>& completions) {
  std::vector<std::string> labels;
  for (const Completion& c : completions) labels.push_back(Cp1251ToUtf8(c.label));
  return labels;
}

struct Position {
  int line;
  int column;
};

struct UsesCase {
  Position at;
  const char* name;  // the declaration found there; nullptr for none
  std::vector<Position> uses;  // the declaration first
};

TEST(DefinitionTest, APositionLeadsToItsDeclarationAndEveryUse) {
  const Analysis analysis = Analyze(DocumentsWith(kProgram), kMain);
  const UsesCase cases[] = {
      {{13, 9}, "zone", {{6, 21}, {13, 8}}},
      {{6, 23}, "zone", {{6, 21}, {13, 8}}},  // on the declaration itself
      {{13, 12}, "zone", {{6, 21}, {13, 8}}},  // just after the name
      {{14, 30}, "g_flag", {{5, 5}, {14, 28}}},  // not the comment's word
      {{15, 8}, "alarm", {{11, 9}, {13, 27}, {15, 8}}},
      {{15, 26}, "lamp", {{8, 21}, {15, 26}}},
      {{13, 4}, nullptr, {}},   // a keyword
      {{14, 55}, nullptr, {}},  // inside the comment
      {{2, 9}, nullptr, {}},    // inside a string
  };
  for (const UsesCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.at.line << ":" << c.at.column);
    const Declaration* declaration = DeclarationAt(analysis, 0, c.at.line, c.at.column);
    if (!c.name) {
      // A position with no declared name gives a null pointer, and there are no uses to ask for.
      EXPECT_EQ(declaration, nullptr);
      continue;
    }
    ASSERT_NE(declaration, nullptr);
    EXPECT_EQ(declaration->name, c.name);
    std::vector<Span> expected;
    for (const Position& p : c.uses) expected.push_back({0, p.line, p.column, static_cast<int>(declaration->name.size())});
    // Compares order as well as content: the declaration comes first, then the uses down the text.
    // A word in a comment or a string must not be among them.
    EXPECT_EQ(UsesOf(analysis, *declaration), expected);
  }
}

TEST(DefinitionTest, ANameOfAnIncludedFileIsFoundThere) {
  const std::string main = Replaced(kProgram, "FLAG g_flag, g_other;\n", "#include \"zones.t16\"\n");
  const Analysis analysis = Analyze(DocumentsWith(main, "FLAG g_other,\n     g_flag;\n"), kMain);
  const Declaration* declaration = DeclarationAt(analysis, 0, 14, 30);
  ASSERT_NE(declaration, nullptr);
  EXPECT_EQ(analysis.files[declaration->at.file], test::kIncluded);
  EXPECT_EQ(declaration->at, (Span{declaration->at.file, 2, 5, 6}));
}

struct CompletionCase {
  const char* line15;  // what line 15 holds, the position at its end
  std::vector<std::string> exactly;
};

// After a comparison or an assignment, the states its element takes.
TEST(CompletionTest, AfterAnElementOnlyTheStatesOfItsKind) {
  const CompletionCase cases[] = {
      {"    if (zone == ",
       {"SHL_NOT_USED", "SHL_NORMA", "SHL_OBRYV", "SHL_ZAM", "SHL_SRABOTAL", "SHL_VNIMANIE", "SHL_NO_ANSWER",
        "SHL_LOW_POWER", "SHL_TEST_DATCH"}},
      {"    if (zone == SHL_N", {"SHL_NOT_USED", "SHL_NORMA", "SHL_NO_ANSWER"}},
      {"    if (key != ", {"KEY_NOT_USED", "KEY_NORMA", "KEY_PRESSED", "KEY_NEISPRAV"}},
      {"    if (Previous(lamp) == ",
       {"OUT_NOT_USED", "OUT_NORMA", "OUT_NO_CONNECTION", "OUT_STATE_BAD_NET", "OUT_STATE_BAD_POWER"}},
      {"    lamp = ", {"OUTSTATE_OFF", "OUTSTATE_ON"}},
      {"    t = ", {"TIMER_OFF"}},
      {"    if (t == ", {"TIMER_ON", "TIMER_OFF"}},
      {"    if (alarm == ", {"FLAG_ON", "FLAG_OFF"}},
      {"    if (g_flag != ", {"FLAG_ON", "FLAG_OFF"}},
  };
  for (const CompletionCase& c : cases) {
    SCOPED_TRACE(c.line15);
    const std::string text = Replaced(kProgram, "    if (alarm == FLAG_ON) lamp = OUTSTATE_ON;\n}\n", c.line15);
    const Analysis analysis = Analyze(DocumentsWith(text), kMain);
    // The rows are ASCII, so their size in bytes is the column at the end of the line. The
    // comparison is exact: a state too many, one missing or another order fails. A word already
    // begun narrows the list, so SHL_N leaves three of the nine states.
    EXPECT_EQ(Labels(CompleteAt(analysis, 0, 15, static_cast<int>(std::string_view(c.line15).size()))), c.exactly);
  }
}

TEST(CompletionTest, TheRussianVocabularyCompletesFromRussianLetters) {
  // Translate works on CP1251, while Replaced needs the same encoding as the literals below, so
  // the result is turned to UTF-8 here. DocumentsWith turns it back.
  const std::string russian = Cp1251ToUtf8(Translate(Utf8ToCp1251(kProgram), Language::kRussian));
  const char* lastLine = "    ЕСЛИ (alarm == ФЛАГ_1) lamp = СОСТ_ВЫХОДА_ВКЛ;\n}\n";
  // Replaced would silently leave the text alone if the translation spelled this line differently,
  // and every case would then ask about the wrong text.
  ASSERT_NE(russian.find(lastLine), std::string::npos);
  struct Case {
    const char* line15;
    int column;  // in characters
    std::vector<std::string> exactly;
  };
  const Case cases[] = {
      {"    ЕСЛИ (zone == ", 17,
       {"ШС_НЕИСПОЛЬЗУЕТСЯ", "ШС_НОРМА", "ШС_ОБРЫВ", "ШС_ЗАМЫКАНИЕ", "ШС_СРАБОТАЛ", "ШС_ВНИМАНИЕ", "ШС_НЕТ_СВЯЗИ",
        "ШС_МАЛО_ПИТАНИЯ", "ШС_ИДЕТ_ПРОВЕРКА"}},
      {"    ЕСЛИ (key == КНОПКА_Н", 24, {"КНОПКА_НЕИСПОЛЬЗУЕТСЯ", "КНОПКА_НОРМА", "КНОПКА_НАЖАТА", "КНОПКА_НЕИСПРАВ"}},
      {"    ФЛ", 6,
       {"ФЛАГ", "ФЛАГ_1", "ФЛАГ_0", "ФЛАГ_ТРЕВОГА", "ФЛАГ_НЕИСПРАВНОСТЬ", "ФЛАГ_ВНИМАНИЕ", "ФЛАГ_АВТОМАТИКА_ВКЛ",
        "ФЛАГ_СОСТОЯНИЕ_1", "ФЛАГ_СОСТОЯНИЕ_2", "ФЛАГ_СОСТОЯНИЕ_3", "ФЛАГ_ЛУЧ_ИСПОЛЬЗУЕТСЯ"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line15);
    const Analysis analysis = Analyze(DocumentsWith(Replaced(russian, lastLine, c.line15)), kMain);
    // The column cannot be taken from the literal's size: "    ФЛ" is 8 bytes in UTF-8 but 6
    // characters, and 6 is its column in the document.
    EXPECT_EQ(Labels(CompleteAt(analysis, 0, 15, c.column)), c.exactly);
  }
}

// Elsewhere: names visible at the position with their kind, then the
// vocabulary's words.
TEST(CompletionTest, NamesVisibleAtThePositionAndTheDocumentsVocabulary) {
  const std::string text =
      Replaced(kProgram, "}\n", "}\nfunction After ()\n{\n    g_other = FLAG_OFF;\n    ") ;
  const std::string_view afterLine = "    ";
  const int inAfter = 20;  // the last line, in the second function
  struct Case {
    int line;
    const char* before;  // the word begun at the position
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const Case cases[] = {
      {15, "    al", {"alarm"}, {"g_flag"}},
      {15, "    g_", {"g_other", "g_flag"}, {}},
      {inAfter, "g_", {"g_other", "g_flag"}, {}},
      {inAfter, "al", {}, {"alarm"}},         // Zone's own flag
      {15, "    Se", {"SetTmr", "Selected"}, {"alarm"}},
      {15, "    ФЛ", {}, {"ФЛАГ"}},            // the document is written in English
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    std::string source = text;
    if (c.line == 15) {
      source = Replaced(source, "    if (alarm == FLAG_ON) lamp = OUTSTATE_ON;", c.before);
    } else {
      source += c.before;
    }
    const Analysis analysis = Analyze(DocumentsWith(source), kMain);
    const int column = static_cast<int>(Utf8ToCp1251(c.before).size()) + (c.line == inAfter ? int(afterLine.size()) : 0);
    const std::vector<std::string> labels = Labels(CompleteAt(analysis, 0, c.line, column));
    for (const std::string& label : c.present) {
      EXPECT_NE(std::find(labels.begin(), labels.end(), label), labels.end()) << label;
    }
    for (const std::string& label : c.absent) {
      // The case with alarm on the last line guards the scope: the flag belongs to Zone and must
      // not be offered in After, while the globals are offered in both.
      EXPECT_EQ(std::find(labels.begin(), labels.end(), label), labels.end()) << label;
    }
  }
  const Analysis analysis = Analyze(DocumentsWith(Replaced(kProgram, "    if (alarm ==", "    al")), kMain);
  const std::vector<Completion> completions = CompleteAt(analysis, 0, 15, 6);
  ASSERT_FALSE(completions.empty());
  // A declared name comes ahead of the vocabulary's words and carries its declaration, from which
  // the kind is read.
  EXPECT_EQ(completions[0].kind, Completion::kName);
  ASSERT_NE(completions[0].declaration, nullptr);
  EXPECT_EQ(completions[0].declaration->type, kFlag);
}

TEST(HoverTest, KeywordsAndConstantsQuoteTheReferenceNamesTheirDeclaration) {
  const Analysis analysis = Analyze(DocumentsWith(kProgram), kMain);
  struct Case {
    Position at;
    const char* text;
  };
  // A word of the vocabulary is shown with its spelling in both languages. A declared name is
  // shown with its kind, the source line that declares it and its place, and a parameter also with
  // its function. Strings and blanks give an empty text.
  const Case cases[] = {
      {{13, 17}, "SHL_NORMA — ШС_НОРМА — 1 — норма"},
      {{13, 5}, "if — ЕСЛИ — IF"},
      {{13, 10},
       "SHL zone (параметр функции Zone)\n"
       "function Zone ({SHL, zone, \"Шлейф\", \"Описание\"},\n"
       "Объявлено: main.t16, строка 6"},
      {{15, 9}, "FLAG alarm\nFLAG alarm;\nОбъявлено: main.t16, строка 11"},
      {{2, 9}, ""},   // a string
      {{13, 0}, ""},  // blanks
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.at.line << ":" << c.at.column);
    EXPECT_EQ(HoverAt(analysis, 0, c.at.line, c.at.column, Language::kRussian), c.text);
  }
  // The language changes only the description at the end; both spellings and the value stay the
  // same.
  EXPECT_EQ(HoverAt(analysis, 0, 13, 17, Language::kEnglish), "SHL_NORMA — ШС_НОРМА — 1 — norm");
}

std::string Applied(const std::string& text, const std::vector<Edit>& edits) {
  // Edits of one file, applied from the last so that columns stay valid.
  std::vector<std::size_t> lineStarts{0};
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') lineStarts.push_back(i + 1);
  }
  std::string out = text;
  // Needs the edits in rising order of position and without overlap. The line starts are those of
  // the original text, and they stay right because each replacement moves only what lies after it.
  for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
    out.replace(lineStarts[static_cast<std::size_t>(it->at.line - 1)] + static_cast<std::size_t>(it->at.column),
                static_cast<std::size_t>(it->at.length), it->text);
  }
  return out;
}

TEST(RenameTest, RenamesEveryUseAndBackAgain) {
  const std::string original = Utf8ToCp1251(kProgram);
  Documents documents;
  documents.Set(kMain, original);
  const RenameResult there = Rename(Analyze(documents, kMain), 0, 13, 9, "loop_1");
  ASSERT_EQ(there.error, "");
  ASSERT_EQ(there.edits.size(), 2u);
  const std::string renamed = Applied(original, there.edits);
  EXPECT_NE(renamed.find("{SHL, loop_1, "), std::string::npos);
  EXPECT_NE(renamed.find("if (loop_1 == SHL_NORMA)"), std::string::npos);

  documents.Set(kMain, renamed);
  const Analysis analysis = Analyze(documents, kMain);
  // The renamed program is compiled again and may give warnings but no error, so a use left behind
  // with the old name would show here.
  EXPECT_TRUE(std::all_of(analysis.diagnostics.begin(), analysis.diagnostics.end(),
                          [](const Diagnostic& d) { return d.kind == DiagnosticKind::kWarning; }));
  const RenameResult back = Rename(analysis, 0, 6, 22, "zone");
  ASSERT_EQ(back.error, "");
  EXPECT_EQ(Applied(renamed, back.edits), original);
}

TEST(RenameTest, RefusesWhatWouldChangeTheProgram) {
  const Analysis analysis = Analyze(DocumentsWith(kProgram), kMain);
  struct Case {
    Position at;
    const char* newName;
    const char* error;
  };
  // Refused are a name already declared, a word of either vocabulary, whatever is not a single
  // identifier, and a position on no declared name, here the keyword if.
  const Case cases[] = {
      {{13, 9}, "alarm", "Имя «alarm» уже объявлено"},
      {{13, 9}, "FLAG_ON", "«FLAG_ON» не может быть именем"},
      {{13, 9}, "ЕСЛИ", "«ЕСЛИ» не может быть именем"},
      {{13, 9}, "1zone", "«1zone» не может быть именем"},
      {{13, 9}, "zo ne", "«zo ne» не может быть именем"},
      {{13, 9}, "", "«» не может быть именем"},
      {{13, 4}, "x", "Здесь нет объявленного имени"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.newName);
    // The new name goes in as CP1251 like the document, while the error comes back in UTF-8 and is
    // compared directly.
    const RenameResult result = Rename(analysis, 0, c.at.line, c.at.column, Utf8ToCp1251(c.newName));
    EXPECT_EQ(result.error, c.error);
    // A refusal gives no edits at all, so a caller cannot apply half a rename.
    EXPECT_TRUE(result.edits.empty());
  }
}

TEST(RenameTest, RefusesANameADefineStandsFor) {
  const std::string text = Replaced(Replaced(kProgram, "{\n    NAME = \"Зона\";", "{\n#define LOOP zone\n    NAME = \"Зона\";"),
                                    "if (zone ==", "if (LOOP ==");
  const Analysis analysis = Analyze(DocumentsWith(text), kMain);
  const RenameResult result = Rename(analysis, 0, 6, 22, "loop_1");
  EXPECT_EQ(result.error, "Имя «zone» стоит в строке 14 файла main.t16 не так, как написано (#define)");
  EXPECT_TRUE(result.edits.empty());
}

TEST(OutlineTest, ListsTheProgramsDeclarationsAndEachFunctionsParameters) {
  const Analysis analysis = Analyze(DocumentsWith(kProgram), kMain);
  std::vector<std::string> shown;
  for (const OutlineItem& item : Outline(analysis)) {
    std::string line = KindKeyword(*item.declaration, Language::kRussian) + " " + item.declaration->name;
    // The children of a function are its parameters in order. Zone's locals alarm and t are not
    // listed, neither under it nor beside it.
    for (const Declaration* child : item.children) line += " " + child->name;
    shown.push_back(Cp1251ToUtf8(line));
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"СООБЩЕНИЕ msg_a", "СОБЫТИЕ ev_a", "ФЛАГ g_flag", "ФЛАГ g_other",
                                             "функция Zone zone key lamp"}));
}

}  // namespace
}  // namespace t16::knowledge
