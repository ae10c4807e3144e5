// The lexical analyser: the parser pulls one token at a time from the
// preprocessed text held in the compiler state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "compiler/frontend/source_text.h"
// The token codes are the grammar's (TOK_NAME, TOK_STRING, …, TOK_YYEOF for
// the end of the input); a punctuation token is its own character.
#include "compiler/parser/grammar.h"
#include "compiler/parser/token_value.h"

namespace t16 {

// What the lexer, inside a string, and the parser, at a syntax error, report
// when the input ends.
inline constexpr const char* kUnexpectedEndText = "неожиданный конец файла";

inline constexpr std::size_t kMaxTokenLength = 90;
inline constexpr std::size_t kMaxNumberDigits = 8;

// Starts the lexer on a new text (the preprocessor's output); keeps the rest
// of the lexer state as the reset left it.
void SetLexerInput(CompilerState& state, std::string text);

// The next token code; sets value.
int NextToken(CompilerState& state, TokenValue& value);

// Where the token whose first byte is at start ends, as the lexer cuts it.
std::size_t TokenEnd(std::string_view text, std::size_t start);

}  // namespace t16
