// The compiler's state: one object per compiler, owned by its user (the
// application, the command line, a test) and passed to every stage.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/frontend/diagnostics.h"
#include "image/image.h"
#include "compiler/frontend/lexer_state.h"
#include "compiler/frontend/parser_state.h"
#include "compiler/frontend/symbol_table.h"
#include "platform/file_read.h"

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

// A token as the lexer handed it to the parser: its code is the grammar's
// (compiler/parser/grammar.h); a named constant or a declared element has
// its row or element.
struct SeenToken {
  int code = 0;
  const VocabularyEntry* constant = nullptr;
  const DeclaredElement* element = nullptr;
  std::string_view text;  // its bytes; a string's content without the quotes
  // Of its first byte in the lexer's input; npos where its bytes are not one
  // piece of the input (a token joined after a malformed #line marker).
  std::size_t offset = 0;
  int line = 0;  // of its first byte, in state.currentFileName
};

// What a tool that follows a compilation as it runs (the editor's knowledge
// of the program) gives the compiler; all empty for a plain compilation,
// which they then cost nothing. The reset keeps them.
struct CompilerHooks {
  // Reads a source or included file instead of the file system, as
  // ReadFileWhole would: the editor's unsaved text stands in for the file.
  std::function<ReadResult(const std::string& path, std::size_t maxBytes)> readSource;
  // Every token the lexer hands the parser, but the end of the input.
  std::function<void(const CompilerState&, const SeenToken&)> tokenRead;
  // Every element or ray function stored in the symbol table.
  std::function<void(const CompilerState&, SymbolList, const DeclaredElement&)> declared;
  // Every diagnostic, just after it went into the message list.
  std::function<void(const CompilerState&, const Diagnostic&)> reported;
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
  CompilerHooks hooks;  // kept by the reset
};

// Starts a compilation of sourcePath: every member back to its initialiser,
// the image initialised, the current file and the
// working directory (the directory of sourcePath, with its trailing
// separator) taken from sourcePath. The hooks are kept.
void ResetCompilerState(CompilerState& state, const std::string& sourcePath);

}  // namespace t16
