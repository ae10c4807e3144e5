/*
 * Classifies single bytes through kClassTable and reads blanks, line ends and directive words for
 * the preprocessor and the lexer, keeping no state beyond the caller's position.
 */
#include "compiler/frontend/source_text.h"

#include <algorithm>

namespace t16 {

// A newline stops the skip and still gives true, so callers that need more on the same line must
// test for it.
bool SkipBlanks(std::string_view text, std::size_t& position) {
  while (position < text.size() && IsBlankOrTab(text[position])) ++position;
  return position < text.size();
}

bool IsLetter(unsigned char c) { return kClassTable[c] == kLetter; }
bool IsDigit(unsigned char c) { return kClassTable[c] == kDigit; }
bool StartsName(unsigned char c) { return kClassTable[c] == kLetter || kClassTable[c] == kUnderscore; }
bool IsNameCharacter(unsigned char c) { return StartsName(c) || kClassTable[c] == kDigit; }

int CountNewlines(std::string_view text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

std::string CollapseCrLf(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t start = 0;
  // In "a\r\nb" the pair is at 1: "a" is copied and start becomes 2, so "\nb" follows.
  for (std::size_t pair = bytes.find("\r\n"); pair != std::string_view::npos; pair = bytes.find("\r\n", pair + 1)) {
    out.append(bytes.substr(start, pair - start));
    start = pair + 1;  // the CR is dropped, the LF kept
  }
  out.append(bytes.substr(start));
  return out;
}

Directive ReadDirectiveWord(std::string_view text, std::size_t& position) {
  // A directive's "#" begins the text or follows white space.
  const std::size_t afterHash = position;
  // Position is already past the "#", so the byte before it is two back; "a#line" is no directive.
  if (afterHash >= 2 && ClassOf(text[afterHash - 2]) != kWhite) return Directive::kNone;
  std::size_t p = afterHash;
  if (!SkipBlanks(text, p)) return Directive::kNone;
  struct Word {
    std::string_view spelling;
    Directive directive;
  };
  static constexpr Word kWords[] = {
      {"include", Directive::kInclude}, {"define", Directive::kDefine}, {"line", Directive::kLine}};
  const std::string_view rest = text.substr(p);
  for (const Word& word : kWords) {
    const std::size_t n = word.spelling.size();
    // The strict size test keeps rest[n] in range, and the blank required there rejects
    // "#defined".
    if (rest.size() > n && rest.starts_with(word.spelling) && IsBlankOrTab(rest[n])) {
      position = p + n;
      return word.directive;
    }
  }
  return Directive::kNone;
}

}  // namespace t16
