// The parser: the LALR(1) automaton of the language's grammar, whose rule
// actions do all the compiling.
#pragma once

#include <string>

#include "compiler/frontend/compiler_state.h"

namespace t16 {

enum ParseResult : int { kParseAccepted = 0, kParseAbandoned = 1, kParseStackOverflow = 2 };

// Parses the text the lexer was started on. The result says how the parse
// ended; whether the compilation failed is the state's error flag.
int Parse(CompilerState& state);

// The parse stage of the driver: starts the lexer on the preprocessed text
// and parses it.
void ParseSource(CompilerState& state, std::string text);

}  // namespace t16
