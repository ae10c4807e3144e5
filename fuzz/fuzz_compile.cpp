// libFuzzer target: every input is one source file, compiled as the editor's
// Compile command compiles it, for the panel or (inputs of odd length) for the
// simulator. The file lives in a private temporary directory, never in the
// source tree; the compiler itself writes nothing beside it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "compiler/frontend/compiler_state.h"
#include "compiler/parser/driver.h"

namespace {

std::string g_directory;
std::string g_source;

void RemoveWorkFiles() {
  std::remove(g_source.c_str());
  rmdir(g_directory.c_str());
}

bool MakeWorkDirectory() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/t16-fuzz-XXXXXX";
  if (!mkdtemp(pattern.data())) return false;
  g_directory = pattern;
  g_source = g_directory + "/fuzz.t16";
  std::atexit(RemoveWorkFiles);
  return true;
}

bool WriteSource(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(g_source.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && written;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!MakeWorkDirectory()) {
    std::perror("t16 fuzz: temporary directory");
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One state for the whole run, as the application keeps one: a
  // compilation must not depend on what the previous one left behind.
  static const std::unique_ptr<t16::CompilerState> state = std::make_unique<t16::CompilerState>();
  if (!WriteSource(data, size)) {
    std::perror("t16 fuzz: writing the input");
    std::abort();
  }
  t16::Compile(*state, g_source, size % 2 == 1);
  return 0;
}
