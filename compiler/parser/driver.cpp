#include "compiler/parser/driver.h"

#include <utility>

#include "compiler/frontend/diagnostics.h"
#include "platform/file_identity.h"
#include "compiler/parser/parser.h"
#include "compiler/frontend/preprocessor.h"
#include "compiler/frontend/work_path.h"

namespace t16 {

namespace {

// This build writes no trace files, but their paths are still built, so that
// a working directory too long for the compiler's files fails the compilation
// as it always has.
constexpr const char* kTraceFiles[] = {"out.t16", "res.t16", "inf.t16"};

}  // namespace

// The preprocessor keeps its intermediate texts in memory and there are no
// trace files: a compilation creates nothing in the source's folder and
// therefore deletes nothing there either. A file of the user's that happens to
// bear one of the old temporary names is never touched.
int Compile(CompilerState& state, const std::string& sourcePath, bool forSimulation) {
  ResetCompilerState(state, sourcePath);
  for (const char* name : kTraceFiles) MakeWorkPath(state, name);

  state.messages.AppendMessage("Обрабатываемый файл " + sourcePath + "...... ");
  state.messages.AppendMessage("Препроцессор...... ");
  PreprocessedSource source = Preprocess(state, sourcePath);
  if (!source.opened) return kSourceNotOpened;

  state.messages.AppendMessage("Компилятор...... ");
  state.forSimulation = forSimulation;
  if (source.failed) {
    state.errorFlag = true;  // the preprocessor has said why
  } else {
    ParseSource(state, std::move(source.text));
  }

  if (state.errorFlag) {
    state.messages.AppendMessage("...Компиляция файла не выполнена.");
    return kCompileFailed;
  }
  state.messages.AppendMessage("...Компиляция файла успешно завершена.");
  state.lastChecksum = SealImage(state.image);
  return state.simulatableFlag ? kCompiledOk : kCompiledNotSimulatable;
}

std::optional<std::size_t> ProjectFileNamedBy(const std::vector<std::string>& projectFiles, const std::string& output) {
  for (std::size_t i = 0; i < projectFiles.size(); ++i) {
    if (SameFile(output, projectFiles[i])) return i;
  }
  return std::nullopt;
}

}  // namespace t16
