// File-system paths travel through the program as UTF-8 strings. The
// conversion to the system's own form goes through char8_t, so that on
// Windows a Cyrillic folder reaches the API as UTF-16 rather than through
// the ANSI code page, and on Linux the bytes pass unchanged.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace t16 {

inline std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// In the system's own spelling (backslashes on Windows), as the user sees
// paths elsewhere.
inline std::string PathToUtf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// The absolute, normalised form of a path the user gave.
inline std::string AbsolutePathUtf8(std::string_view utf8) {
  return PathToUtf8(std::filesystem::absolute(PathFromUtf8(utf8)).lexically_normal());
}

}  // namespace t16
