// t16c lsp: the language server on standard input and output.

#include <CLI/CLI.hpp>

#include <cstdio>

#include "cli/commands.h"
#include "lsp/server.h"
#include "platform/console.h"

namespace t16::cli {

Command AddLsp(CLI::App& sub) {
  return [&sub] {
    const Leftovers left = LeftoverArgs(sub);
    if (!left.options.empty()) return UsageError("unknown option '" + left.options[0] + "'");
    if (!left.others.empty()) return UsageError("lsp takes no arguments");
    PrepareBinaryInput();
    return lsp::Serve(stdin, stdout);
  };
}

}  // namespace t16::cli
