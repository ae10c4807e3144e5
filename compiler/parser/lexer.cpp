#include "compiler/parser/lexer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "compiler/frontend/compiler_state.h"
#include "image/cp1251.h"
#include "compiler/frontend/diagnostics.h"
#include "image/format_text.h"
#include "compiler/parser/keywords.h"
#include "compiler/frontend/line_markers.h"
#include "compiler/frontend/symbol_table.h"
#include "compiler/frontend/vocabulary.h"

namespace t16 {
namespace {

// Whether byte c goes on a token that began with first: a name goes on with
// name characters, a number with digits, a token begun by "_" runs to a
// separator, and any other (also "!", which may begin "!=") goes on with
// bytes that are neither separators, letters nor digits. Any other separator
// stands alone.
bool GoesOn(char first, char c) {
  const CharClass cls = ClassOf(c);
  switch (ClassOf(first)) {
    case kLetter:
      return cls == kLetter || cls == kDigit || cls == kUnderscore;
    case kDigit:
      return cls == kDigit;
    case kUnderscore:
      return cls != kSeparator && cls != kWhite;
    case kSeparator:
      if (first != '!') return false;
      [[fallthrough]];
    default:
      return cls == kUnderscore || cls == kOther;
  }
}

// Where a token whose first byte is first and whose other bytes run from
// resume on ends: it is cut after kMaxTokenLength bytes.
std::size_t TokenEndFrom(std::string_view text, char first, std::size_t resume) {
  const std::size_t limit = std::min(text.size(), resume + (kMaxTokenLength - 1));
  std::size_t end = resume;
  while (end < limit && GoesOn(first, text[end])) ++end;
  return end;
}

// Skips spaces, tabs and newlines from position, counting the lines.
void SkipWhiteSpace(CompilerState& state) {
  LexerState& lexer = state.lexer;
  while (lexer.position < lexer.input.size() && ClassOf(lexer.input[lexer.position]) == kWhite) {
    if (lexer.input[lexer.position] == '\n') ++state.currentLine;
    ++lexer.position;
  }
}

int Keyword(LexerState& lexer, TokenValue& value, const VocabularyEntry& keyword) {
  // A quote opens a string, whose content the next token is, or closes it.
  if (std::string_view(keyword.code) == "\"") {
    lexer.stringState =
        lexer.stringState == StringState::kOutside ? StringState::kContentNext : StringState::kOutside;
  }
  value.text = keyword.code;  // the keyword's own spelling outlives the token
  return keyword.value;
}

int BadCharacter(CompilerState& state, TokenValue& value, std::string_view text) {
  ReportError(state, FormatText("непонятный символ '%s'", Cp1251ToUtf8(text).c_str()));
  value.text = state.lexer.texts.Keep(text);
  return TOK_BAD_CHAR;
}

int Number(CompilerState& state, TokenValue& value, std::string_view digits) {
  if (digits.size() > kMaxNumberDigits) {
    ReportError(state, FormatText("размер числа '%s' превышает %d цыфр", Cp1251ToUtf8(digits).c_str(),
                                  static_cast<int>(kMaxNumberDigits)));
    state.lexer.stopFlag = true;
    return TOK_YYEOF;
  }
  value.number = 0;
  for (const char c : digits) value.number = value.number * 10 + (c - '0');
  value.text = state.lexer.texts.Keep(digits);
  return TOK_NUMBER;
}

// A named constant, a declared element or a new name.
int Name(CompilerState& state, TokenValue& value, std::string_view name, const VocabularyEntry* constant) {
  if (constant) {
    value.constant = constant;
    value.text = constant->code;
    return TOK_CONSTANT;
  }
  if (const DeclaredElement* element = FindElement(state, SymbolList::kElements, name)) {
    value.element = element;
    value.text = element->name.c_str();
    return element->isParameter ? TOK_PARAMETER : TOK_VARIABLE;
  }
  value.text = state.lexer.texts.Keep(name);
  return TOK_STRING;
}

// A keyword first, whatever the token; then by its first byte.
int Classify(CompilerState& state, TokenValue& value, std::string_view text) {
  if (const VocabularyEntry* keyword = FindKeyword(text)) return Keyword(state.lexer, value, *keyword);
  switch (ClassOf(text[0])) {
    case kLetter:
      return Name(state, value, text, FindNamedConstant(text));
    case kUnderscore:
      if (!std::all_of(text.begin(), text.end(), [](char c) { return IsNameCharacter(static_cast<unsigned char>(c)); }))
        return BadCharacter(state, value, text);
      return Name(state, value, text, FindNamedConstant(text));
    case kDigit:
      return Number(state, value, text);
    default:
      return BadCharacter(state, value, text);
  }
}

// The token whose first byte is at start and whose other bytes run from
// resume on (resume is start + 1 but after a malformed #line marker, whose
// "#" joins the bytes where its reading stopped). A token is cut after
// kMaxTokenLength bytes; the rest is the next token.
int ScanToken(CompilerState& state, TokenValue& value, std::size_t start, std::size_t resume) {
  LexerState& lexer = state.lexer;
  const std::string& input = lexer.input;
  const char first = input[start];
  const std::size_t end = TokenEndFrom(input, first, resume);
  const std::size_t length = 1 + (end - resume);
  // The parser's messages look at the byte after the token; a token cut at
  // the limit has its own last byte there.
  if (length == kMaxTokenLength) {
    lexer.lastCharacter = static_cast<unsigned char>(input[end - 1]);
  } else {
    lexer.lastCharacter = end < input.size() ? static_cast<unsigned char>(input[end]) : kEndOfFileCharacter;
  }
  lexer.position = end;
  if (resume == start + 1) {
    lexer.tokenText = TokenText{std::string_view(input).substr(start, length)};
  } else {
    const std::string joined = first + input.substr(resume, end - resume);
    lexer.tokenText = TokenText{std::string_view(lexer.texts.Keep(joined), joined.size())};
  }
  return Classify(state, value, lexer.tokenText);
}

// The content of a string, after its opening quote: up to the closing quote,
// at most kMaxTokenLength bytes, newlines and all.
int StringContent(CompilerState& state, TokenValue& value) {
  LexerState& lexer = state.lexer;
  const std::string& input = lexer.input;
  const std::size_t start = lexer.position;
  const std::size_t window = std::min(input.size() - start, kMaxTokenLength + 1);
  const std::size_t quote = std::string_view(input).substr(start, window).find('"');
  const std::size_t end = quote != std::string_view::npos ? start + quote : start + std::min(window, kMaxTokenLength);
  state.currentLine += CountNewlines(std::string_view(input).substr(start, end - start));
  lexer.position = end;
  if (end >= input.size()) {
    lexer.lastCharacter = kEndOfFileCharacter;
    ReportError(state, kUnexpectedEndText);
    lexer.stringState = StringState::kOutside;  // the end of the file is reported once
    return TOK_END_OF_FILE;
  }
  lexer.lastCharacter = static_cast<unsigned char>(input[end]);
  if (quote == std::string_view::npos) {
    ReportError(state, "не допустимо длиная последовательность символов");
    lexer.stopFlag = true;
    return TOK_YYEOF;
  }
  lexer.stringState = StringState::kClosingQuoteNext;
  lexer.tokenText = TokenText{std::string_view(input).substr(start, end - start)};
  value.text = lexer.texts.Keep(lexer.tokenText);
  return TOK_STRING;
}

}  // namespace

void SetLexerInput(CompilerState& state, std::string text) {
  LexerState& lexer = state.lexer;
  // The last token's text may be a view of the input it replaces.
  if (!lexer.tokenText.empty()) {
    lexer.tokenText = TokenText{std::string_view(lexer.texts.Keep(lexer.tokenText), lexer.tokenText.size())};
  }
  // The preprocessed text has its newlines collapsed already: it is taken
  // over, not copied, unless a CR LF is left in it.
  lexer.input = text.find("\r\n") == std::string::npos ? std::move(text) : CollapseCrLf(text);
  lexer.position = 0;
}

std::size_t TokenEnd(std::string_view text, std::size_t start) { return TokenEndFrom(text, text[start], start + 1); }

namespace {

void ReportSeenToken(const CompilerState& state, int code, const TokenValue& value) {
  const LexerState& lexer = state.lexer;
  SeenToken seen{code, value.constant, value.element, lexer.tokenText, std::string_view::npos, state.currentLine};
  const char* const input = lexer.input.data();
  if (seen.text.data() >= input && seen.text.data() < input + lexer.input.size()) {
    seen.offset = static_cast<std::size_t>(seen.text.data() - input);
  }
  seen.line -= CountNewlines(seen.text);
  state.hooks.tokenRead(state, seen);
}

int ReadToken(CompilerState& state, TokenValue& value) {
  value = TokenValue{};
  LexerState& lexer = state.lexer;
  if (lexer.stopFlag) return TOK_YYEOF;
  if (lexer.stringState == StringState::kContentNext) return StringContent(state, value);
  for (;;) {
    SkipWhiteSpace(state);
    const std::size_t start = lexer.position;
    if (start >= lexer.input.size()) {
      lexer.lastCharacter = kEndOfFileCharacter;
      return TOK_END_OF_FILE;
    }
    std::size_t resume = start + 1;
    if (lexer.input[start] == '#' && ReadDirectiveWord(lexer.input, resume) == Directive::kLine) {
      // A #line marker sets the line and file of what follows it.
      if (ReadLineMarker(state, lexer.input, resume)) {
        lexer.position = resume;
        continue;
      }
      ReportError(state, kMalformedMarkerText);
      return ScanToken(state, value, start, resume);
    }
    return ScanToken(state, value, start, start + 1);
  }
}

}  // namespace

int NextToken(CompilerState& state, TokenValue& value) {
  const int code = ReadToken(state, value);
  if (state.hooks.tokenRead && code != TOK_YYEOF && code != TOK_END_OF_FILE) ReportSeenToken(state, code, value);
  return code;
}

}  // namespace t16
