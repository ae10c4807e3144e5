// The parser: the LALR(1) automaton of the language's grammar, whose rule
// actions do all the compiling.
#pragma once

#include <string>

#include "compiler/frontend/compiler_state.h"

namespace t16 {

// The parse stage of the driver: starts the lexer on the preprocessed text
// and parses it; whether the compilation failed is the state's error flag.
void ParseSource(CompilerState& state, std::string text);

}  // namespace t16
