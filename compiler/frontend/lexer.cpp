#include "lexer.h"

#include <algorithm>
#include <array>
#include <utility>

#include "compiler_state.h"
#include "cp1251.h"
#include "diagnostics.h"
#include "symbol_table.h"

namespace t16 {
namespace {

constexpr char kSeparators[] = {' ', '\n', '\t', ';', ',', '!', '.', '(', ')', '{', '}', '"'};

// Character classes of the 256 bytes, looked up on every character scanned.
enum CharacterClass : unsigned char { kLetterClass = 1, kDigitClass = 2, kSeparatorClass = 4, kWhiteClass = 8 };

constexpr std::array<unsigned char, 256> MakeClassTable() {
  std::array<unsigned char, 256> bits{};
  for (int c = 0; c < 256; ++c) {
    if (IsCp1251Letter(static_cast<unsigned char>(c))) bits[c] |= kLetterClass;
    if (c >= '0' && c <= '9') bits[c] |= kDigitClass;
  }
  for (char c : kSeparators) bits[static_cast<unsigned char>(c)] |= kSeparatorClass;
  for (char c : {' ', '\t', '\n'}) bits[static_cast<unsigned char>(c)] |= kWhiteClass;
  return bits;
}

constexpr std::array<unsigned char, 256> kClassTable = MakeClassTable();

unsigned char ClassOf(int c) { return c < 0 ? 0 : kClassTable[static_cast<unsigned char>(c)]; }

bool IsSeparator(int c) { return ClassOf(c) & kSeparatorClass; }
bool IsBlankOrTab(int c) { return c == ' ' || c == '\t'; }
bool IsWhiteSpace(int c) { return ClassOf(c) & kWhiteClass; }
bool IsLetterOrDigit(int c) { return ClassOf(c) & (kLetterClass | kDigitClass); }

// The next byte without consuming it; like a read followed by a push-back,
// it becomes the last character.
int Peek(LexerState& lexer) {
  lexer.lastCharacter = lexer.position < lexer.input.size()
                            ? static_cast<unsigned char>(lexer.input[lexer.position])
                            : kEndOfFileCharacter;
  return lexer.lastCharacter;
}

// Token values point into storage that lives until the next compilation.
const char* Keep(LexerState& lexer, std::string text) { return lexer.texts.emplace_back(std::move(text)).c_str(); }

std::string Utf8(std::string_view cp1251) { return Cp1251ToUtf8(cp1251); }

bool SkipBlanks(std::string_view text, std::size_t& position) {
  while (position < text.size() && IsBlankOrTab(text[position])) ++position;
  return position < text.size();
}

// Indentation is most of the bytes between tokens: the run is walked here
// and its lines counted once, the byte after it left as the last character.
void SkipWhiteSpace(CompilerState& state) {
  LexerState& lexer = state.lexer;
  const std::string& input = lexer.input;
  const std::size_t n = input.size();
  std::size_t p = lexer.position;
  std::uint16_t lines = 0;
  for (; p < n; ++p) {
    const char c = input[p];
    if (c == '\n') {
      ++lines;
    } else if (c != ' ' && c != '\t') {
      break;
    }
  }
  state.currentLine = static_cast<std::uint16_t>(state.currentLine + lines);
  lexer.position = p;
  lexer.lastCharacter = p < n ? static_cast<unsigned char>(input[p]) : kEndOfFileCharacter;
}

int ReadStringContent(CompilerState& state, TokenValue& value) {
  LexerState& lexer = state.lexer;
  // The content is found first and taken in one piece; where the scan stops
  // tells which of the end of the file, the closing quote or the length
  // limit came first.
  const std::string& input = lexer.input;
  const std::size_t start = lexer.position;
  std::size_t p = start;
  std::uint16_t lines = 0;
  while (p < input.size() && input[p] != '"' && p - start < kMaxTokenLength) {
    if (input[p] == '\n') ++lines;
    ++p;
  }
  state.currentLine = static_cast<std::uint16_t>(state.currentLine + lines);
  lexer.position = p;
  if (Peek(lexer) == kEndOfFileCharacter) {
    ReportError(state, "неожиданный конец файла");
    lexer.stringState = 0;  // the end of the file is reported once
    return END_OF_FILE;
  }
  if (input[p] != '"') {
    ReportError(state, "не допустимо длиная последовательность символов");
    lexer.stopFlag = true;
    return END_OF_INPUT;
  }
  lexer.stringState = 1;
  lexer.tokenText.assign(input, start, p - start);
  value.text = Keep(lexer, lexer.tokenText);
  return STRING;
}

// At a "#": a #line marker is followed and true returned. Otherwise the "#"
// starts an ordinary token; resume tells where its scan goes on (after a
// malformed marker, where the reading of its arguments stopped).
bool FollowLineMarker(CompilerState& state, std::size_t& resume) {
  LexerState& lexer = state.lexer;
  std::size_t position = lexer.position + 1;
  resume = position;
  if (ReadDirectiveWord(lexer.input, position) != Directive::kLine) return false;
  if (ReadLineMarker(state, lexer.input, position)) {
    lexer.position = position;
    return true;
  }
  ReportError(state, "путь к компилируемому файлу не определен");
  resume = position;
  return false;
}

// The character c that follows the token so far: does it end the token?
bool EndsToken(const std::string& token, int c) {
  const int f = static_cast<unsigned char>(token[0]);
  if ((ClassOf(f) & kLetterClass) && (c < 0 || !IsNameCharacter(static_cast<unsigned char>(c)))) return true;
  if ((ClassOf(f) & kDigitClass) && !(ClassOf(c) & kDigitClass)) return true;
  if (IsSeparator(c)) return true;
  if (token.size() == 1 && IsSeparator(f) && f != '!') return true;
  if (IsNameCharacter(static_cast<unsigned char>(f))) return false;
  return IsLetterOrDigit(c);
}

void ScanToken(LexerState& lexer, char first) {
  std::string& token = lexer.tokenText;
  token.assign(1, first);
  const std::string& input = lexer.input;
  std::size_t position = lexer.position;
  lexer.lastCharacter = static_cast<unsigned char>(first);
  // A name or a number ends at the first byte outside its class, whatever
  // that byte is: its run is taken whole rather than one test at a time.
  const unsigned char firstClass = ClassOf(static_cast<unsigned char>(first));
  if (firstClass & (kLetterClass | kDigitClass)) {
    const unsigned char runClass = (firstClass & kLetterClass) ? (kLetterClass | kDigitClass) : kDigitClass;
    const bool underscoreRuns = (firstClass & kLetterClass) != 0;
    const std::size_t room = kMaxTokenLength - 1;
    const std::size_t end = std::min(input.size(), position + room);
    std::size_t p = position;
    while (p < end) {
      const unsigned char c = static_cast<unsigned char>(input[p]);
      if (!((kClassTable[c] & runClass) || (underscoreRuns && c == '_'))) break;
      ++p;
    }
    token.append(input, position, p - position);
    if (p - position == room) {
      lexer.lastCharacter = static_cast<unsigned char>(input[p - 1]);
    } else if (p >= input.size()) {
      lexer.lastCharacter = kEndOfFileCharacter;
    } else {
      lexer.lastCharacter = static_cast<unsigned char>(input[p]);
    }
    lexer.position = p;
    return;
  }
  while (token.size() < kMaxTokenLength) {
    if (position >= input.size()) {
      lexer.lastCharacter = kEndOfFileCharacter;
      break;
    }
    const int c = static_cast<unsigned char>(input[position]);
    lexer.lastCharacter = c;
    if (EndsToken(token, c)) break;
    token += static_cast<char>(c);
    ++position;
  }
  lexer.position = position;
}

bool IsWellFormedName(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return IsNameCharacter(static_cast<unsigned char>(c)); });
}

int ClassifyToken(CompilerState& state, TokenValue& value) {
  LexerState& lexer = state.lexer;
  const std::string& text = lexer.tokenText;
  if (const ValuesEndCodeWords* keyword = FindKeyword(text)) {
    if (text == "\"") lexer.stringState = lexer.stringState == 0 ? 2 : 0;
    // The keyword's own spelling is the token's text, and outlives it.
    value.text = keyword->code;
    return keyword->value;
  }
  const int first = static_cast<unsigned char>(text[0]);
  if (StartsName(static_cast<unsigned char>(first)) && IsWellFormedName(text)) {
    if (const ValuesEndCodeWords* constant = FindNamedConstant(text)) {
      value.constant = constant;
      value.text = constant->code;
      return CONSTANT;
    }
    if (const DatasType* element = FindElement(state, SymbolList::kElements, text)) {
      value.element = element;
      value.text = element->name.c_str();
      return element->fItIsParameter ? PARAMETER : VARIABLE;
    }
    value.text = Keep(lexer, text);
    return STRING;
  }
  if (IsDigit(static_cast<unsigned char>(first))) {
    if (text.size() > kMaxNumberDigits) {
      ReportError(state, FormatText("размер числа '%s' превышает %d цыфр", Utf8(text).c_str(), static_cast<int>(kMaxNumberDigits)));
      lexer.stopFlag = true;
      return END_OF_INPUT;
    }
    value.number = std::stoi(text);
    value.text = Keep(lexer, text);
    return NUMBER;
  }
  ReportError(state, FormatText("непонятный символ '%s'", Utf8(text).c_str()));
  value.text = Keep(lexer, text);
  return BAD_CHAR;
}

}  // namespace

bool IsLetter(unsigned char c) { return ClassOf(c) & kLetterClass; }
bool IsDigit(unsigned char c) { return ClassOf(c) & kDigitClass; }
bool StartsName(unsigned char c) { return (ClassOf(c) & kLetterClass) || c == '_'; }
bool IsNameCharacter(unsigned char c) { return (ClassOf(c) & (kLetterClass | kDigitClass)) || c == '_'; }

int SeparatorIndex(std::string_view character) {
  if (character.size() != 1) return -1;
  const auto* hit = std::find(std::begin(kSeparators), std::end(kSeparators), character[0]);
  return hit == std::end(kSeparators) ? -1 : static_cast<int>(hit - std::begin(kSeparators));
}

std::string CollapseCrLf(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t start = 0;
  for (std::size_t pair = bytes.find("\r\n"); pair != std::string_view::npos; pair = bytes.find("\r\n", pair + 1)) {
    out.append(bytes.substr(start, pair - start));
    start = pair + 1;
  }
  out.append(bytes.substr(start));
  return out;
}

Directive ReadDirectiveWord(std::string_view text, std::size_t& position) {
  const std::size_t afterHash = position;
  if (afterHash >= 2 && !IsWhiteSpace(static_cast<unsigned char>(text[afterHash - 2]))) return Directive::kNone;
  std::size_t p = afterHash;
  if (!SkipBlanks(text, p)) return Directive::kNone;
  struct Word {
    std::string_view spelling;
    Directive directive;
  };
  constexpr Word kWords[] = {{"include", Directive::kInclude}, {"define", Directive::kDefine}, {"line", Directive::kLine}};
  for (const Word& word : kWords) {
    const std::size_t end = p + word.spelling.size();
    if (text.substr(p, word.spelling.size()) == word.spelling && end < text.size() && IsBlankOrTab(text[end])) {
      position = end;
      return word.directive;
    }
  }
  return Directive::kNone;
}

bool ReadLineMarker(CompilerState& state, std::string_view text, std::size_t& position, std::string* markerName) {
  constexpr std::size_t kMaxLineDigits = 5;
  SkipBlanks(text, position);
  const std::size_t digitsStart = position;
  while (position < text.size() && IsDigit(static_cast<unsigned char>(text[position])) && position - digitsStart < kMaxLineDigits) ++position;
  if (position == digitsStart || position >= text.size() || !IsBlankOrTab(text[position])) return false;
  long line = 0;  // at most five digits
  for (std::size_t d = digitsStart; d < position; ++d) line = line * 10 + (text[d] - '0');
  if (!SkipBlanks(text, position) || text[position] != '"') return false;
  const std::size_t nameStart = ++position;
  while (position < text.size() && text[position] != '"') {
    if (text[position] == '\t' || text[position] == '\n' || position - nameStart == kMaxMarkerNameLength) return false;
    ++position;
  }
  if (position >= text.size()) return false;
  // Every include passes a marker to each stage: the name goes where the
  // caller keeps it, and the file name into the one it replaces, without a
  // copy in between.
  std::string ownName;
  std::string& name = markerName ? *markerName : ownName;
  name.assign(text.substr(nameStart, position - nameStart));
  ++position;
  state.currentLine = static_cast<std::uint16_t>(line);
  const auto& names = state.lexer.markerFileNames;
  if (const auto known = names.find(name); known != names.end()) {
    state.currentFileName.assign(known->second);
  } else {
    state.currentFileName = Cp1251ToUtf8(name);
  }
  return true;
}

std::string MarkerFileName(const CompilerState& state, const std::string& markerName) {
  const auto& names = state.lexer.markerFileNames;
  const auto known = names.find(markerName);
  return known != names.end() ? known->second : Cp1251ToUtf8(markerName);
}

void SetLexerInput(CompilerState& state, std::string text) {
  state.lexer.input = text.find("\r\n") == std::string::npos ? std::move(text) : CollapseCrLf(text);
  state.lexer.position = 0;
}

int NextToken(CompilerState& state, TokenValue& value) {
  value = TokenValue{};
  LexerState& lexer = state.lexer;
  if (lexer.stopFlag) return END_OF_INPUT;
  if (lexer.stringState == 2) return ReadStringContent(state, value);
  std::size_t resume = 0;
  for (;;) {
    SkipWhiteSpace(state);
    if (Peek(lexer) == kEndOfFileCharacter) return END_OF_FILE;
    if (lexer.input[lexer.position] != '#') {
      resume = lexer.position + 1;
      break;
    }
    if (!FollowLineMarker(state, resume)) break;
  }
  const char first = lexer.input[lexer.position];
  lexer.position = resume;
  ScanToken(lexer, first);
  return ClassifyToken(state, value);
}

}  // namespace t16
