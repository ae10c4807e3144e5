#include "compiler/frontend/compiler_state.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace t16 {

const char* TokenTextStore::Keep(std::string_view text) {
  const std::size_t need = text.size() + 1;
  if (need > room_) {
    room_ = std::max(need, kBlockSize);
    blocks_.push_back(std::make_unique<char[]>(room_));
    free_ = blocks_.back().get();
  }
  char* const copy = free_;
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  free_ += need;
  room_ -= need;
  return copy;
}

void ResetCompilerState(CompilerState& state, const std::string& sourcePath) {
  CompilerHooks hooks = std::move(state.hooks);
  // A fresh object on the heap: the state is too large for the stack, and
  // assigning it whole resets every stage's members, including ones added
  // later, to their initialisers.
  state = std::move(*std::make_unique<CompilerState>());
  state.hooks = std::move(hooks);
  state.currentFileName = sourcePath;
  // Windows takes either slash, and its own tools hand paths on with '\\'.
#if defined(_WIN32)
  const auto separator = sourcePath.find_last_of("/\\");
#else
  const auto separator = sourcePath.find_last_of('/');
#endif
  state.workingDirectory = separator == std::string::npos ? std::string() : sourcePath.substr(0, separator + 1);
  InitImage(state.image);
}

}  // namespace t16
