#include "driver.h"

#include "diagnostics.h"

namespace t16 {

namespace {

// The trace files are not produced by this build, but their paths are still
// built so that a working directory too long for them fails the compilation.
constexpr const char* kTraceFiles[] = {"out.t16", "res.t16", "inf.t16"};

}  // namespace

int Compile(CompilerState& state, const std::string& sourcePath, bool forSimulation, const CompileStages& stages) {
  ResetCompilerState(state, sourcePath);
  for (const char* name : kTraceFiles) MakeWorkPath(state, name);

  state.messages.AppendMessage(FormatText("Обрабатываемый файл %s...... ", sourcePath.c_str()));
  state.messages.AppendMessage("Препроцессор...... ");
  const PreprocessedSource source = stages.preprocess(state, sourcePath);
  if (!source.opened) return kSourceNotOpened;

  state.messages.AppendMessage("Компилятор...... ");
  state.forSimulation = forSimulation;
  if (source.failed) {
    state.errorFlag = true;
  } else {
    stages.parse(state, source.text);
  }

  if (state.errorFlag) {
    state.messages.AppendMessage("...Компиляция файла не выполнена.");
    return kCompileFailed;
  }
  state.messages.AppendMessage("...Компиляция файла успешно завершена.");
  state.lastChecksum = SealImage(state.image);
  if (stages.loadSimulatorModel) stages.loadSimulatorModel(state);
  return state.simulatableFlag ? kCompiledOk : kCompiledNotSimulatable;
}

}  // namespace t16
