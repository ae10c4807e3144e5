#include "compiler/parser/parser.h"

#include <type_traits>
#include <utility>

#include "image/cp1251.h"
#include "compiler/frontend/diagnostics.h"
#include "image/format_text.h"
#include "compiler/parser/grammar.h"
#include "compiler/parser/parser_support.h"

int yyparse(t16::CompilerState& state);

namespace t16 {

namespace {

static_assert(std::is_trivially_copyable_v<TokenValue>, "the parser's stacks move values with memcpy");

}  // namespace

void ParseSource(CompilerState& state, std::string text) {
  SetLexerInput(state, std::move(text));
  // How the parse ended is not asked: its errors are reported as it goes,
  // and the state's error flag says whether the compilation failed.
  yyparse(state);
}

namespace parser_support {

void SetDeclarationType(CompilerState& state, std::int32_t type) { state.symbols.context.currentDeclarationType = type; }

void DeclareVariable(CompilerState& state, std::string_view name) {
  PutElementToTable(state, SymbolList::kElements, name, 0);
}

void DeclareParameter(CompilerState& state, std::int32_t type, std::string_view name, std::string_view title,
                      std::string_view description) {
  SetDeclarationType(state, type);
  codegen::PutParameterData(state, name, title, description);
  SetDeclarationType(state, 0);
}

void CheckBlocNameLength(CompilerState& state, std::string_view text) {
  codegen::CheckTextLength(state, state.parser.blocNameIsRayType ? codegen::TextField::kRayTypeName
                                                                  : codegen::TextField::kConfigName, text);
}

}  // namespace parser_support

}  // namespace t16

// The text bison passes ("syntax error", "memory exhausted") is not shown:
// the message says what the lexer last saw, which is what the user can fix.
void yyerror(t16::CompilerState& state, const char* /*message*/) {
  using namespace t16;
  const std::string& text = state.lexer.tokenText;
  if (FindElement(state, SymbolList::kElements, text) != nullptr) {
    ReportRedefinition(state, text);
  } else if (state.lexer.lastCharacter == kEndOfFileCharacter) {
    ReportError(state, kUnexpectedEndText);
  } else {
    ReportError(state, FormatText("элемент '%s' не уместен", Cp1251ToUtf8(text).c_str()));
  }
}
