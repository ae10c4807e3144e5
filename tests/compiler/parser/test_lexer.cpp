// The lexer on texts given directly: token codes, values, lines, messages.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "compiler/frontend/compiler_state.h"
#include "tests/compiler/frontend/reported_messages.h"
#include "image/cp1251.h"
#include "compiler/parser/keywords.h"
#include "compiler/parser/lexer.h"
#include "compiler/frontend/symbol_table.h"

namespace t16 {
namespace {

std::string CodeName(int code) {
  switch (code) {
    case TOK_YYEOF: return "0";
    case TOK_STRING: return "STRING";
    case TOK_END_OF_FILE: return "EOF";
    case TOK_BAD_CHAR: return "BAD_CHAR";
    case TOK_NUMBER: return "NUMBER";
    case TOK_VARIABLE: return "VARIABLE";
    case TOK_PARAMETER: return "PARAMETER";
    case TOK_CONSTANT: return "CONSTANT";
    case TOK_COMPARE: return "COMPARE";
    case TOK_OR: return "OR";
    case TOK_AND: return "AND";
    case TOK_NAME: return "NAME";
    case TOK_IF: return "IF";
    case TOK_KW_FLAG: return "FLAG";
    case TOK_Q_VK_KEY_CURRENT: return "VkkeyCurrentState";
    case TOK_Q_VK_KEY_PREV: return "VkKeyPrevState";
    default:
      if (code > 0 && code < 128) return std::string("'") + static_cast<char>(code) + "'";
      return std::to_string(code);
  }
}

// One token as the tests read it: its code's name and its value.
std::string Describe(int code, const TokenValue& value) {
  std::string out = CodeName(code);
  if (code == TOK_NUMBER) return out + "(" + std::to_string(value.number) + ")";
  if (code == TOK_CONSTANT) {
    return out + "(" + Cp1251ToUtf8(value.constant->code) + " " + std::to_string(value.constant->group) + "/" +
           std::to_string(value.constant->value) + ")";
  }
  if (code == TOK_VARIABLE || code == TOK_PARAMETER) return out + "(" + Cp1251ToUtf8(value.element->name) + ")";
  if (value.text && code != '"' && !(code > 0 && code < 128)) out += "(" + Cp1251ToUtf8(value.text) + ")";
  return out;
}

class LexerTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetCompilerState(state, "/proj/main.t16"); }

  // Tokens of a UTF-8 text up to and including the first EOF or 0.
  std::string Lex(const std::string& utf8) { return LexBytes(Utf8ToCp1251(utf8)); }
  std::string LexBytes(std::string bytes) {
    SetLexerInput(state, std::move(bytes));
    std::string out;
    for (int guard = 0; guard < 1000; ++guard) {
      TokenValue value;
      const int code = NextToken(state, value);
      out += (out.empty() ? "" : " ") + Describe(code, value);
      if (code == TOK_END_OF_FILE || code == TOK_YYEOF) break;
    }
    return out;
  }
  std::vector<std::string> Messages() const { return ReportedMessages(state); }

  CompilerState state;
};

struct TokenCase {
  const char* text;
  const char* tokens;
};

TEST_F(LexerTest, TokenSequences) {
  const std::string name95(95, 'q');
  const TokenCase cases[] = {
      {"a==b", "STRING(a) COMPARE(==) STRING(b) EOF"},
      {"a = = b", "STRING(a) '=' '=' STRING(b) EOF"},
      {"!(x)", "'!' '(' STRING(x) ')' EOF"},
      {"НЕ(x) NOT(x)", "'!' '(' STRING(x) ')' '!' '(' STRING(x) ')' EOF"},
      {"x != y", "STRING(x) COMPARE(!=) STRING(y) EOF"},
      {"x!=(y)", "STRING(x) COMPARE(!=) '(' STRING(y) ')' EOF"},
      {"!!x", "'!' '!' STRING(x) EOF"},
      {"12abc", "NUMBER(12) STRING(abc) EOF"},
      {"99999999", "NUMBER(99999999) EOF"},
      {"007", "NUMBER(7) EOF"},
      {"-5", "BAD_CHAR(-) NUMBER(5) EOF"},
      {"a || b && c", "STRING(a) OR(||) STRING(b) AND(&&) STRING(c) EOF"},
      {"a ИЛИ b И c", "STRING(a) OR(ИЛИ) STRING(b) AND(И) STRING(c) EOF"},
      {"И", "AND(И) EOF"},
      {"FLAG ФЛАГ Flag flag", "FLAG(FLAG) FLAG(ФЛАГ) STRING(Flag) STRING(flag) EOF"},
      {"FLAG_ON flag_on", "CONSTANT(FLAG_ON 14/1) STRING(flag_on) EOF"},
      {"OUT_SELECTED_ON", "CONSTANT(OUT_SELECTED_ON 20/1) EOF"},
      {"ВКЛЮЧИТЬ_ВЫХОД", "CONSTANT(ВКЛЮЧИТЬ_ВЫХОД 17/1) EOF"},
      {"TIMER_ON TIMER_OFF", "CONSTANT(TIMER_ON 31/1) CONSTANT(TIMER_OFF 32/0) EOF"},
      {"FLёAG_STATE_2 FLAG_STATE_2", "CONSTANT(FLёAG_STATE_2 35/5) STRING(FLAG_STATE_2) EOF"},
      {"VkkeyCurrentState VkKeyCurrentState", "VkkeyCurrentState(VkkeyCurrentState) STRING(VkKeyCurrentState) EOF"},
      {"VkKeyPrevState VkkeyPrevState", "VkKeyPrevState(VkKeyPrevState) STRING(VkkeyPrevState) EOF"},
      {"end", "STRING(end) EOF"},
      {"if ЕСЛИ IF If", "IF(if) IF(ЕСЛИ) IF(IF) STRING(If) EOF"},
      {"Ёж ёлка Ђђ", "STRING(Ёж) STRING(ёлка) STRING(Ђђ) EOF"},
      {"_a=b", "BAD_CHAR(_a=b) EOF"},
      {"_x1 _", "STRING(_x1) STRING(_) EOF"},
      {"a#b", "STRING(a) BAD_CHAR(#) STRING(b) EOF"},
      {"«x»", "BAD_CHAR(«) STRING(x) BAD_CHAR(») EOF"},
      {"a.b;c,d{e}", "STRING(a) '.' STRING(b) ';' STRING(c) ',' STRING(d) '{' STRING(e) '}' EOF"},
      {"NAME = \"\";", "NAME(NAME) '=' '\"' STRING() '\"' ';' EOF"},
      {"\"a # if\nb\" c", "'\"' STRING(a # if\nb) '\"' STRING(c) EOF"},
      {"", "EOF"},
      {" \t\n ", "EOF"},
  };
  for (const TokenCase& c : cases) {
    SetUp();
    EXPECT_EQ(Lex(c.text), c.tokens) << c.text;
  }
  SetUp();
  EXPECT_EQ(Lex(name95), "STRING(" + std::string(90, 'q') + ") STRING(qqqqq) EOF");
  EXPECT_TRUE(Messages().empty());
}

TEST_F(LexerTest, LexicalMessages) {
  const struct {
    const char* text;
    const char* tokens;
    std::vector<std::string> messages;
  } cases[] = {
      {"-5", "BAD_CHAR(-) NUMBER(5) EOF", {"1(error): непонятный символ '-'"}},
      {"\n\n_a=b", "BAD_CHAR(_a=b) EOF", {"3(error): непонятный символ '_a=b'"}},
      {"123456789 x", "0", {"1(error): размер числа '123456789' превышает 8 цыфр"}},
      {"\"abc\n", "'\"' EOF", {"2(error): неожиданный конец файла"}},
      {"#line x", "BAD_CHAR(#) STRING(x) EOF",
       {"1(error): путь к компилируемому файлу не определен", "1(error): непонятный символ '#'"}},
      {"#line 5 main.t16", "BAD_CHAR(#) STRING(main) '.' STRING(t16) EOF",
       {"1(error): путь к компилируемому файлу не определен", "1(error): непонятный символ '#'"}},
  };
  for (const auto& c : cases) {
    SetUp();
    EXPECT_EQ(Lex(c.text), c.tokens) << c.text;
    EXPECT_EQ(Messages(), c.messages) << c.text;
  }
}

TEST_F(LexerTest, StringLiteralLimit) {
  EXPECT_EQ(LexBytes("\"" + std::string(90, 's') + "\""), "'\"' STRING(" + std::string(90, 's') + ") '\"' EOF");
  SetUp();
  EXPECT_EQ(LexBytes("\"" + std::string(91, 's') + "\""), "'\"' 0");
  EXPECT_EQ(Messages(), std::vector<std::string>{"1(error): не допустимо длиная последовательность символов"});
  TokenValue value;
  EXPECT_EQ(NextToken(state, value), TOK_YYEOF);  // the parse has ended for good
}

TEST_F(LexerTest, EndOfFileRepeatsUntilTheStopFlag) {
  SetLexerInput(state, "x");
  TokenValue value;
  EXPECT_EQ(NextToken(state, value), TOK_STRING);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(NextToken(state, value), TOK_END_OF_FILE);
  EXPECT_EQ(state.lexer.lastCharacter, kEndOfFileCharacter);
  state.lexer.stopFlag = true;
  EXPECT_EQ(NextToken(state, value), TOK_YYEOF);
}

TEST_F(LexerTest, EndOfFileInsideAStringIsReportedOnce) {
  EXPECT_EQ(Lex("\"abc"), "'\"' EOF");
  TokenValue value;
  EXPECT_EQ(NextToken(state, value), TOK_END_OF_FILE);
  EXPECT_EQ(Messages().size(), 1u);
}

// Each token with the file and line it reports at.
std::string Positions(CompilerState& state, const std::string& bytes) {
  SetLexerInput(state, bytes);
  std::string out;
  for (int guard = 0; guard < 1000; ++guard) {
    TokenValue value;
    const int code = NextToken(state, value);
    if (code == TOK_END_OF_FILE || code == TOK_YYEOF) break;
    out += state.currentFileName + ":" + std::to_string(state.currentLine) + ":" + state.lexer.tokenText + " ";
  }
  return out;
}

TEST_F(LexerTest, LineMarkersSetFileAndLine) {
  const TokenCase cases[] = {
      {"a\n#line 41 \"main.txt\"\nb", "/proj/main.t16:1:a main.txt:42:b "},
      {"#line 41 \"main.txt\" x\ny", "main.txt:41:x main.txt:42:y "},
      {"\n#  line\t7 \t\"b.t16\"\nz", "b.t16:8:z "},
      {"#line 0 \"\"\nz", ":1:z "},
      {"a#line 5 \"x\"\n", "/proj/main.t16:1:a /proj/main.t16:1:# /proj/main.t16:1:line /proj/main.t16:1:5 "
                           "/proj/main.t16:1:\" /proj/main.t16:1:x /proj/main.t16:1:\" "},
      // The "#" of a malformed marker goes on from where the reading stopped.
      {"#line 1234567890 \"x\"\nz", "/proj/main.t16:1:# /proj/main.t16:1:0 /proj/main.t16:1:\" /proj/main.t16:1:x "
                                     "/proj/main.t16:1:\" /proj/main.t16:2:z "},
      {"#line 123456 \"x\"\nz", "x:123457:z "},
      {"\"a\nb\"\nc", "/proj/main.t16:1:\" /proj/main.t16:2:a\nb /proj/main.t16:2:\" /proj/main.t16:3:c "},
      // A run of markers, each of which sets its line again, however alike.
      {"#line 3 \"a\"\n#line 3 \"a\"\n\n#line 3 \"a\"\nz", "a:4:z "},
      {"#line 3 \"a\"\n#line 3 \"a\"\n#line 3 \"ab\"\n#line 7 \"ab\"\n\nz", "ab:9:z "},
      {"#line 3 \"a\"\n#line 3 \"a\"x\nz", "a:3:x a:4:z "},
      {"#line 3 \"a\"#line 3 \"a\"\nz", "a:3:# a:3:line a:3:3 a:3:\" a:3:a a:3:\" a:4:z "},
  };
  for (const TokenCase& c : cases) {
    SetUp();
    EXPECT_EQ(Positions(state, c.text), c.tokens) << c.text;
  }
}

TEST_F(LexerTest, MarkerNamesReachTheFileSystemName) {
  const std::string russian = Utf8ToCp1251("модуль.t16");
  EXPECT_EQ(Positions(state, "#line 0 \"" + russian + "\"\nx"), "модуль.t16:1:x ");
  SetUp();
  state.lexer.markerFileNames["?.t16"] = "/proj/\xe4\xb8\xad.t16";  // a name the code page cannot hold
  EXPECT_EQ(Positions(state, "#line 0 \"?.t16\"\nx"), "/proj/\xe4\xb8\xad.t16:1:x ");
}

// A marker's name ends at its quote, within 254 bytes and before any tab or
// newline; a marker whose name does not is an ordinary "#" whose token goes on
// from where the reading of the name stopped.
TEST_F(LexerTest, MarkerNamesStopAtTheirLimits) {
  const std::string name254(254, 'n');
  const std::string unclosed = "#line 2 \"" + std::string(300, 'q');
  const std::vector<std::string> notFollowed = {"1(error): путь к компилируемому файлу не определен",
                                                "1(error): непонятный символ '#'"};
  const struct {
    std::string text;
    std::string positions;
    std::vector<std::string> messages;
  } cases[] = {
      {"#line 1 \"" + name254 + "\"\nz", name254 + ":2:z ", {}},
      {"#line 1 \"" + name254 + "n\"\nz", "/proj/main.t16:1:# /proj/main.t16:1:n /proj/main.t16:1:\" ",
       {notFollowed[0], notFollowed[1], "2(error): неожиданный конец файла"}},
      {"#line 1 \"a\tb\"\nz", "/proj/main.t16:1:# /proj/main.t16:1:b /proj/main.t16:1:\" ",
       {notFollowed[0], notFollowed[1], "2(error): неожиданный конец файла"}},
      {"#line 1 \"ab\ncd\"\nz", "/proj/main.t16:1:# /proj/main.t16:2:cd /proj/main.t16:2:\" ",
       {notFollowed[0], notFollowed[1], "3(error): неожиданный конец файла"}},
      {unclosed, "/proj/main.t16:1:# /proj/main.t16:1:" + std::string(46, 'q') + " ", notFollowed},
      {"#line 2 \"qq", "/proj/main.t16:1:# ", notFollowed},
  };
  for (const auto& c : cases) {
    SetUp();
    EXPECT_EQ(Positions(state, c.text), c.positions) << c.text;
    EXPECT_EQ(Messages(), c.messages) << c.text;
  }
}

// A token's text stays readable until the next compilation, however many
// tokens come after it, and the last token's text even when another input
// replaces the one it was read from: the parser's messages quote it.
TEST_F(LexerTest, TokenTextsOutliveTheInput) {
  std::string source;
  for (int i = 0; i < 6000; ++i) source += "name" + std::to_string(i) + " " + std::to_string(i % 1000) + " ";
  source += "\"a text\" -";
  SetLexerInput(state, source);
  std::vector<std::pair<const char*, std::string>> texts;
  for (int code = 0; code != TOK_END_OF_FILE;) {
    TokenValue value;
    code = NextToken(state, value);
    if (code != TOK_END_OF_FILE && code != '"') texts.emplace_back(value.text, state.lexer.tokenText);
  }
  ASSERT_EQ(texts.size(), 12002u);
  SetLexerInput(state, std::string(source.size(), ' '));
  EXPECT_EQ(std::string(state.lexer.tokenText), "-");
  for (const auto& [text, expected] : texts) EXPECT_STREQ(text, expected.c_str());
}

TEST_F(LexerTest, CrLfTokenizesLikeLf) {
  const std::string lf =
      "VERSION = 1.2;\nNAME = \"Зона\nдва\";\nFLAG a, b; // x\n#line 9 \"m.t16\"\nfunction f( { SHL , s } )\n";
  std::string crlf;
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const std::string expected = Positions(state, Utf8ToCp1251(lf));
  const auto expectedMessages = Messages();
  SetUp();
  EXPECT_EQ(Positions(state, Utf8ToCp1251(crlf)), expected);
  EXPECT_EQ(Messages(), expectedMessages);
  SetUp();
  EXPECT_EQ(Lex("a\rb"), "STRING(a) BAD_CHAR(\r) STRING(b) EOF");  // a lone CR is no newline
}

TEST_F(LexerTest, DeclaredNamesBecomeVariablesAndParameters) {
  state.symbols.context.currentDeclarationType = kFlag;
  PutElementToTable(state, SymbolList::kElements, "alarm", 0);
  PutElementToTable(state, SymbolList::kElements, "_alarm", 0);
  FunctionControl(state, "ray", kRayFunction);
  state.symbols.context.currentDeclarationType = kLoop;
  PutElementToTable(state, SymbolList::kElements, Utf8ToCp1251("шлейф"), 1);
  EXPECT_EQ(Lex("alarm шлейф ray other"), "VARIABLE(alarm) PARAMETER(шлейф) STRING(ray) STRING(other) EOF");
  // A name begun by "_" is one only as a run of name characters.
  EXPECT_EQ(Lex("_alarm _alarm+ _other"), "VARIABLE(_alarm) BAD_CHAR(_alarm+) STRING(_other) EOF");
  FunctionControl(state, "next", kRayFunction);
  EXPECT_EQ(Lex("шлейф"), "STRING(шлейф) EOF");
  // Every token with a text carries it, whatever else its value holds.
  SetLexerInput(state, "alarm FLAG_ON 42");
  for (const char* text : {"alarm", "FLAG_ON", "42"}) {
    TokenValue value;
    NextToken(state, value);
    ASSERT_NE(value.text, nullptr);
    EXPECT_STREQ(value.text, text);
  }
}

// A name's key is made from one load where the input holds eight bytes from
// the name's start, and from the name's own bytes near the end of the input;
// the symbol table makes it from the declared name. Names of every length,
// of Cyrillic and ASCII bytes, must find exactly their own element wherever
// they stand, and a name of the same length that differs in one byte must not.
TEST_F(LexerTest, NamesOfEveryLengthFindTheirOwnElement) {
  const std::string bytes = Utf8ToCp1251("nЯ_9яZЁёb");
  struct After {
    std::string text;
    const char* tokens;
  };
  using namespace std::string_literals;
  const After afters[] = {
      {"", "EOF"},
      {";", "';' EOF"},
      {" ;          ", "';' EOF"},
      {"\0;"s, "BAD_CHAR() ';' EOF"},
  };
  for (std::size_t length = 1; length <= kMaxTokenLength + 1; ++length) {
    std::string name(1, 'n');
    for (std::size_t i = 1; i < length; ++i) name += bytes[(i * 5 + length) % bytes.size()];
    if (length > kMaxTokenLength) name.back() = bytes[4];  // the byte past the limit begins a name of its own
    const std::string kept = name.substr(0, kMaxTokenLength);
    const std::string past = length > kMaxTokenLength ? " STRING(" + Cp1251ToUtf8(name.substr(kMaxTokenLength)) + ")" : "";
    for (const After& after : afters) {
      SetUp();
      state.symbols.context.currentDeclarationType = kFlag;
      ASSERT_NE(PutElementToTable(state, SymbolList::kElements, kept, 0), nullptr);
      EXPECT_EQ(LexBytes(name + after.text), "VARIABLE(" + Cp1251ToUtf8(kept) + ")" + past + " " + after.tokens)
          << length << " " << after.tokens;
      for (const std::size_t changed : {kept.size() - 1, kept.size() / 2, std::size_t{0}}) {
        std::string other = kept;
        other[changed] = other[changed] == 'b' ? 'n' : 'b';
        EXPECT_EQ(LexBytes(other + after.text), "STRING(" + Cp1251ToUtf8(other) + ") " + after.tokens)
            << length << " " << changed << " " << after.tokens;
      }
    }
  }
}

// Every spelling of both tables must come out of the scanner as one token
// that finds its own row (or, for a shadowed spelling, the row that wins).
// At the end of the input and with more text after it, where a spelling's
// key is read differently.
TEST_F(LexerTest, EverySpellingIsReachable) {
  for (const std::string after : {"", "          "}) {
    for (const auto& row : KeywordTable()) {
      SetUp();
      SetLexerInput(state, row.code + after);
      TokenValue value;
      const int code = NextToken(state, value);
      EXPECT_EQ(code, row.value) << Cp1251ToUtf8(row.code);
      if (row.code != std::string("\"")) {
        EXPECT_EQ(NextToken(state, value), TOK_END_OF_FILE) << Cp1251ToUtf8(row.code);
      }
    }
    for (const auto& row : NamedConstantTable()) {
      SetUp();
      SetLexerInput(state, row.code + after);
      TokenValue value;
      ASSERT_EQ(NextToken(state, value), TOK_CONSTANT) << Cp1251ToUtf8(row.code);
      EXPECT_EQ(value.constant, FindNamedConstant(row.code));
      EXPECT_EQ(value.constant->value, row.value);
      EXPECT_EQ(NextToken(state, value), TOK_END_OF_FILE);
    }
  }
}

TEST(VocabularyTest, NamedConstantsByEitherSpelling) {
  ASSERT_NE(FindNamedConstantUtf8("КНОПКА_НАЖАТА"), nullptr);
  EXPECT_EQ(FindNamedConstantUtf8("КНОПКА_НАЖАТА"), FindNamedConstantUtf8("KEY_PRESSED") + 1);
  EXPECT_EQ(FindNamedConstantUtf8("KEY_PRESSED")->group, 15);
  EXPECT_EQ(FindNamedConstantUtf8("KEY_PRESSED")->value, 2);
  EXPECT_EQ(FindNamedConstantUtf8("中"), nullptr);
  EXPECT_EQ(FindNamedConstantUtf8("key_pressed"), nullptr);
  EXPECT_STREQ(EnglishNamedConstant(17, 1)->code, "OUT_SELECTED_ON");
  EXPECT_EQ(Cp1251ToUtf8(RussianNamedConstant(17, 1)->code), "ВКЛЮЧИТЬ_ВЫХОД");
  EXPECT_EQ(EnglishNamedConstant(17, 9), nullptr);
  // Its English row is spelled with a Cyrillic letter.
  EXPECT_EQ(FindNamedConstantUtf8("FLAG_STATE_2"), nullptr);
}

// Bad input ends in tokens and messages, never in a crash or a hang.
TEST_F(LexerTest, HostileInputTerminates) {
  std::mt19937 random(16);
  std::string noise(1 << 20, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  using namespace std::string_literals;
  const std::string nulls = "FLAG a\0b;\0\0\"\0\""s + std::string(1000, '\0');
  const std::string longLine = std::string(10 << 20, 'x') + " " + std::string(1 << 20, '-');
  for (const std::string* input : {&std::as_const(noise), &nulls, &longLine}) {
    SetUp();
    SetLexerInput(state, *input);
    const auto start = std::chrono::steady_clock::now();
    int code = 0;
    std::size_t tokens = 0;
    do {
      TokenValue value;
      code = NextToken(state, value);
      ++tokens;
    } while (code != TOK_END_OF_FILE && code != TOK_YYEOF && tokens <= input->size() + 1);
    EXPECT_LE(tokens, input->size() + 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  }
}

}  // namespace
}  // namespace t16
