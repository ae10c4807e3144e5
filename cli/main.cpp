// t16c: the command-line face of the configurator.
#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <iostream>
#include <memory>
#include <new>
#include <string_view>

#include "cli/commands.h"
#include "image/text_forms.h"
#include "platform/console.h"

namespace t16::cli {
namespace {

struct Subcommand {
  std::string_view name;
  Command (*add)(CLI::App&);
  std::string_view usage;
};

// Where the help folds a usage too long for one line; the list of commands
// shows it as a space.
constexpr std::string_view kFold = "\n";

// One row per subcommand; the usage texts are built from this table.
constexpr Subcommand kSubcommands[] = {
    {"compile", AddCompile, "compile [--simulate] [-o FILE] SOURCE"},
    {"dump", AddDump, "dump CODEFILE"},
    {"ports", AddPorts, "ports"},
    {"write", AddWrite, "write --port PORT [--verify] [--find-timeout S] FILE"},
    {"read", AddRead, "read --port PORT [--find-timeout S] -o FILE"},
    {"simulate", AddSimulate,
     "simulate SOURCE [--scenario FILE] [--config FILE] [--register RAY=FUNCTION]...\n[--set CYCLE:RAY:PARAM=STATE]... "
     "[--cycles N] [--cycle-ms MS] [--vcd FILE]"},
    {"test", AddTest, "test [--junit FILE] SOURCE SCENARIO..."},
    {"translate", AddTranslate, "translate --to ru|en [-o OUT] SOURCE"},
    {"lsp", AddLsp, "lsp"},
};

constexpr std::string_view kVersion = "t16c " T16_VERSION;

void PrintUsage(std::FILE* out) {
  PrintText(out, "usage: t16c COMMAND [OPTIONS]\n       t16c --help | --version\n\ncommands:\n");
  for (const auto& sub : kSubcommands) {
    std::string usage(sub.usage);
    if (const auto fold = usage.find(kFold); fold != std::string::npos) usage.replace(fold, kFold.size(), " ");
    PrintText(out, "  t16c %s\n", usage.c_str());
  }
}

// A subcommand's help is its usage from the table, a long one on two lines.
class UsageFormatter : public CLI::Formatter {
 public:
  std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const override {
    for (const auto& sub : kSubcommands) {
      if (sub.name != app->get_name()) continue;
      const std::string head = "usage: t16c " + std::string(sub.name);
      std::string text = head + std::string(sub.usage.substr(sub.name.size()));
      if (const auto fold = text.find(kFold); fold != std::string::npos) {
        text.replace(fold, kFold.size(), "\n" + std::string(head.size() + 1, ' '));
      }
      return text + '\n';
    }
    return {};
  }
};

// Memory runs out only on a huge job or a small limit; the work's own
// objects are unwound first, so that a file half made is removed.
int RunReportingMemory(const Command& run) {
  try {
    return run();
  } catch (const std::bad_alloc&) {
    PrintText(stderr, "t16c: out of memory\n");
    return kExitOsError;
  }
}

// The reason of the first flush that failed; later ones find nothing to
// write and say nothing.
int gOutputFailure = 0;

}  // namespace

void FlushStandardOutput() {
  // std::cout shares stdout's buffer: its flush is stdout's.
  errno = 0;
  std::cout.flush();
  const bool flushed = std::fflush(stdout) == 0 && !std::ferror(stdout) && std::cout;
  if (!flushed && gOutputFailure == 0) gOutputFailure = errno != 0 ? errno : EIO;
}

int UsageError(const std::string& problem) {
  // The parser's own messages name arguments as typed.
  PrintText(stderr, "t16c: %s\n", PrintableText(problem).c_str());
  PrintUsage(stderr);
  return kExitUsage;
}

void AddValueOption(CLI::App& sub, const std::string& name, std::vector<std::string>& values) {
  sub.add_option(name, values)
      ->expected(0, 1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->allow_extra_args(false);
}

Leftovers LeftoverArgs(const CLI::App& sub) {
  Leftovers left;
  for (const std::string& arg : sub.remaining()) {
    if (arg == "--") continue;
    (arg.size() > 1 && arg[0] == '-' ? left.options : left.others).push_back(arg);
  }
  return left;
}

namespace {

// Output that was lost (a full disk, a closed pipe, /dev/full) makes any
// command fail: a script must not take a missing listing for an empty one.
// stdio keeps the first failure, so one check at the end covers every write.
int FinishStandardOutput(int status) {
  FlushStandardOutput();
  errno = 0;
  const bool closed = std::fclose(stdout) == 0;
  if (gOutputFailure == 0 && !closed) gOutputFailure = errno != 0 ? errno : EIO;
  if (gOutputFailure == 0) return status;
  PrintText(stderr, "t16c: standard output was not written: %s\n", std::strerror(gOutputFailure));
  return kExitIoError;
}

// CLI11 takes a "--" right after an option's value, or after an option
// whose value is missing, as the end of that option's values and drops it:
// the file after it is then read as an option. The first "--" ends the
// options wherever it stands; where CLI11 would drop it, a second one follows.
std::vector<std::string> KeepEndOfOptions(const CLI::App& sub, std::vector<std::string> arguments) {
  const auto mark = std::find(arguments.begin() + 1, arguments.end(), "--");
  if (mark == arguments.end()) return arguments;
  const auto takesValue = [&](const std::string& arg) {
    return !sub.get_options([&](const CLI::Option* o) {
                 return o->nonpositional() && o->get_expected_max() > 0 && o->check_name(arg);
               }).empty();
  };
  const std::string& before = *(mark - 1);
  const bool afterValue = mark - arguments.begin() >= 3 && takesValue(*(mark - 2)) &&
                          (before.size() < 2 || before[0] != '-');
  if (takesValue(before) || afterValue) arguments.insert(mark, "--");
  return arguments;
}

int Run(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return UsageError("no command given");

  CLI::App app("", "t16c");
  app.set_help_flag("-h,--help");
  app.allow_extras();  // an unknown command is named in our words
  // Not "/o" for "-o" on Windows: there "/" also begins every absolute path a
  // Linux shell passes (Wine), and the options are documented with dashes.
  app.allow_windows_style_options(false);
  bool version = false;
  app.add_flag("--version", version);
  const auto formatter = std::make_shared<UsageFormatter>();
  std::vector<std::pair<CLI::App*, Command>> commands;
  for (const auto& row : kSubcommands) {
    CLI::App* sub = app.add_subcommand(std::string(row.name));
    sub->formatter(formatter);
    sub->allow_extras();  // each names what it does not take
    sub->set_help_flag("-h,--help");
    commands.emplace_back(sub, row.add(*sub));
  }

  const auto named = std::find_if(commands.begin(), commands.end(),
                                  [&](const auto& command) { return command.first->get_name() == arguments.front(); });
  const std::vector<std::string> given =
      named == commands.end() ? arguments : KeepEndOfOptions(*named->first, arguments);
  try {
    std::vector<std::string> lastFirst(given.rbegin(), given.rend());
    app.parse(lastFirst);
  } catch (const CLI::CallForHelp&) {
    if (app.get_subcommands().empty()) {
      PrintUsage(stdout);
    } else {
      WriteText(stdout, app.help());
    }
    return 0;
  } catch (const CLI::ParseError& e) {
    return UsageError(e.what());
  }
  for (const auto& [sub, run] : commands) {
    if (!sub->parsed()) continue;
    // What follows "--" once a subcommand has no place left for a file goes
    // back to the top level; it is still that subcommand's argument.
    for (const std::string& arg : app.remaining(false)) {
      if (arg != "--") return UsageError("unexpected argument " + QuotedInput(arg));
    }
    return RunReportingMemory(run);
  }
  if (version) {
    PrintText(stdout, "%.*s\n", static_cast<int>(kVersion.size()), kVersion.data());
    return 0;
  }
  const std::vector<std::string> left = app.remaining();
  return UsageError(left.empty() ? "no command given" : "unknown command " + QuotedInput(left.front()));
}

}  // namespace
}  // namespace t16::cli

int main(int argc, char** argv) {
  t16::PrepareConsoleOutput();
  // UTF-8 on every system (on Windows argv holds the ANSI code page, which
  // cannot spell every file name); CLI11 takes them last one first.
  const std::vector<std::string> arguments = t16::CommandLineArguments(argc, argv);
  return t16::cli::FinishStandardOutput(t16::cli::Run(arguments));
}
