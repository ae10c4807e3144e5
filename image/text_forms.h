// Text that comes from outside the program: files saved by other editors,
// arguments typed or pasted. Decoded to UTF-8 as it comes in, and escaped
// where it goes into a message, so that what the tools write stays text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace t16 {

// A text file's bytes as UTF-8: a UTF-16 file by its byte-order mark (LE or
// BE, unpaired surrogates becoming U+FFFD), a UTF-8 one without its mark,
// and anything that is not valid UTF-8 as Windows-1251, the code page the
// installers' editors save in.
std::string TextFileToUtf8(std::string_view bytes);

// Text of unknown origin as UTF-8: as it is when it is valid UTF-8,
// otherwise read as Windows-1251 (a file name or argument a Windows editor
// or a program of the panel's made). The result is valid UTF-8.
std::string Utf8OrCp1251(std::string_view text);

// The text with what a terminal or a log would take for something else
// escaped: control characters as \n, \t, \r or \xNN, bytes that are not
// UTF-8 as \xNN; a backslash stays one, as in a Windows path. The result
// is valid UTF-8.
std::string PrintableText(std::string_view text);

// How much of an offending input a message quotes.
inline constexpr std::size_t kQuotedChars = 60;

// An input named in a refusal: in single quotes, printable as above, cut
// after kQuotedChars characters with "..." after the closing quote.
std::string QuotedInput(std::string_view text);

}  // namespace t16
