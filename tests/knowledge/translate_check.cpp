// translate_check DIR...: each DIR holds a project whose main file is
// main.t16. Every .t16 file of the project is translated into each
// vocabulary, the translation compiled from the editor's documents, and its
// status and image compared with the original's. Prints how many projects
// were compared and how many compiled; lists the ones that differ and exits 1.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "compiler/frontend/compiler_state.h"
#include "compiler/parser/driver.h"
#include "knowledge/analysis.h"
#include "knowledge/translate.h"
#include "platform/file_read.h"
#include "platform/utf8_path.h"

namespace {

using namespace t16;
namespace fs = std::filesystem;

struct Result {
  int status = 0;
  std::unique_ptr<CompilerState> state = std::make_unique<CompilerState>();
};

Result CompileWith(const knowledge::Documents& documents, const std::string& main) {
  Result result;
  result.status = knowledge::CompileOver(documents, main, *result.state);
  return result;
}

bool SameAsTranslated(const fs::path& directory, const Result& original, knowledge::Language to) {
  knowledge::Documents translated;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".t16") continue;
    const std::string path = PathToUtf8(entry.path());
    const ReadResult read = ReadFileWhole(path, kMaxSourceFileBytes);
    if (read.status == ReadStatus::kOk) translated.Set(path, knowledge::Translate(read.bytes, to));
  }
  const Result again = CompileWith(translated, PathToUtf8(directory / "main.t16"));
  if (again.status != original.status) return false;
  return !ImageSealed(original.status) || again.state->image.bytes == original.state->image.bytes;
}

}  // namespace

int main(int argc, char** argv) {
  int compared = 0;
  int sealed = 0;
  std::vector<std::string> differ;
  for (int i = 1; i < argc; ++i) {
    const fs::path directory = argv[i];
    const Result original = CompileWith(knowledge::Documents(), PathToUtf8(directory / "main.t16"));
    ++compared;
    sealed += ImageSealed(original.status);
    for (const knowledge::Language to : {knowledge::Language::kRussian, knowledge::Language::kEnglish}) {
      if (!SameAsTranslated(directory, original, to)) {
        differ.push_back(std::string(argv[i]) + (to == knowledge::Language::kRussian ? " (ru)" : " (en)"));
      }
    }
  }
  std::printf("%d projects translated both ways, %d of them compile, %zu differ\n", compared, sealed, differ.size());
  for (const std::string& d : differ) std::printf("  differs: %s\n", d.c_str());
  return differ.empty() ? 0 : 1;
}
