/*
 * Turns outside bytes into UTF-8 and escapes text for messages. Decoding goes from the strictest
 * sign to the loosest: byte-order marks, then UTF-8 validity, then Windows-1251 for what fails
 * both. Escaping works one character at a time on an index that DecodeUtf8 advances; the loops
 * need that advance even for bytes that do not decode, or they would not end.
 */
#include "image/text_forms.h"

#include <optional>

#include "image/cp1251.h"

namespace t16 {
namespace {

bool IsValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (!DecodeUtf8(text, i)) return false;
  }
  return true;
}

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  auto unit = [&](std::size_t k) {
    const auto a = static_cast<unsigned char>(bytes[k]), b = static_cast<unsigned char>(bytes[k + 1]);
    return static_cast<char32_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
  };
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t k = 0; k + 1 < bytes.size(); k += 2) {
    char32_t cp = unit(k);
    // A pair is joined only when its second unit is complete: D83D DE00 gives 0x10000 + (0x3D <<
    // 10) + 0x200 = 0x1F600. Any other surrogate is replaced by itself, and the unit after it is
    // read normally.
    if (cp >= 0xD800 && cp <= 0xDBFF && k + 3 < bytes.size() && unit(k + 2) >= 0xDC00 && unit(k + 2) <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (unit(k + 2) - 0xDC00);
      k += 2;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    AppendUtf8(out, cp);
  }
  if (bytes.size() % 2 != 0) AppendUtf8(out, 0xFFFD);  // a last byte without its pair
  return out;
}

void AppendHexByte(std::string& out, unsigned char byte) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  out += "\\x";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0xF];
}

// Appends the character at text[i], escaped as PrintableText says, and
// advances i past it.
void AppendPrintable(std::string& out, std::string_view text, std::size_t& i) {
  const std::size_t start = i;
  const std::optional<char32_t> cp = DecodeUtf8(text, i);
  if (!cp || *cp < 0x20 || *cp == 0x7F || (*cp >= 0x80 && *cp < 0xA0)) {
    // Undecodable bytes take 0xFFFF and so reach the default, which escapes the bytes and not the
    // code point: U+0085 becomes \xC2\x85.
    switch (cp.value_or(0xFFFF)) {
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        for (std::size_t k = start; k < i; ++k) AppendHexByte(out, static_cast<unsigned char>(text[k]));
    }
    return;
  }
  out.append(text.substr(start, i - start));
}

}  // namespace

std::string TextFileToUtf8(std::string_view bytes) {
  // substr shortens itself to the text, so a file smaller than a mark simply does not match.
  if (bytes.substr(0, 2) == "\xFF\xFE") return Utf16ToUtf8(bytes.substr(2), false);
  if (bytes.substr(0, 2) == "\xFE\xFF") return Utf16ToUtf8(bytes.substr(2), true);
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  return Utf8OrCp1251(bytes);
}

std::string Utf8OrCp1251(std::string_view text) {
  if (IsAscii(text) || IsValidUtf8(text)) return std::string(text);
  return Cp1251ToUtf8(text);
}

std::string PrintableText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) AppendPrintable(out, text, i);
  return out;
}

std::string QuotedInput(std::string_view text) {
  std::string out = "'";
  std::size_t i = 0;
  for (std::size_t chars = 0; i < text.size() && chars < kQuotedChars; ++chars) AppendPrintable(out, text, i);
  out += '\'';
  // An index short of the end means the character limit stopped the loop.
  if (i < text.size()) out += "...";
  return out;
}

}  // namespace t16
