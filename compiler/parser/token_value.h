// What the lexer hands the parser with each token. Kept apart from the lexer
// so that the generated grammar header, which the lexer includes for the token
// codes, needs nothing else.
#pragma once

#include <cstdint>
#include <type_traits>

namespace t16 {

struct CompilerState;
struct DeclaredElement;
struct VocabularyEntry;

// The value handed to the parser with a token. Trivially copyable: the
// parser's stacks move it with memcpy. text is set for every token but the
// end of the file and of the input (it points into storage that lives until
// the next compilation: the token's text, a constant's or an element's name);
// number is set for NUMBER, constant for CONSTANT, element for VARIABLE and
// PARAMETER.
struct TokenValue {
  const char* text;
  std::int32_t number;
  const VocabularyEntry* constant;
  const DeclaredElement* element;
};
static_assert(std::is_trivially_copyable_v<TokenValue>);

}  // namespace t16
