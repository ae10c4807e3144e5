/*
 * Joins the bison-generated parser to the rest of the compiler. ParseSource loads the text into
 * the lexer state and runs yyparse, which works on that same CompilerState. The parser_support
 * functions pass declarations on to the symbol tables and the code generator, with the declaration
 * type travelling through the symbol context instead of as an argument. Syntax errors come back
 * through yyerror, which counts them in the state and words the message from what the lexer last
 * read. Compile-time checks hold the lexer's and the grammar's token codes together.
 */
#include "parser.h"

#include <iterator>
#include <type_traits>
#include <utility>

#include "cp1251.h"
#include "diagnostics.h"
#include "grammar.h"
#include "parser_support.h"

// Bison generates this function at global scope, so its declaration has to stand outside the
// namespace.
int yyparse(t16::CompilerState& state);

namespace t16 {

namespace {

// The grammar's tokens carry the lexer's codes, one row a token.
constexpr int kTokenCodes[][2] = {
    {TOK_NAME, NAME},
    {TOK_STRING, STRING},
    {TOK_END_OF_FILE, END_OF_FILE},
    {TOK_BAD_CHAR, BAD_CHAR},
    {TOK_FUNCTION, FUNCTION},
    {TOK_BEFORE, BEFORE},
    {TOK_AFTER, AFTER},
    {TOK_IF, IF},
    {TOK_ELSE, ELSE},
    {TOK_OR, OR},
    {TOK_AND, AND},
    {TOK_COMPARE, COMPARE},
    {TOK_KW_SET_TMR, KW_SET_TMR},
    {TOK_KW_VERSION, KW_VERSION},
    {TOK_KW_PREVIOUS, KW_PREVIOUS},
    {TOK_KW_MESSAGE, KW_MESSAGE},
    {TOK_UNUSED_274, UNUSED_274},
    {TOK_KW_SOUND, KW_SOUND},
    {TOK_KW_SELECTED, KW_SELECTED},
    {TOK_KW_CURRENT_RAY, KW_CURRENT_RAY},
    {TOK_KW_NOT_RAY, KW_NOT_RAY},
    {TOK_KW_ALL_TERMINALS, KW_ALL_TERMINALS},
    {TOK_KW_EVENT, KW_EVENT},
    {TOK_KW_SHL, KW_SHL},
    {TOK_KW_OUT, KW_OUT},
    {TOK_KW_KEY, KW_KEY},
    {TOK_KW_FLAG, KW_FLAG},
    {TOK_KW_TIMER, KW_TIMER},
    {TOK_KW_SFLAG, KW_SFLAG},
    {TOK_KW_TIME, KW_TIME},
    {TOK_KW_MESSAGE_TYPE, KW_MESSAGE_TYPE},
    {TOK_KW_EVENT_TYPE, KW_EVENT_TYPE},
    {TOK_Q_SHL_KM2_CURRENT, Q_SHL_KM2_CURRENT},
    {TOK_Q_SHL_KM6_CURRENT, Q_SHL_KM6_CURRENT},
    {TOK_Q_VK_KEY_CURRENT, Q_VK_KEY_CURRENT},
    {TOK_Q_CODE_CURRENT, Q_CODE_CURRENT},
    {TOK_Q_ZR_CURRENT, Q_ZR_CURRENT},
    {TOK_Q_OUT_KM2_CURRENT, Q_OUT_KM2_CURRENT},
    {TOK_Q_OUT_KM6_CURRENT, Q_OUT_KM6_CURRENT},
    {TOK_Q_CEPP_CURRENT, Q_CEPP_CURRENT},
    {TOK_Q_VK_LED_CURRENT, Q_VK_LED_CURRENT},
    {TOK_Q_TERM_CURRENT, Q_TERM_CURRENT},
    {TOK_Q_VK_SOUND, Q_VK_SOUND},
    {TOK_Q_SHL_KM2_PREV, Q_SHL_KM2_PREV},
    {TOK_Q_SHL_KM6_PREV, Q_SHL_KM6_PREV},
    {TOK_Q_VK_KEY_PREV, Q_VK_KEY_PREV},
    {TOK_Q_CODE_PREV, Q_CODE_PREV},
    {TOK_Q_ZR_PREV, Q_ZR_PREV},
    {TOK_Q_OUT_KM2_PREV, Q_OUT_KM2_PREV},
    {TOK_Q_OUT_KM6_PREV, Q_OUT_KM6_PREV},
    {TOK_Q_CEPP_PREV, Q_CEPP_PREV},
    {TOK_Q_VK_LED_PREV, Q_VK_LED_PREV},
    {TOK_Q_TERM_PREV, Q_TERM_PREV},
    {TOK_Q_ZR_SELECTED, Q_ZR_SELECTED},
    {TOK_Q_OUT_KM2_SELECTED, Q_OUT_KM2_SELECTED},
    {TOK_Q_OUT_KM6_SELECTED, Q_OUT_KM6_SELECTED},
    {TOK_Q_CEPP_SELECTED, Q_CEPP_SELECTED},
    {TOK_Q_VK_LED_SELECTED, Q_VK_LED_SELECTED},
    {TOK_Q_KEY_TYPE, Q_KEY_TYPE},
    {TOK_Q_OUT_TYPE, Q_OUT_TYPE},
    {TOK_A_SET_PARAM_VK_SOUND, A_SET_PARAM_VK_SOUND},
    {TOK_A_SET_DIRECT_ZR, A_SET_DIRECT_ZR},
    {TOK_A_SET_DIRECT_OUT_KM2, A_SET_DIRECT_OUT_KM2},
    {TOK_A_SET_DIRECT_OUT_KM6, A_SET_DIRECT_OUT_KM6},
    {TOK_A_SET_DIRECT_CEPP, A_SET_DIRECT_CEPP},
    {TOK_A_SET_DIRECT_VK_LED, A_SET_DIRECT_VK_LED},
    {TOK_A_SET_DIRECT_VK_SOUND, A_SET_DIRECT_VK_SOUND},
    {TOK_A_SET_TERM_LED, A_SET_TERM_LED},
    {TOK_A_SET_TIMER_PARAM, A_SET_TIMER_PARAM},
    {TOK_UNUSED_327, UNUSED_327},
    {TOK_A_SAVE_EVENT_SHL_PARAM, A_SAVE_EVENT_SHL_PARAM},
    {TOK_A_SAVE_EVENT_KEY_PARAM, A_SAVE_EVENT_KEY_PARAM},
    {TOK_A_SAVE_EVENT_SHL_KM2, A_SAVE_EVENT_SHL_KM2},
    {TOK_A_SAVE_EVENT_SHL_KM6, A_SAVE_EVENT_SHL_KM6},
    {TOK_A_SET_CURRENT_RAY_FLAG, A_SET_CURRENT_RAY_FLAG},
    {TOK_A_SET_DIRECT_RAY_FLAG, A_SET_DIRECT_RAY_FLAG},
    {TOK_A_SET_PCN, A_SET_PCN},
    {TOK_Q_GET_CURRENT_RAY_FLAG, Q_GET_CURRENT_RAY_FLAG},
    {TOK_Q_GET_DIRECT_RAY_FLAG, Q_GET_DIRECT_RAY_FLAG},
    {TOK_NUMBER, NUMBER},
    {TOK_VARIABLE, VARIABLE},
    {TOK_PARAMETER, PARAMETER},
    {TOK_CONSTANT, CONSTANT},
};

// Compares the two codes in each row, then the number of rows with the size of the code range.
// Bison numbers named tokens from 258, so a last code of 260 would call for 260 - 258 + 1 = 3
// rows; a token added to the grammar without a row here stops the build.
constexpr bool TokenCodesAgree() {
  for (const auto& row : kTokenCodes)
    if (row[0] != row[1]) return false;
  return std::size(kTokenCodes) == kLastTokenCode - 258 + 1;
}
static_assert(TokenCodesAgree());
static_assert(std::is_trivially_copyable_v<TokenValue>, "the parser's stacks move values with memcpy");

}  // namespace

// Lists the first functions and then the first elements, as many of each as were counted when the
// snapshot was taken; entries appended later are left out. Both tables must still hold at least
// that many entries. The result is made of views, which do not own the characters of the names.
std::vector<std::string_view> DeclaredNames::Of(const SymbolTables& symbols) const {
  std::vector<std::string_view> names;
  names.reserve(functions + elements);
  for (std::size_t i = 0; i < functions; ++i) names.emplace_back(symbols.functions[i].name);
  for (std::size_t i = 0; i < elements; ++i) names.emplace_back(symbols.elements[i].name);
  return names;
}

// Returns bison's result: 0 when the input was accepted, nonzero when parsing failed.
int Parse(CompilerState& state) { return yyparse(state); }

// The input has to be set first, because yyparse pulls its tokens from the state. The parser's
// result is dropped here; syntax errors remain visible in state.parser.syntaxErrors.
void ParseSource(CompilerState& state, std::string text) {
  SetLexerInput(state, std::move(text));
  Parse(state);
}

namespace parser_support {

void SetDeclarationType(CompilerState& state, std::int32_t type) { state.symbols.context.currentDeclarationType = type; }

void DeclareVariable(CompilerState& state, std::string_view name) {
  PutElementToTable(state, SymbolList::kElements, name, 0);
}

// The type is not an argument of PutParameterData, so it is set in the context just for that call.
// Afterwards it goes back to 0, not to its earlier value, so a declaration that follows must set
// its own type.
void DeclareParameter(CompilerState& state, std::int32_t type, std::string_view name, std::string_view title,
                      std::string_view description) {
  SetDeclarationType(state, type);
  codegen::PutParameterData(state, name, title, description);
  SetDeclarationType(state, 0);
}

// The same text is checked by one of two rules, chosen by a flag that must be set in the parser
// state before this call.
void CheckBlocNameLength(CompilerState& state, std::string_view text) {
  if (state.parser.blocNameIsRayType) {
    codegen::CheckRayTypeNameLength(state, text);
  } else {
    codegen::CheckConfigNameLength(state, text);
  }
}

// Stores only the two table sizes, functions first, and no names; DeclaredNames::Of turns them
// back into names later.
void CopyDeclaredNames(CompilerState& state) {
  state.parser.declaredNames = {state.symbols.functions.size(), state.symbols.elements.size()};
}

}  // namespace parser_support

}  // namespace t16

// The text bison passes ("syntax error", "memory exhausted") is not shown:
// the message says what the lexer last saw, which is what the user can fix.
void yyerror(t16::CompilerState& state, const char* /*message*/) {
  using namespace t16;
  ++state.parser.syntaxErrors;
  // The conversion makes a temporary string, which the const reference keeps alive to the end of
  // the function. It stays in Windows-1251 for the lookup and becomes UTF-8 only in the messages.
  const std::string& text = state.lexer.tokenText;
  // The order of the tests decides the message: a token that names a known element is reported as
  // redefined even when the lexer has already reached the end of the input.
  if (FindElement(state, SymbolList::kElements, text) != nullptr) {
    ReportError(state, FormatText("элемент '%s' переопределен", Cp1251ToUtf8(text).c_str()));
  } else if (state.lexer.lastCharacter == kEndOfFileCharacter) {
    ReportError(state, "неожиданный конец файла");
  } else {
    ReportError(state, FormatText("элемент '%s' не уместен", Cp1251ToUtf8(text).c_str()));
  }
}
