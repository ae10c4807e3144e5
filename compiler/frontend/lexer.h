// The lexical analyser: the parser pulls one token at a time from the
// preprocessed text held in the compiler state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

// The token codes are the grammar's (TOK_NAME, TOK_STRING, …, TOK_YYEOF for
// the end of the input); a punctuation token is its own character.
#include "grammar.h"
#include "compiler/frontend/token_value.h"
#include "compiler/frontend/vocabulary.h"

namespace t16 {


inline constexpr std::size_t kMaxTokenLength = 90;
inline constexpr std::size_t kMaxNumberDigits = 8;

// Starts the lexer on a new text (the preprocessor's output); keeps the rest
// of the lexer state as the reset left it.
void SetLexerInput(CompilerState& state, std::string text);

// The next token code; sets value.
int NextToken(CompilerState& state, TokenValue& value);

// Where the token whose first byte is at start ends, as the lexer cuts it.
std::size_t TokenEnd(std::string_view text, std::size_t start);

// Position of a one-character string in the separator list, or -1.
int SeparatorIndex(std::string_view character);

bool IsLetter(unsigned char c);
bool IsDigit(unsigned char c);
// A letter or "_", which begins a name; a name goes on with these and digits.
bool StartsName(unsigned char c);
bool IsNameCharacter(unsigned char c);

// Directives, shared with the preprocessor. ReadDirectiveWord is called with
// position just after a "#"; it leaves position after the word it found, or
// just after the "#" when there is none.
enum class Directive { kNone, kInclude, kDefine, kLine };
Directive ReadDirectiveWord(std::string_view text, std::size_t& position);

// The newlines in text: the one way the front end counts lines it skips.
int CountNewlines(std::string_view text);

// The bytes as a text stream reads them: every CR LF pair becomes one newline
// (a lone CR stays an ordinary character).
std::string CollapseCrLf(std::string_view bytes);

}  // namespace t16
