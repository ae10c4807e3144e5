#include "compiler_state.h"

namespace t16 {

void ResetCompilerState(CompilerState& state, const std::string& sourcePath) {
  const std::uint16_t lastChecksum = state.lastChecksum;
  ConfigImage& image = state.image;
  state.currentLine = 1;
  state.currentFileName = sourcePath;
  state.errorFlag = false;
  state.warningFlag = false;
  state.simulatableFlag = true;
  state.forSimulation = false;
  const auto slash = sourcePath.find_last_of("/\\");
  state.workingDirectory = slash == std::string::npos ? std::string() : sourcePath.substr(0, slash + 1);
  state.messages.Clear();
  state.lastChecksum = lastChecksum;
  InitImage(image);
  state.CurrentCommandNumber = 1;
  state.currentListStart = 1;
  state.encoder = EncoderState{};
  state.lexer = LexerState{};
  state.symbols = SymbolTables{};
}

}  // namespace t16
