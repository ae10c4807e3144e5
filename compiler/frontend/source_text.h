// The bytes of a source text as the preprocessor and the lexer both read
// them: the class of each byte, directives, and the counting of lines.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "image/cp1251.h"

namespace t16 {

// The bytes that end a token; those that are not white space are tokens of
// their own.
inline constexpr char kSeparators[] = {' ', '\n', '\t', ';', ',', '!', '.', '(', ')', '{', '}', '"'};

// Every byte is of exactly one class. White space also separates tokens.
enum CharClass : unsigned char { kOther, kLetter, kDigit, kUnderscore, kSeparator, kWhite };

constexpr std::array<CharClass, 256> MakeClassTable() {
  std::array<CharClass, 256> table{};
  for (int c = 0; c < 256; ++c) {
    if (IsCp1251Letter(static_cast<unsigned char>(c))) table[c] = kLetter;
    if (c >= '0' && c <= '9') table[c] = kDigit;
  }
  table['_'] = kUnderscore;
  for (const char c : kSeparators) table[static_cast<unsigned char>(c)] = kSeparator;
  for (const char c : {' ', '\t', '\n'}) table[static_cast<unsigned char>(c)] = kWhite;
  return table;
}

// A table the lexer reads for every byte, so it is here, not behind a call.
inline constexpr std::array<CharClass, 256> kClassTable = MakeClassTable();

inline CharClass ClassOf(char c) { return kClassTable[static_cast<unsigned char>(c)]; }

// A blank or a tab: what separates the words of a directive on its line.
inline bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }
// Moves position past blanks and tabs; false when the text ends there.
bool SkipBlanks(std::string_view text, std::size_t& position);

bool IsLetter(unsigned char c);
bool IsDigit(unsigned char c);
// A letter or "_", which begins a name; a name goes on with these and digits.
bool StartsName(unsigned char c);
bool IsNameCharacter(unsigned char c);

// Directives, read by the preprocessor and, for #line, by the lexer.
// ReadDirectiveWord is called with position just after a "#"; it leaves
// position after the word it found, or just after the "#" when there is none.
enum class Directive { kNone, kInclude, kDefine, kLine };
Directive ReadDirectiveWord(std::string_view text, std::size_t& position);

// The newlines in text: the one way the front end counts lines it skips.
int CountNewlines(std::string_view text);

// The bytes as a text stream reads them: every CR LF pair becomes one newline
// (a lone CR stays an ordinary character).
std::string CollapseCrLf(std::string_view bytes);

}  // namespace t16
