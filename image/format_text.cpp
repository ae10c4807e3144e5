/*
 * Formats in two passes, the first only measuring, so no fixed buffer limits the text.
 */
#include "image/format_text.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace t16 {

std::string FormatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  // vsnprintf uses up the list it reads, so the measuring pass gets its own.
  va_copy(copy, args);
  const int size = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  if (size > 0) {
    std::vector<char> buffer(static_cast<std::size_t>(size) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    out.assign(buffer.data(), static_cast<std::size_t>(size));
  }
  va_end(args);
  return out;
}

}  // namespace t16
