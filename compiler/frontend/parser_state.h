// State of the parser's actions that outlives one rule, part of the compiler
// state and reset with it.
#pragma once

namespace t16 {

struct ParserState {
  // The name-kind switch: whether the next NAME line names a ray function's
  // type (set at a ray function's head) or the program (cleared by VERSION).
  bool blocNameIsRayType = false;
  // The terminal of the Message statement under way came from a key
  // parameter, so its 128 + k passes the terminal range check.
  bool terminalFromParameter = false;
};

}  // namespace t16
