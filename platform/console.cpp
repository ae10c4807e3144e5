/*
 * Formats printf-style arguments into a string of the needed size and passes it to WriteText.
 */
#include <cstdarg>

#include "platform/console.h"

namespace t16 {

void PrintText(std::FILE* stream, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::va_list again;
  // Measuring uses up args, so writing needs a copy.
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (length > 0) {
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    text.pop_back();
    WriteText(stream, text);
  }
  va_end(again);
}

}  // namespace t16
