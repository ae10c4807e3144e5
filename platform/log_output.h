// Standard output as a log that must never hold up the program: a reader
// that stopped reading (a pipe nobody empties, a terminal on hold) costs
// lines, not the program's work or its stop. POSIX only: the one program
// that logs this way, the panel emulator, runs on a Linux pseudo-terminal.
#pragma once

#include <string_view>

namespace t16 {

// Writes line and a newline to standard output if there is room for them
// now; false when the line was dropped, or cut short.
bool WriteLogLine(std::string_view line);

}  // namespace t16
