// The compiler's state: one object per compiler, owned by its user (the
// application, the command line, a test) and passed to every stage.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "compiler/frontend/diagnostics.h"
#include "image/image.h"
#include "compiler/frontend/lexer_state.h"
#include "compiler/frontend/parser_state.h"
#include "compiler/frontend/symbol_table.h"

namespace t16 {

// The bookkeeping of the IF levels open in the current function body.
struct EncoderState {
  std::uint8_t nestingDepth = 0;  // 0..24
  // Entry d: the skip command that the open level at depth d patches.
  std::array<std::uint16_t, 25> openSkips{};
  // Levels opened past the 24th: reported, never recorded, closed unpatched.
  std::uint8_t refusedLevels = 0;
  // The values the condition being encoded leaves on the panel's evaluation
  // stack so far, and whether it has been refused for needing too many.
  int conditionStackDepth = 0;
  bool conditionTooDeep = false;
};

// Every member's initialiser is its value after the reset that starts each
// compilation (ResetCompilerState).
struct CompilerState {
  int currentLine = 1;
  std::string currentFileName;  // UTF-8, as the file system names it; the file line of a diagnostic
  bool errorFlag = false;
  bool simulatableFlag = true;
  bool forSimulation = false;
  std::string workingDirectory;  // with its trailing separator
  // The paths as the preprocessor opened them: the source first, then each
  // included file once, in the order of their includes.
  std::vector<std::string> projectFiles;
  MessageList messages;

  ConfigImage image;  // the image the code generator writes
  std::uint16_t currentCommandNumber = 1;
  std::uint16_t currentListStart = 1;
  EncoderState encoder;
  std::array<std::uint8_t, 8> overflowRecord{};  // where a refused command goes

  LexerState lexer;
  SymbolTables symbols;
  ParserState parser;
};

// Starts a compilation of sourcePath: every member back to its initialiser,
// the image initialised, the current file and the
// working directory (the directory of sourcePath, with its trailing
// separator) taken from sourcePath.
void ResetCompilerState(CompilerState& state, const std::string& sourcePath);

}  // namespace t16
