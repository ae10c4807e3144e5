// State of the lexical analyser, part of the compiler state.
#pragma once

#include <string>

namespace t16 {

struct LexerState {
  std::string tokenText;  // at most 90 bytes, Windows-1251
  int lastCharacter = 0;
  int stringState = 0;  // 0 normal, 2 after an opening quote, 1 closing quote next
  bool stopFlag = false;
};

}  // namespace t16
