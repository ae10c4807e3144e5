// Windows-1251, the code page of source files and of the image's texts.
// The compiler works on these bytes; conversion happens at the edges.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace t16 {

// Every byte has a meaning except 0x98, which becomes U+FFFD.
std::string Cp1251ToUtf8(std::string_view bytes);

// Characters that Windows-1251 cannot hold become '?'.
std::string Utf8ToCp1251(std::string_view utf8);

// Strict form: the byte offset of the first character that cannot be held
// (or of a malformed sequence), or nullopt when the whole text converts.
std::optional<std::size_t> FirstUnencodableUtf8(std::string_view utf8);

// Letters of the code page: Latin, Cyrillic with Ё/ё and the other Cyrillic
// letters of Windows-1251.
bool IsCp1251Letter(unsigned char byte);

}  // namespace t16
