// The console side of a command-line tool: its arguments as UTF-8, output
// that shows Cyrillic text, and Ctrl-C turned into a request to stop.
#pragma once

#include <atomic>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace t16 {

// The program's arguments after its name, in UTF-8. On Windows they are
// taken from the UTF-16 command line: argv holds them in the ANSI code page,
// which cannot spell every file name.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Lets the console show the UTF-8 text the tools write. A write to a pipe
// whose reader has gone fails (EPIPE) instead of ending the program, so that
// the tool can say that its output was lost.
void PrepareConsoleOutput();

// Writes UTF-8 text to standard output or error in one piece. A console
// window on Windows is given it in UTF-16 through the console's own call:
// the byte path shows every Cyrillic letter as a box there, whatever the
// code page. A file or a pipe gets the bytes unchanged, as on Linux.
void WriteText(std::FILE* stream, std::string_view utf8);
// printf's formatting, then WriteText.
#if defined(__MINGW_PRINTF_FORMAT)
__attribute__((format(__MINGW_PRINTF_FORMAT, 2, 3)))  // MinGW's own printf, which knows %zu
#elif defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
void PrintText(std::FILE* stream, const char* format, ...);

// Standard input as bytes, with CR LF left as it comes (a protocol counts them).
void PrepareBinaryInput();

// While the object lives, the first request to stop sets the flag instead of
// ending the program, so that work in progress stops at a safe point (a
// panel left erased is said, and returned to working mode); a second one ends
// the program at once. The requests: Ctrl-C, SIGTERM (a shutdown, `timeout`,
// a cancelled job) and SIGHUP (a closed terminal or ssh session); on Windows
// Ctrl-C, Ctrl-Break, and the console's close, logoff and shutdown, after
// which the system ends the process once its own time limit has passed.
// A signal the program was started with ignored (nohup) stays ignored.
class InterruptRequest {
 public:
  explicit InterruptRequest(std::atomic<bool>& flag);
  ~InterruptRequest();
  InterruptRequest(const InterruptRequest&) = delete;
  InterruptRequest& operator=(const InterruptRequest&) = delete;
};

}  // namespace t16
