// State of the parser's actions that outlives one rule, part of the compiler
// state and reset with it.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace t16 {

struct SymbolTables;

// The compiler's table of declared names, fixed when the whole program has
// been parsed: the ray functions' names, then the declared elements', in
// declaration order (Windows-1251). Until the next compilation resets them
// the lists only grow, so the table is their first entries as the parse left
// them: it keeps how many, not a copy of every name.
struct DeclaredNames {
  std::size_t functions = 0;
  std::size_t elements = 0;
  // The names, each a view of its list's element.
  std::vector<std::string_view> Of(const SymbolTables& symbols) const;
};

struct ParserState {
  // The name-kind switch: whether the next NAME line names a ray function's
  // type (set at a ray function's head) or the program (cleared by VERSION).
  bool blocNameIsRayType = false;
  // The terminal of the Message statement under way came from a key
  // parameter, so its 128 + k passes the terminal range check.
  bool terminalFromParameter = false;
  DeclaredNames declaredNames;
  int syntaxErrors = 0;
};

}  // namespace t16
