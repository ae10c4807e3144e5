// The subcommands of t16c. Each declares its options on the subcommand that
// main makes for it and returns its work, which checks the values given and
// returns the process exit status.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace t16 {
class MessageList;
struct ConfigImage;
struct ReadResult;
}

namespace t16::cli {

using Command = std::function<int()>;

// Exit statuses shared by the subcommands (sysexits.h).
inline constexpr int kExitUsage = 64;
inline constexpr int kExitDataError = 65;
inline constexpr int kExitNoInput = 66;
inline constexpr int kExitOsError = 71;
inline constexpr int kExitCantCreate = 73;
inline constexpr int kExitIoError = 74;

Command AddCompile(CLI::App& sub);
Command AddDump(CLI::App& sub);
Command AddSimulate(CLI::App& sub);
Command AddTest(CLI::App& sub);
Command AddPorts(CLI::App& sub);
Command AddWrite(CLI::App& sub);
Command AddRead(CLI::App& sub);
Command AddTranslate(CLI::App& sub);
Command AddLsp(CLI::App& sub);

// An option that takes a value, every use kept in order: the work names
// one given twice, and one given last without its value ("") in its own
// words.
void AddValueOption(CLI::App& sub, const std::string& name, std::vector<std::string>& values);

// What the parser did not take as one of sub's options or positionals.
struct Leftovers {
  std::vector<std::string> options;  // "-x", "--frob"
  std::vector<std::string> others;
};
Leftovers LeftoverArgs(const CLI::App& sub);

// Hands on what was printed to standard output so far, for output that must
// come before what follows on standard error; a failure is kept and ends the
// command with kExitIoError.
void FlushStandardOutput();

// The checks of a command that takes -o FILE at most once and one SOURCE:
// 0, or the usage error's status.
int CheckOutputAndSource(const CLI::App& sub, const std::vector<std::string>& outputs,
                         const std::vector<std::string>& sources);

// One of the files a run reads, which no output of the run may replace.
struct RunInput {
  std::string what;  // "source file", "included file", "scenario", "configuration file"
  std::string path;
};
// The one rule for every output option (-o, --junit, --vcd): 0 when output
// names none of inputs, through links and other spellings; otherwise the
// usage error "OPTION names the WHAT 'PATH'" and kExitUsage, nothing touched.
int RefuseOutputOverInput(const std::string& option, const std::string& output, const std::vector<RunInput>& inputs);
// The source and the files it includes as inputs, from a compiler's list.
std::vector<RunInput> ProjectInputs(const std::vector<std::string>& projectFiles);

// Prints the usage to standard error and returns kExitUsage.
int UsageError(const std::string& problem);

// The line on standard error for an input that could not be read (missing,
// unreadable, not a regular file); returns kExitNoInput.
int InputError(const std::string& path, const ReadResult& read);

// Checks that bytes, read from path with a limit of a code file's size, are
// a whole code file with a valid checksum, and copies them into image.
// Otherwise says why on standard error and returns kExitDataError.
int LoadCodeFile(const std::string& path, const ReadResult& read, ConfigImage& image);

// The compiler's message list from slot 1 up to the first unused slot, one
// line each, as stored (UTF-8, trailing blanks kept) but for control
// characters and bytes that are not UTF-8, escaped as refusals escape them.
void PrintMessageList(const MessageList& messages, std::FILE* out);

}  // namespace t16::cli
