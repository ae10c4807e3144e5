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
// letters of Windows-1251. Constant, so that the lexer's character classes
// are a table in the program and not built at run time.
constexpr bool IsCp1251Letter(unsigned char byte) {
  if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')) return true;
  switch (byte) {
    case 0x80:
    case 0x81:
    case 0x83:
    case 0x8A:
    case 0x8C:
    case 0x8D:
    case 0x8E:
    case 0x8F:
    case 0x90:
    case 0x9A:
    case 0x9C:
    case 0x9D:
    case 0x9E:
    case 0x9F:
    case 0xA1:
    case 0xA2:
    case 0xA3:
    case 0xA5:
    case 0xA8:
    case 0xAA:
    case 0xAF:
    case 0xB2:
    case 0xB3:
    case 0xB4:
    case 0xB8:
    case 0xBA:
    case 0xBC:
    case 0xBD:
    case 0xBE:
    case 0xBF:
      return true;
    default:
      return byte >= 0xC0;  // А..я
  }
}

}  // namespace t16
