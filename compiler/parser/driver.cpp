#include "compiler/parser/driver.h"

#include <utility>

#include "compiler/frontend/diagnostics.h"
#include "platform/file_identity.h"
#include "compiler/parser/parser.h"
#include "compiler/frontend/preprocessor.h"
#include "compiler/frontend/work_path.h"

namespace t16 {

namespace {

// The working directory must leave room for these names: one too long for
// any of them fails the compilation with the path-length error, though no
// file of that name is written.
constexpr const char* kNamesTheDirectoryMustHold[] = {"out.t16", "res.t16", "inf.t16"};

}  // namespace

// The preprocessor keeps its intermediate texts in memory: a compilation
// creates nothing in the source's folder and therefore deletes nothing there
// either, also no file of the user's that bears one of the names above.
int Compile(CompilerState& state, const std::string& sourcePath, bool forSimulation) {
  ResetCompilerState(state, sourcePath);
  for (const char* name : kNamesTheDirectoryMustHold) MakeWorkPath(state, name);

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
  SealImage(state.image);
  return state.simulatableFlag ? kCompiledOk : kCompiledNotSimulatable;
}

std::optional<std::size_t> ProjectFileNamedBy(const std::vector<std::string>& projectFiles, const std::string& output) {
  for (std::size_t i = 0; i < projectFiles.size(); ++i) {
    if (SameFile(output, projectFiles[i])) return i;
  }
  return std::nullopt;
}

}  // namespace t16
