// The lines a simulation produced, as a text file an installer can keep with
// a program: one line each, its cycle number first, UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "safe_write.h"

namespace t16::sim {

struct EventLine {
  std::uint32_t cycle = 0;
  std::string text;  // UTF-8
};

// "cycle<TAB>text", as t16c simulate prints them, oldest first.
std::string FormatEventLog(const std::vector<EventLine>& lines);
WriteResult WriteEventLog(const std::string& path, const std::vector<EventLine>& lines);

}  // namespace t16::sim
