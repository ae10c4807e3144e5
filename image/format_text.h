// printf-style formatting of the texts the tools show and the compiler
// reports (%s, %d, %c, %u), for the compiler, the simulator and the link alike.
#pragma once

#include <string>

namespace t16 {

std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace t16
