// State of the lexical analyser, part of the compiler state.
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <string>

namespace t16 {

inline constexpr int kEndOfFileCharacter = -1;

struct LexerState {
  std::string input;          // the preprocessed text, Windows-1251
  std::size_t position = 0;   // next byte of input to read
  std::string tokenText;      // at most 90 bytes, Windows-1251
  int lastCharacter = 0;      // a byte (0..255) or kEndOfFileCharacter
  int stringState = 0;        // 0 normal, 2 after an opening quote, 1 closing quote next
  bool stopFlag = false;

  // Every text handed out as a token value; the parser and the symbol table
  // hold pointers into it until the next compilation starts.
  std::deque<std::string> texts;

  // File names as #line markers carry them (Windows-1251) to the names the
  // file system uses (UTF-8), for names that do not survive the round trip
  // through the code page. Filled by the preprocessor.
  std::map<std::string, std::string> markerFileNames;
};

}  // namespace t16
