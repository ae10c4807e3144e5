// Text at the Windows API: the program keeps UTF-8 inside and the system
// speaks UTF-16. Windows builds only.
#pragma once

#include <string>
#include <string_view>

namespace t16 {

std::wstring Utf8ToWide(const std::string& utf8);
std::string WideToUtf8(const std::wstring& wide);

// The system's message for an error code (GetLastError's), in UTF-8 and
// without the line end Windows puts after it.
std::string SystemErrorText(unsigned long code);

// Writes the text to the handle through the console's UTF-16 call; false,
// and nothing written, when the handle is not a console (a file, a pipe,
// NUL). A console that fails midway keeps what it showed: true.
bool WriteConsoleText(void* handle, std::string_view utf8);

}  // namespace t16
