// The compilation driver: the one entry point of the compiler.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "compiler/frontend/compiler_state.h"
#include "compiler/frontend/preprocessor.h"

namespace t16 {

enum CompileStatus : int {
  kCompiledOk = 0,
  kCompiledNotSimulatable = 2,
  kCompileFailed = 3,
  kSourceNotOpened = 5,
};

// Compiles the source file at sourcePath (UTF-8) into state.image: reset,
// preprocess, parse, and seal the image after an error-free parse. The
// compiler knows nothing of the simulator: whoever owns a model loads the
// sealed image into it (sim::CompileAndLoad).
int Compile(CompilerState& state, const std::string& sourcePath, bool forSimulation);

// The statuses after which state.image is sealed and may be used.
inline bool ImageSealed(int status) { return status == kCompiledOk || status == kCompiledNotSimulatable; }

// The code file may not replace a file of the project it was compiled from:
// the index in projectFiles (the source first, then the included files) of
// the file `output` names, nullopt when it names none of them. Paths UTF-8.
std::optional<std::size_t> ProjectFileNamedBy(const std::vector<std::string>& projectFiles, const std::string& output);

}  // namespace t16
