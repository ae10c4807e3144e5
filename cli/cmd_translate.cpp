// t16c translate --to ru|en SOURCE [-o OUT]: the source with every keyword
// and constant in the other vocabulary, on standard output or into OUT.

#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>

#include "cli/commands.h"
#include "compiler/parser/driver.h"
#include "image/text_forms.h"
#include "knowledge/translate.h"
#include "platform/console.h"
#include "platform/file_read.h"
#include "platform/safe_write.h"

namespace t16::cli {
namespace {

// Every use of an option is kept, so that a repeat reaches the checks and is refused there. The
// vectors may be empty until CheckTranslateOptions has returned 0; only then may sources[0] and
// to[0] be read.
struct TranslateOptions {
  std::vector<std::string> to;       // --to, each use
  std::vector<std::string> outputs;  // -o, each use
  std::vector<std::string> sources;
};

// The --to value is judged before the output and the source, so its mistake is the one reported
// when there are several. A --to left without its value arrives as an empty string and fails the
// ru-or-en test.
int CheckTranslateOptions(const CLI::App& sub, const TranslateOptions& options) {
  if (options.to.empty()) return UsageError("--to ru or --to en is needed");
  if (options.to.size() > 1) return UsageError("--to given twice");
  if (options.to[0] != "ru" && options.to[0] != "en") return UsageError("--to takes ru or en, not " + QuotedInput(options.to[0]));
  return CheckOutputAndSource(sub, options.outputs, options.sources);
}

int RunTranslate(const CLI::App& sub, const TranslateOptions& options) {
  if (const int status = CheckTranslateOptions(sub, options)) return status;
  const std::string& source = options.sources[0];
  // Translated in place, a mistake would leave no original to go back to.
  if (!options.outputs.empty()) {
    if (const int refused = RefuseOutputOverInput("-o", options.outputs[0], {{"source file", source}})) return refused;
  }
  const ReadResult read = ReadFileWhole(source, kMaxSourceFileBytes);
  // Split off from the other read failures because it is a data error (65), while InputError
  // returns 66.
  if (read.status == ReadStatus::kTooLarge) {
    PrintText(stderr, "t16c: '%s' is larger than %d MB\n", source.c_str(),
              static_cast<int>(kMaxSourceFileBytes / (1024 * 1024)));
    return kExitDataError;
  }
  if (read.status != ReadStatus::kOk) return InputError(source, read);
  const std::string translated =
      knowledge::Translate(read.bytes, options.to[0] == "ru" ? knowledge::Language::kRussian : knowledge::Language::kEnglish);
  if (options.outputs.empty()) {
    // The result is not tested here: stdio keeps stdout's error flag, and FinishStandardOutput in
    // main turns it into kExitIoError.
    std::fwrite(translated.data(), 1, translated.size(), stdout);
    return 0;
  }
  const WriteResult written = WriteFileReplacing(options.outputs[0], translated.data(), translated.size());
  if (!written.ok) {
    PrintText(stderr, "t16c: cannot write '%s': %s\n", options.outputs[0].c_str(), written.error.c_str());
    return kExitCantCreate;
  }
  return 0;
}

}  // namespace

Command AddTranslate(CLI::App& sub) {
  // The parser fills these vectors after this function has returned, so they live on the heap and
  // the returned command shares their ownership. The command holds sub by reference, so sub must
  // outlive it.
  auto options = std::make_shared<TranslateOptions>();
  AddValueOption(sub, "--to", options->to);
  AddValueOption(sub, "-o", options->outputs);
  sub.add_option("SOURCE", options->sources);
  return [&sub, options] { return RunTranslate(sub, *options); };
}

}  // namespace t16::cli
