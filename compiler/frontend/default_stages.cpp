#include "driver.h"
#include "parser.h"
#include "preprocessor.h"

namespace t16 {

// The simulator's loader is not the compiler's to know: whoever owns a model
// sets loadSimulatorModel on the stages it passes to Compile.
CompileStages DefaultCompileStages() {
  CompileStages stages;
  stages.preprocess = Preprocess;
  stages.parse = ParseSource;
  return stages;
}

}  // namespace t16
