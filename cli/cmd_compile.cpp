// t16c compile [--simulate] [-o FILE] SOURCE

#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "cli/commands.h"
#include "image/text_forms.h"
#include "platform/console.h"
#include "platform/safe_write.h"
#include "compiler/parser/driver.h"
#include "platform/utf8_path.h"

namespace t16::cli {
namespace {

struct CompileOptions {
  bool simulate = false;
  std::vector<std::string> outputs;  // -o, each use
  std::vector<std::string> sources;
};

// The output named once, the one SOURCE; otherwise the usage error's status.
int CheckCompileOptions(const CLI::App& sub, const CompileOptions& options) {
  return CheckOutputAndSource(sub, options.outputs, options.sources);
}

int RunCompile(const CLI::App& sub, const CompileOptions& options) {
  if (const int status = CheckCompileOptions(sub, options)) return status;
  const std::string& source = options.sources[0];
  const std::optional<std::string> output =
      options.outputs.empty() ? std::nullopt : std::optional<std::string>(options.outputs[0]);

  const std::string sourcePath = AbsolutePathUtf8(source);
  // The image would replace the program it came from.
  if (output) {
    if (const int refused = RefuseOutputOverInput("-o", *output, {{"source file", source}})) return refused;
  }

  auto state = std::make_unique<CompilerState>();  // too large for the stack
  const int status = Compile(*state, sourcePath, options.simulate);

  PrintMessageList(state->messages, stdout);
  FlushStandardOutput();

  // Nor may it replace a file the program includes; which ones it does is
  // known only once they have been read.
  if (output) {
    if (const int refused = RefuseOutputOverInput("-o", *output, ProjectInputs(state->projectFiles))) return refused;
  }

  if (output && ImageSealed(status)) {
    const WriteResult written = WriteFileReplacing(*output, state->image.bytes.data(), state->image.bytes.size());
    if (!written.ok) {
      PrintText(stderr, "t16c: cannot write '%s': %s\n", PrintableText(*output).c_str(), written.error.c_str());
      return kExitCantCreate;
    }
  }
  return status;
}

}  // namespace

int CheckOutputAndSource(const CLI::App& sub, const std::vector<std::string>& outputs,
                         const std::vector<std::string>& sources) {
  if (outputs.size() > 1) return UsageError("-o given twice");
  if (!outputs.empty() && outputs[0].empty()) return UsageError("-o needs a file name");
  const Leftovers left = LeftoverArgs(sub);
  if (!left.options.empty()) return UsageError("unknown option " + QuotedInput(left.options[0]));
  if (sources.empty()) return UsageError("no SOURCE given");
  if (sources.size() > 1 || !left.others.empty()) return UsageError("more than one SOURCE");
  return 0;
}

void PrintMessageList(const MessageList& messages, std::FILE* out) {
  for (std::size_t slot = 1; slot < messages.FirstUnusedSlot(); ++slot) {
    // A file name on Linux may be any bytes; the list stays text.
    WriteText(out, PrintableText(messages[slot]) + '\n');
  }
}

Command AddCompile(CLI::App& sub) {
  auto options = std::make_shared<CompileOptions>();
  sub.add_flag("--simulate", options->simulate);
  AddValueOption(sub, "-o", options->outputs);
  sub.add_option("SOURCE", options->sources);
  return [&sub, options] { return RunCompile(sub, *options); };
}

}  // namespace t16::cli
