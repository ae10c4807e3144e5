// t16c: the command-line face of the configurator.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string_view>

#include "commands.h"
#include "console.h"

namespace t16::cli {
namespace {

struct Subcommand {
  std::string_view name;
  int (*run)(const Args&);
  std::string_view usage;
};

// One row per subcommand; the usage text is built from this table.
constexpr Subcommand kSubcommands[] = {
    {"compile", RunCompile, "compile [--simulate] [-o FILE] SOURCE"},
    {"dump", RunDump, "dump CODEFILE"},
    {"ports", RunPorts, "ports"},
    {"write", RunWrite, "write --port PORT [--verify] [--find-timeout S] FILE"},
    {"read", RunRead, "read --port PORT [--find-timeout S] -o FILE"},
    {"simulate", RunSimulate,
     "simulate SOURCE [--config FILE] [--register RAY=FUNCTION]... [--set CYCLE:RAY:PARAM=STATE]... [--cycles N] [--cycle-ms MS]"},
};

constexpr std::string_view kVersion = "t16c 0.1.0";

void PrintUsage(std::FILE* out) {
  std::fprintf(out, "usage: t16c COMMAND [OPTIONS]\n       t16c --help | --version\n\ncommands:\n");
  for (const auto& sub : kSubcommands) std::fprintf(out, "  t16c %.*s\n", static_cast<int>(sub.usage.size()), sub.usage.data());
}

}  // namespace

int UsageError(const std::string& problem) {
  std::fprintf(stderr, "t16c: %s\n", problem.c_str());
  PrintUsage(stderr);
  return kExitUsage;
}

}  // namespace t16::cli

int main(int argc, char** argv) {
  using namespace t16::cli;
  t16::PrepareConsoleOutput();
  const Args arguments = t16::CommandLineArguments(argc, argv);
  if (arguments.empty()) return UsageError("no command given");
  const std::string_view command = arguments[0];
  if (command == "--help" || command == "-h") {
    PrintUsage(stdout);
    return 0;
  }
  if (command == "--version") {
    std::printf("%.*s\n", static_cast<int>(kVersion.size()), kVersion.data());
    return 0;
  }
  for (const auto& sub : kSubcommands) {
    if (sub.name == command) return sub.run(Args(arguments.begin() + 1, arguments.end()));
  }
  return UsageError("unknown command '" + std::string(command) + "'");
}
