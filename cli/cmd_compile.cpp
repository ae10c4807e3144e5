// t16c compile [--simulate] [-o FILE] SOURCE

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include "commands.h"
#include "safe_write.h"
#include "driver.h"
#include "utf8_path.h"

namespace t16::cli {
namespace {

constexpr const char* kCompileUsage = "usage: t16c compile [--simulate] [-o FILE] SOURCE\n";

struct CompileOptions {
  bool simulate = false;
  std::optional<std::string> output;
  std::string source;
};

// nullopt after a usage error has been printed; `help` set for --help.
std::optional<CompileOptions> ParseCompileArgs(const Args& args, bool& help, int& status) {
  CompileOptions options;
  bool haveSource = false;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && (arg == "--help" || arg == "-h")) {
      help = true;
      return std::nullopt;
    } else if (!optionsEnded && arg == "--simulate") {
      options.simulate = true;
    } else if (!optionsEnded && arg == "-o") {
      if (i + 1 == args.size()) {
        status = UsageError("-o needs a file name");
        return std::nullopt;
      }
      if (options.output) {
        status = UsageError("-o given twice");
        return std::nullopt;
      }
      options.output = args[++i];
    } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      status = UsageError("unknown option '" + arg + "'");
      return std::nullopt;
    } else if (haveSource) {
      status = UsageError("more than one SOURCE");
      return std::nullopt;
    } else {
      options.source = arg;
      haveSource = true;
    }
  }
  if (!haveSource) {
    status = UsageError("no SOURCE given");
    return std::nullopt;
  }
  if (options.output && options.output->empty()) {
    status = UsageError("-o needs a file name");
    return std::nullopt;
  }
  return options;
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  return std::filesystem::equivalent(PathFromUtf8(a), PathFromUtf8(b), ec);
}

}  // namespace

void PrintMessageList(const MessageList& messages, std::FILE* out) {
  for (std::size_t slot = 1; slot < messages.FirstUnusedSlot(); ++slot) {
    std::fwrite(messages[slot].data(), 1, messages[slot].size(), out);
    std::fputc('\n', out);
  }
}

int RunCompile(const Args& args) {
  bool help = false;
  int status = kExitUsage;
  const auto options = ParseCompileArgs(args, help, status);
  if (help) {
    std::fputs(kCompileUsage, stdout);
    return 0;
  }
  if (!options) return status;

  const std::string sourcePath = AbsolutePathUtf8(options->source);
  // The image would replace the program it came from.
  if (options->output && SameFile(*options->output, sourcePath)) {
    return UsageError("-o names the source file '" + options->source + "'");
  }

  auto state = std::make_unique<CompilerState>();  // too large for the stack
  status = Compile(*state, sourcePath, options->simulate);

  PrintMessageList(state->messages, stdout);
  std::fflush(stdout);

  // Nor may it replace a file the program includes; which ones it does is
  // known only once they have been read.
  if (options->output) {
    for (std::size_t i = 1; i < state->projectFiles.size(); ++i) {
      if (SameFile(*options->output, state->projectFiles[i])) {
        return UsageError("-o names the included file '" + state->projectFiles[i] + "'");
      }
    }
  }

  if (options->output && (status == kCompiledOk || status == kCompiledNotSimulatable)) {
    const WriteResult written = WriteFileReplacing(*options->output, state->image.bytes.data(), state->image.bytes.size());
    if (!written.ok) {
      std::fprintf(stderr, "t16c: cannot write '%s': %s\n", options->output->c_str(), written.error.c_str());
      return kExitCantCreate;
    }
  }
  return status;
}

}  // namespace t16::cli
