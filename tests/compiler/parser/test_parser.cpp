// The grammar and its actions: what is accepted, the one syntax error a
// compilation reports and its three messages, the order in which the actions
// write commands, and the limits of the parser's stacks and the command area.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/parser/lexer.h"
#include "image/opcodes.h"
#include "compiler/parser/parser.h"
#include "tests/compiler/parser/source_fixture.h"

namespace t16 {
namespace {

using sourcetest::CaseName;
using sourcetest::CompileText;
using sourcetest::Records;
using sourcetest::RayProgram;

const std::string kHead = "VERSION = 1.2;\nNAME = \"Test\";\n";
// A complete ray function on one source line, opening with the NAME line that the grammar demands
// first. Adding a line break inside it would shift the numbers expected for any text placed after
// it.
const std::string kRay = "function f({SHL, s, \"a\", \"b\"}) { NAME = \"R\"; }\n";

// One whole program with the outcome it must give. Unlike the bodies in EncodingCase, the source
// is compiled exactly as written, with nothing wrapped around it.
struct SyntaxCase {
  const char* what;
  std::string source;
  int status;
  // The complete list in order, each entry as "line(severity): text". Empty means the compilation
  // must report nothing at all.
  std::vector<std::string> diagnostics;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const SyntaxCase& c, std::ostream* os) { *os << c.what; }

class SyntaxTest : public ::testing::TestWithParam<SyntaxCase> {};

// Both checks are non-fatal, so a case with the wrong status still shows its messages.
TEST_P(SyntaxTest, StatusAndMessages) {
  const SyntaxCase& c = GetParam();
  SCOPED_TRACE(c.what);
  const auto compiled = CompileText(c.source);
  EXPECT_EQ(compiled.status, c.status);
  // Compares whole vectors: an extra, missing or reordered message fails the case, which is how
  // the "only the first" cases prove that nothing follows.
  EXPECT_EQ(compiled.diagnostics, c.diagnostics);
}

const SyntaxCase kSyntaxCases[] = {
    {"smallest program", kHead + "FLAG a;\n" + kRay, kCompiledOk, {}},
    {"Before and After around a ray function", kHead + "FLAG a;\nfunction Before() { }\n" + kRay +
         "function After() { a = FLAG_OFF; }\n",
     kCompiledOk, {}},
    {"Russian keywords", "ВЕРСИЯ = 1.2;\nИМЯ = \"Т\";\nФЛАГ а;\nфункция ф({ШЛЕЙФ, ш, \"a\", \"b\"}) { ИМЯ = \"Л\";\n"
                        "ЕСЛИ (а == ФЛАГ_1 ИЛИ НЕ (ш != ШС_НОРМА)) { а = ФЛАГ_0; } ИНАЧЕ { } }\n",
     kCompiledOk, {}},
    {"no declaration before the first function", kHead + kRay, kCompileFailed,
     {"3(error): элемент 'function' не уместен"}},
    {"no function", kHead + "FLAG a;\n", kCompileFailed, {"4(error): неожиданный конец файла"}},
    {"Before with a parameter list", kHead + "FLAG a;\nfunction Before({SHL, s, \"a\", \"b\"}) { }\n",
     kCompileFailed, {"4(error): элемент '{' не уместен"}},
    {"ray function without parameters", kHead + "FLAG a;\nfunction f() { NAME = \"R\"; }\n", kCompileFailed,
     {"4(error): элемент ')' не уместен"}},
    {"ray function without its NAME line", kHead + "FLAG a;\nfunction f({SHL, s, \"a\", \"b\"}) { FLAG b; }\n",
     kCompileFailed, {"4(error): элемент 'FLAG' не уместен"}},
    {"declarations after statements", RayProgram("g = FLAG_ON;\nFLAG b;"), kCompileFailed,
     {"6(error): элемент 'FLAG' не уместен"}},
    {"only the first of two syntax errors", RayProgram("x = FLAG_ON;\ny = FLAG_ON;"), kCompileFailed,
     {"5(error): элемент 'x' не уместен"}},
    {"a declared name where a new one belongs", kHead + "FLAG a;\nFLAG a;\n" + kRay, kCompileFailed,
     {"4(error): элемент 'a' переопределен"}},
    {"a parameter named like a global", kHead + "FLAG a;\nfunction f({SHL, a, \"a\", \"b\"}) { NAME = \"R\"; }\n",
     kCompileFailed, {"4(error): элемент 'a' переопределен"}},
    {"the file ends inside a function", kHead + "FLAG g;\nfunction f({SHL, s, \"a\", \"b\"}) { NAME = \"R\";\ng = FLAG_ON;",
     kCompileFailed, {"5(error): неожиданный конец файла"}},
    {"a keyword where a new name belongs", kHead + "FLAG if;\n" + kRay, kCompileFailed,
     {"3(error): элемент 'if' не уместен"}},
    {"a named constant where a new name belongs", kHead + "FLAG FLAG_ON;\n" + kRay, kCompileFailed,
     {"3(error): элемент 'FLAG_ON' не уместен"}},
    {"a bad character as the names of a declaration", kHead + "FLAG -;\n" + kRay, kCompileFailed,
     {"3(error): непонятный символ '-'"}},
    {"a bad character anywhere else", RayProgram("g = -FLAG_ON;"), kCompileFailed,
     {"5(error): непонятный символ '-'", "5(error): элемент '-' не уместен"}},
    {"semantic errors do not stop the parse", RayProgram("gt = TIMER_ON;\ngt = FLAG_ON;"), kCompileFailed,
     {"5(error): не допустимая операция <gt = TIMER_ON;>", "6(error): не допустимая операция <gt = FLAG_ON;>"}},
    {"errors after a syntax error come only from the lexer", RayProgram("x = FLAG_ON;\n#;"), kCompileFailed,
     {"5(error): элемент 'x' не уместен", "6(error): непонятный символ '#'"}},
};

// The last argument supplies the name of each instance; googletest requires these names to be
// unique within the suite.
INSTANTIATE_TEST_SUITE_P(Grammar, SyntaxTest, ::testing::ValuesIn(kSyntaxCases), CaseName<SyntaxCase>);

// Statements whose commands show the order in which the actions ran.
struct EncodingCase {
  const char* what;
  // Only the statements inside the ray function; RayProgram supplies the rest, including the names
  // g, gt, p, s, k and o that the bodies use.
  const char* body;
  // Each string is the opcode in decimal, then operand bytes A, B, C and D in hex. A and B form W1
  // and C and D form W2, low byte first, so 10 in W2 reads "0A 00". Unused bytes keep the fill FF.
  std::vector<std::string> records;  // from record 1, the end of the list included
  // Extra declarations for the cases that need them. It must stay last with its default, because
  // the other cases leave it out of their initializers.
  const char* globals = "";
};

void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.what; }

class EncodingTest : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(EncodingTest, Commands) {
  const EncodingCase& c = GetParam();
  SCOPED_TRACE(c.what);
  const auto compiled = CompileText(RayProgram(c.body, c.globals));
  // Fatal, because records of a failed compilation would only add noise. The test for empty
  // protects the index when a failure comes without a message.
  ASSERT_EQ(compiled.status, kCompiledOk) << (compiled.diagnostics.empty() ? "" : compiled.diagnostics[0]);
  EXPECT_EQ(Records(compiled.image(), 1, c.records.size()), c.records);
  // The counter stands on the next free record, so this proves that nothing was written after the
  // end of the list.
  EXPECT_EQ(compiled.state->currentCommandNumber, c.records.size() + 1);
}

// Conditions come out in postfix order, constant before value, operator last. AND does not bind
// tighter than OR: a || b && c writes 85 (OR) before the third comparison and 86 (AND) after it,
// and parentheses reverse the two. Skip counts are relative to the following record. In the ELSE
// case record 4 skips 7 records, 5 to 11, and lands on the end at 12; record 8 skips 9 and 10 to
// reach the ELSE part at 11; record 10 skips that part.
const EncodingCase kEncodingCases[] = {
    {"ELSE belongs to the nearest IF", "if (g == FLAG_ON) if (p == FLAG_ON) g = FLAG_ON; else g = FLAG_OFF;",
     {"52 01 FF FF FF", "41 00 00 FF FF", "83 FF FF FF FF", "3 07 00 FF FF",  // outer IF skips all of the inner
      "52 01 FF FF FF", "42 03 00 FF FF", "83 FF FF FF FF", "3 02 00 FF FF", "70 00 00 01 FF", "1 01 00 FF FF",
      "70 00 00 00 FF", "0 FF FF FF FF"}},
    {"OR and AND group to the left", "if (g == FLAG_ON || p == FLAG_ON && s == SHL_NORMA) { }",
     {"52 01 FF FF FF", "41 00 00 FF FF", "83 FF FF FF FF", "52 01 FF FF FF", "42 03 00 FF FF", "83 FF FF FF FF",
      "85 FF FF FF FF", "46 01 FF FF FF", "4 00 FF FF FF", "83 FF FF FF FF", "86 FF FF FF FF", "3 00 00 FF FF",
      "0 FF FF FF FF"}},
    {"parentheses group explicitly", "if (g == FLAG_ON || (p == FLAG_ON && s == SHL_NORMA)) { }",
     {"52 01 FF FF FF", "41 00 00 FF FF", "83 FF FF FF FF", "52 01 FF FF FF", "42 03 00 FF FF", "83 FF FF FF FF",
      "46 01 FF FF FF", "4 00 FF FF FF", "83 FF FF FF FF", "86 FF FF FF FF", "85 FF FF FF FF", "3 00 00 FF FF",
      "0 FF FF FF FF"}},
    {"NOT after its condition", "if (!(gt == TIMER_ON)) { } else { }",
     {"53 01 FF FF FF", "45 00 00 FF FF", "83 FF FF FF FF", "87 FF FF FF FF", "3 01 00 FF FF", "1 00 00 FF FF",
      "0 FF FF FF FF"}},
    {"a constant on the left", "if (KEY_PRESSED != Previous(k) && SHL_OBRYV == ShlKM2CurrentState(63.1)) { }",
     {"47 02 FF FF FF", "9 01 FF FF FF", "84 FF FF FF FF", "46 02 FF FF FF", "12 3F 01 FF FF", "83 FF FF FF FF",
      "86 FF FF FF FF", "3 00 00 FF FF", "0 FF FF FF FF"}},
    {"Message and Event with their special codes",
     "Message(m, CURRENT_RAY, ALL_TERMINALS);\nMessage(m, 3, k);\nEvent(e, NOT_RAY);\nEvent(e, 127);",
     {"77 00 FF FF FF", "77 00 03 81 FF", "76 00 FE FF FF", "76 00 7F FF FF", "0 FF FF FF FF"},
     " MESSAGE m(\"a\", \"b\", 1, TERM_SOUND_OFF, MSG_TYPE_INFO); EVENT e(\"a\", \"b\");"},
};

INSTANTIATE_TEST_SUITE_P(Grammar, EncodingTest, ::testing::ValuesIn(kEncodingCases), CaseName<EncodingCase>);

TEST(ParserTest, MirroredComparisonsWriteTheSameImage) {
  const auto left = CompileText(RayProgram("if (g == FLAG_ON && o != OUT_NORMA) { }"));
  const auto right = CompileText(RayProgram("if (FLAG_ON == g && OUT_NORMA != o) { }"));
  // Both must succeed first, since two failed compilations could leave equal images and pass the
  // comparison.
  ASSERT_EQ(left.status, kCompiledOk);
  ASSERT_EQ(right.status, kCompiledOk);
  // Covers every byte of the image, the CRC included, not just the commands.
  EXPECT_EQ(left.image().bytes, right.image().bytes);
}

// The worked example of the command encoding, compiled from source: a global
// flag a (0), a key parameter k (2), a local flag b (1), a global timer t (0),
// and four commands before the statement so that it starts at command 5.
TEST(ParserTest, WorkedExampleOfTheEncoding) {
  // The parameters s0 and s1 push k to number 2, and x pushes b to 1, so the operands under test
  // differ from zero. Parameters share one numbering whatever their type, while the global flag a
  // and the global timer t are both 0 because each type counts its own.
  const auto compiled = CompileText(
      "VERSION = 1.2;\nNAME = \"W\";\nFLAG a; TIMER t;\n"
      "function f({SHL, s0, \"L0\", \"\"}, {SHL, s1, \"L1\", \"\"}, {KEY, k, \"Key\", \"\"}) { NAME = \"Ray\";\n"
      "FLAG x, b;\nx = FLAG_ON; x = FLAG_ON; x = FLAG_ON; x = FLAG_ON;\n"
      "IF (a == FLAG_ON && Previous(k) != KEY_PRESSED) { b = FLAG_ON; } ELSE { SetTmr(t, 10); }\n}\n");
  ASSERT_EQ(compiled.status, kCompiledOk);
  // The skips can be checked by hand: 2 at record 12 passes over 13 and 14 to the ELSE part at 15,
  // and 1 at record 14 passes over 15 to 16.
  const std::vector<std::string> expected = {
      "52 01 FF FF FF",  // 5 FlagConst A = 1
      "41 00 00 FF FF",  // 6 GlobalFlagValue W1 = 0
      "83 FF FF FF FF",  // 7 EqualOperation
      "47 02 FF FF FF",  // 8 KeyStateConst A = 2
      "9 02 FF FF FF",   // 9 KeyParamPrevState A = 2
      "84 FF FF FF FF",  // 10 NotEqualOperation
      "86 FF FF FF FF",  // 11 AndOperation
      "3 02 00 FF FF",   // 12 SkipIfFalse W1 = 2
      "69 01 00 01 FF",  // 13 SetLocalFlag W1 = 1, C = 1
      "1 01 00 FF FF",   // 14 SkipCommands W1 = 1
      "68 00 00 0A 00",  // 15 SetGlobalTimer W1 = 0, W2 = 10
      "0 FF FF FF FF",   // 16 the next statement: here the end of the list
  };
  // Both bounds are inclusive: 5 to 16 gives twelve strings.
  EXPECT_EQ(Records(compiled.image(), 5, 16), expected);
}

// The depth comes on top of the pair that belongs to the IF itself, so depth 1 gives "if ((g ==
// FLAG_ON)) { }". It must not be negative, since it becomes an unsigned string length.
std::string NestedParentheses(int depth) {
  return "if (" + std::string(depth, '(') + "g == FLAG_ON" + std::string(depth, ')') + ") { }";
}

// Each "(" holds one entry of the stacks: 3 000 need them grown past their
// first 200 entries, 10 000 more than they may ever hold.
TEST(ParserTest, StacksGrowUpToTenThousandEntries) {
  const auto deep = CompileText(RayProgram(NestedParentheses(3000)));
  EXPECT_EQ(deep.status, kCompiledOk);
  EXPECT_EQ(deep.diagnostics, std::vector<std::string>{});

  const auto tooDeep = CompileText(RayProgram(NestedParentheses(10000)));
  EXPECT_EQ(tooDeep.status, kCompileFailed);
  EXPECT_EQ(tooDeep.diagnostics, std::vector<std::string>{"5(error): элемент '(' не уместен"});
}

// Each assignment makes one command record and one source line, so the count sets both the fill of
// the command area and the line numbers in the messages.
std::string Assignments(int count) {
  std::string body;
  for (int i = 0; i < count; ++i) body += "g = FLAG_ON;\n";
  return body;
}

// 3 276 statements and the end of the list fill records 1..3277 exactly.
TEST(ParserTest, CommandAreaHoldsRecordsOneTo3277) {
  const auto full = CompileText(RayProgram(Assignments(3276)));
  EXPECT_EQ(full.status, kCompiledOk);
  EXPECT_EQ(full.image().Command(3277).Opcode(), EndOfCommandSet);
  EXPECT_TRUE(full.image().HasValidCrc());

  // The end of the list no longer fits: the size error stops the lexer, and
  // the parse, which still expected the end of the file, ends on the "}".
  const auto over = CompileText(RayProgram(Assignments(3277)));
  EXPECT_EQ(over.status, kCompileFailed);
  EXPECT_EQ(over.diagnostics, (std::vector<std::string>{"3283(error): размер системной конфигурации превысил 57344 байт",
                                                        "3283(error): элемент '}' не уместен"}));
  // The last assignment is still in place: the refused record did not overwrite it.
  EXPECT_EQ(over.image().Command(3277).Opcode(), SetGlobalFlag);
  // The CRC field still holds its initial fill, so a failed compilation leaves the image unsealed.
  EXPECT_EQ(over.image().U16(layout::CRC_OFFSET), 0xFFFF);
}

// The same source is compiled for both targets. The simulator build gets a warning and a status of
// its own, distinct from failure, and its image is still complete.
TEST(ParserTest, DeviceCommandsWarnOnlyWhenCompiledForTheSimulator) {
  const std::string source = RayProgram("SetDirectZrState(1, МИГАТЬ);");
  const auto forSimulator = CompileText(source, true);
  EXPECT_EQ(forSimulator.status, kCompiledNotSimulatable);
  EXPECT_EQ(forSimulator.diagnostics, std::vector<std::string>{"5(warning): симуляция команды SetDirectZrState не возможна"});

  const auto forPanel = CompileText(source, false);
  EXPECT_EQ(forPanel.status, kCompiledOk);
  EXPECT_EQ(forPanel.diagnostics, std::vector<std::string>{});
  // The target affects only the status and the messages; the bytes written are identical.
  EXPECT_EQ(forPanel.image().bytes, forSimulator.image().bytes);
}

}  // namespace
}  // namespace t16
