// The compiler's state: one object per compiler, owned by its user (the
// application, the command line, a test) and passed to every stage.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "diagnostics.h"
#include "image.h"
#include "lexer_state.h"
#include "symbol_table.h"

namespace t16 {

struct EncoderState {
  std::uint8_t NestingDepth = 0;
  std::array<std::uint16_t, 25> CommandNumberSaver{};
};

struct CompilerState {
  std::uint16_t currentLine = 1;
  std::string currentFileName;  // UTF-8, as the file system names it
  bool errorFlag = false;
  bool warningFlag = false;
  bool simulatableFlag = true;
  bool forSimulation = false;
  std::string workingDirectory;  // with its trailing separator
  MessageList messages;
  std::uint16_t lastChecksum = 0;

  ConfigImage image;  // the image the code generator writes (MyConfig)
  std::uint16_t CurrentCommandNumber = 1;
  std::uint16_t currentListStart = 1;
  EncoderState encoder;
  std::array<std::uint8_t, 8> overflowRecord{};  // where a refused command goes

  LexerState lexer;
  SymbolTables symbols;
};

// Resets everything but the working directory's previous value and the last
// checksum; initialises the image.
void ResetCompilerState(CompilerState& state, const std::string& sourcePath);

}  // namespace t16
