// The console side of a command-line tool: its arguments as UTF-8, output
// that shows Cyrillic text, and Ctrl-C turned into a request to stop.
#pragma once

#include <atomic>
#include <string>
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

// Standard input as bytes, with CR LF left as it comes (a protocol counts them).
void PrepareBinaryInput();

// While the object lives, the first Ctrl-C (or the console's break) sets
// the flag instead of ending the program, so that work in progress stops
// at a safe point; a second one ends the program at once.
class InterruptRequest {
 public:
  explicit InterruptRequest(std::atomic<bool>& flag);
  ~InterruptRequest();
  InterruptRequest(const InterruptRequest&) = delete;
  InterruptRequest& operator=(const InterruptRequest&) = delete;
};

}  // namespace t16
