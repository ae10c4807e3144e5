// The subcommands of t16c. Each takes the arguments after its name and
// returns the process exit status.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace t16 {
class MessageList;
struct ConfigImage;
struct ReadResult;
}

namespace t16::cli {

using Args = std::vector<std::string>;

// Exit statuses shared by the subcommands (sysexits.h).
inline constexpr int kExitUsage = 64;
inline constexpr int kExitDataError = 65;
inline constexpr int kExitNoInput = 66;
inline constexpr int kExitCantCreate = 73;

int RunCompile(const Args& args);
int RunDump(const Args& args);
int RunSimulate(const Args& args);
int RunPorts(const Args& args);
int RunWrite(const Args& args);
int RunRead(const Args& args);

// The line on standard error for an input that could not be read (missing,
// unreadable, not a regular file); returns kExitNoInput.
int InputError(const std::string& path, const ReadResult& read);

// Checks that bytes, read from path with a limit of a code file's size, are
// a whole code file with a valid checksum, and copies them into image.
// Otherwise says why on standard error and returns kExitDataError.
int LoadCodeFile(const std::string& path, const ReadResult& read, ConfigImage& image);

// Prints the usage to standard error and returns kExitUsage.
int UsageError(const std::string& problem);

// The compiler's message list from slot 1 up to the first unused slot, one
// line each, exactly as stored (UTF-8, trailing blanks kept).
void PrintMessageList(const MessageList& messages, std::FILE* out);


}  // namespace t16::cli
