// State of the lexical analyser, part of the compiler state.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace t16 {

inline constexpr int kEndOfFileCharacter = -1;

// The bytes of the token last read, as the parser's messages quote them: a
// view of the input (or of the lexer's copy, where the input does not hold
// them in one piece) that stays valid until the next compilation. Code that
// takes it as the std::string it once was gets a copy.
struct TokenText : std::string_view {
  operator std::string() const { return std::string(*this); }
};

inline std::string operator+(std::string left, TokenText right) {
  left.append(right);
  return left;
}

// Every text handed out as a token value, each a NUL-terminated copy: the
// parser and the symbol table hold pointers into them until the next
// compilation starts. Copies go into large blocks that never move, so that a
// token costs no allocation of its own.
class TokenTextStore {
 public:
  const char* Keep(std::string_view text);

 private:
  static constexpr std::size_t kBlockSize = 16 * 1024;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* free_ = nullptr;
  std::size_t room_ = 0;
};

// Where the lexer stands in a string literal, which reaches the parser as
// three tokens: the opening quote, the content as STRING, the closing quote.
enum class StringState : unsigned char {
  kOutside,           // ordinary tokens
  kClosingQuoteNext,  // the content has been returned; the quote after it is next
  kContentNext,       // an opening quote has been returned; its content is next, read raw
};

struct LexerState {
  std::string input;          // the preprocessed text, Windows-1251
  std::size_t position = 0;   // next byte of input to read
  TokenText tokenText;        // at most 90 bytes, Windows-1251
  int lastCharacter = 0;      // a byte (0..255) or kEndOfFileCharacter
  StringState stringState = StringState::kOutside;
  bool stopFlag = false;

  TokenTextStore texts;

  // Each name a #line marker of the preprocessor carries (Windows-1251) to
  // the path it stands for (UTF-8): a stand-in name or a path the code page
  // cannot hold finds its path here. Filled by the preprocessor (MarkerNames).
  std::map<std::string, std::string, std::less<>> markerFileNames;
};

}  // namespace t16
