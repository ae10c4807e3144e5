// What the grammar's actions see: the token value's parts, the small actions
// of the declaration rules, and the glue between the generated parser and the
// lexer. Included by the generated parser only (and by parser.cpp).
#pragma once

#include <cstdint>
#include <string_view>

#include "compiler/codegen/actions.h"
#include "compiler/frontend/compiler_state.h"
#include "compiler/codegen/conditions.h"
#include "compiler/codegen/control_flow.h"
#include "compiler/codegen/declarations.h"
#include "compiler/parser/lexer.h"
#include "compiler/frontend/symbol_table.h"
#include "compiler/frontend/vocabulary.h"
#include "image/panel_codes.h"

namespace t16::parser_support {

using panel::kAllTerminals;
using panel::kCurrentRay;
using panel::kNotRay;

inline std::string_view Text(const TokenValue& value) { return value.text ? std::string_view(value.text) : std::string_view(); }
inline std::uint32_t Number(const TokenValue& value) { return static_cast<std::uint32_t>(value.number); }
inline const DeclaredElement& Element(const TokenValue& value) { return *value.element; }
inline const VocabularyEntry& Constant(const TokenValue& value) { return *value.constant; }

// The current declaration type that the next declared names take.
void SetDeclarationType(CompilerState& state, std::int32_t type);
// A name of a FLAG, TIMER or SFLAG declaration.
void DeclareVariable(CompilerState& state, std::string_view name);
// A ray-function parameter of the given type.
void DeclareParameter(CompilerState& state, std::int32_t type, std::string_view name, std::string_view title,
                      std::string_view description);
// NAME = "..." ; checked against the program's or the ray type's limit.
void CheckBlocNameLength(CompilerState& state, std::string_view text);
}  // namespace t16::parser_support

// The generated parser's entry points (pure, the state passed through).
// The parser asks for every token through yylex: it is the lexer's own
// entry, which sets the whole value, with no call of its own in between.
inline int yylex(t16::TokenValue* value, t16::CompilerState& state) { return t16::NextToken(state, *value); }
void yyerror(t16::CompilerState& state, const char* message);
