/*
 * Converts text between Windows-1251 and UTF-8 with the header's table, decoder and encoder.
 * Cp1251ToUtf8 turns each byte into a code point that AppendUtf8 spells out. The two functions
 * that read UTF-8 rely on DecodeUtf8 to move the index, even on malformed input, so their loops
 * have no increment.
 */
#include "image/cp1251.h"

namespace t16 {

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // U+0416 gives 0xC0 | 0x10 = 0xD0, then 0x80 | 0x16 = 0x96.
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string Cp1251ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    AppendUtf8(out, b < 0x80 ? b : kCp1251HighHalf[b - 0x80]);
  }
  return out;
}

std::string Utf8ToCp1251(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    if (static_cast<unsigned char>(utf8[i]) < 0x80) {
      out += utf8[i++];
      continue;
    }
    const auto cp = DecodeUtf8(utf8, i);
    const auto byte = cp ? EncodeCp1251(*cp) : std::nullopt;
    // A malformed sequence advances one byte, so three stray continuation bytes become three
    // question marks.
    out += static_cast<char>(byte ? *byte : '?');
  }
  return out;
}

std::optional<std::size_t> FirstUnencodableUtf8(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t start = i;
    const auto cp = DecodeUtf8(utf8, i);
    if (!cp || !EncodeCp1251(*cp)) return start;
  }
  return std::nullopt;
}

}  // namespace t16
