// Windows-1251, the code page of source files and of the image's texts.
// The compiler works on these bytes; conversion happens at the edges.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace t16 {

// Unicode code points of bytes 0x80..0xFF.
inline constexpr std::array<char32_t, 128> kCp1251HighHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// Decodes one UTF-8 sequence at text[i] and advances i past it. A malformed
// sequence (a stray continuation byte, a truncated or overlong sequence, a
// surrogate, a value past U+10FFFF) gives nullopt and advances one byte.
constexpr std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  const int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
  if (extra < 0 || text.size() - i <= static_cast<std::size_t>(extra)) {
    ++i;
    return std::nullopt;
  }
  char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) {
      ++i;
      return std::nullopt;
    }
    cp = (cp << 6) | (next & 0x3F);
  }
  constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kSmallest[extra] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
    ++i;
    return std::nullopt;
  }
  i += extra + 1;
  return cp;
}

// The byte of a character, or nullopt when Windows-1251 cannot hold it.
constexpr std::optional<unsigned char> EncodeCp1251(char32_t cp) {
  if (cp < 0x80) return static_cast<unsigned char>(cp);
  if (cp >= 0x0410 && cp <= 0x044F) return static_cast<unsigned char>(0xC0 + (cp - 0x0410));  // А..я, in order
  for (std::size_t k = 0; k < kCp1251HighHalf.size(); ++k) {
    if (kCp1251HighHalf[k] == cp && cp != 0xFFFD) return static_cast<unsigned char>(0x80 + k);
  }
  return std::nullopt;
}

// Appends the UTF-8 spelling of a code point (up to U+10FFFF).
void AppendUtf8(std::string& out, char32_t cp);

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

// Whether every byte is below 0x80, which Windows-1251 and UTF-8 spell
// alike: most names and paths are, and need no conversion. Eight bytes at a
// time, the high bit of any byte that ASCII lacks staying in any.
inline bool IsAscii(std::string_view text) {
  std::uint64_t any = 0;
  const char* p = text.data();
  const char* const end = p + text.size();
  for (; end - p >= 8; p += 8) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    any |= word;
  }
  while (p != end) any |= static_cast<unsigned char>(*p++);
  return (any & 0x8080808080808080u) == 0;
}

}  // namespace t16
