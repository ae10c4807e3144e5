#include "compiler/frontend/work_path.h"

#include "compiler/frontend/compiler_state.h"
#include "compiler/frontend/diagnostics.h"

namespace t16 {
namespace {

// Paths are UTF-8; the limit counts characters, as it did where paths were
// one byte a character.
std::size_t CharacterCount(std::string_view utf8) {
  std::size_t n = 0;
  for (char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// The longest prefix of at most `limit` characters, never cutting a character.
std::string_view FirstCharacters(std::string_view utf8, std::size_t limit) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80 && n++ == limit) return utf8.substr(0, i);
  }
  return utf8;
}

}  // namespace

std::string MakeWorkPath(CompilerState& state, std::string_view fileName) {
  std::string path = state.workingDirectory + std::string(fileName);
  if (CharacterCount(path) > kMaxWorkPath) {
    ReportError(state, "Слишком большая длина пути к рабочей директории");
    path.resize(FirstCharacters(path, kMaxWorkPath).size());
  }
  return path;
}

}  // namespace t16
