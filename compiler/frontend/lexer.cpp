#include "lexer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "compiler_state.h"
#include "cp1251.h"
#include "diagnostics.h"
#include "symbol_table.h"

namespace t16 {
namespace {

constexpr char kSeparators[] = {' ', '\n', '\t', ';', ',', '!', '.', '(', ')', '{', '}', '"'};

// Character classes of the 256 bytes, looked up on every character scanned.
// A byte is of exactly one of the first five classes; white space is also a
// separator.
enum CharacterClass : unsigned char {
  kLetterClass = 1,
  kDigitClass = 2,
  kUnderscoreClass = 4,
  kSeparatorClass = 8,
  kOtherClass = 16,
  kWhiteClass = 32,
};

constexpr std::array<unsigned char, 256> MakeClassTable() {
  std::array<unsigned char, 256> bits{};
  for (int c = 0; c < 256; ++c) {
    if (IsCp1251Letter(static_cast<unsigned char>(c))) bits[c] |= kLetterClass;
    if (c >= '0' && c <= '9') bits[c] |= kDigitClass;
  }
  bits['_'] |= kUnderscoreClass;
  for (char c : kSeparators) bits[static_cast<unsigned char>(c)] |= kSeparatorClass;
  for (char c : {' ', '\t', '\n'}) bits[static_cast<unsigned char>(c)] |= kWhiteClass;
  for (unsigned char& b : bits) {
    if (b == 0) b = kOtherClass;
  }
  return bits;
}

constexpr std::array<unsigned char, 256> kClassTable = MakeClassTable();

unsigned char ClassOf(int c) { return c < 0 ? 0 : kClassTable[static_cast<unsigned char>(c)]; }

bool IsBlankOrTab(int c) { return c == ' ' || c == '\t'; }
bool IsWhiteSpace(int c) { return ClassOf(c) & kWhiteClass; }

// The classes of the bytes that go on a token begun by the byte first: a
// name goes on with name characters and a number with digits; a separator
// stands alone, but for "!", which may begin "!="; a token begun by "_" runs
// to a separator; any other goes on with bytes that are neither separators,
// letters nor digits.
constexpr unsigned char RunAfter(unsigned char first) {
  const unsigned char cls = kClassTable[first];
  if (cls & kLetterClass) return kLetterClass | kDigitClass | kUnderscoreClass;
  if (cls & kDigitClass) return kDigitClass;
  if (cls & kUnderscoreClass) return kLetterClass | kDigitClass | kUnderscoreClass | kOtherClass;
  if ((cls & kSeparatorClass) && first != '!') return 0;
  return kUnderscoreClass | kOtherClass;
}

constexpr std::array<unsigned char, 256> MakeRunTable() {
  std::array<unsigned char, 256> runs{};
  for (int c = 0; c < 256; ++c) runs[c] = RunAfter(static_cast<unsigned char>(c));
  return runs;
}

constexpr std::array<unsigned char, 256> kRunTable = MakeRunTable();

// The runs RunAfter tells apart, each as the bytes that go on it: the scan
// tests a byte with one look at its run's row, without masking its class.
constexpr std::array<unsigned char, 5> kRuns = {0, kLetterClass | kDigitClass | kUnderscoreClass, kDigitClass,
                                               kLetterClass | kDigitClass | kUnderscoreClass | kOtherClass,
                                               kUnderscoreClass | kOtherClass};

// The rows one after the other, 256 bytes each.
constexpr std::array<bool, 256 * kRuns.size()> MakeRunRows() {
  std::array<bool, 256 * kRuns.size()> rows{};
  for (std::size_t run = 0; run < kRuns.size(); ++run) {
    for (int c = 0; c < 256; ++c) rows[256 * run + c] = (kClassTable[c] & kRuns[run]) != 0;
  }
  return rows;
}

constexpr std::array<bool, 256 * kRuns.size()> kRunRows = MakeRunRows();

constexpr std::array<std::uint16_t, 256> MakeRunOf() {
  std::array<std::uint16_t, 256> rowOf{};
  for (int c = 0; c < 256; ++c) {
    const auto run = static_cast<std::size_t>(std::find(kRuns.begin(), kRuns.end(), kRunTable[c]) - kRuns.begin());
    if (run == kRuns.size()) throw "a run RunAfter gives is missing from kRuns";
    rowOf[c] = static_cast<std::uint16_t>(256 * run);
  }
  return rowOf;
}

// Where in kRunRows the row of the run a token begun by each byte goes on
// with begins: offsets, not pointers, so that the loader has nothing to
// relocate in it.
constexpr std::array<std::uint16_t, 256> kRunOf = MakeRunOf();

std::string Utf8(std::string_view cp1251) { return Cp1251ToUtf8(cp1251); }

bool SkipBlanks(std::string_view text, std::size_t& position) {
  while (position < text.size() && IsBlankOrTab(text[position])) ++position;
  return position < text.size();
}

std::uint64_t Load64(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

constexpr std::uint64_t kEightSpaces = 0x2020202020202020ull;

// How many of the eight bytes of word, in memory order, are spaces before
// the first that is not; word holds at least one that is not.
unsigned LeadingSpaces(std::uint64_t word) {
  const std::uint64_t differs = word ^ kEightSpaces;
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<unsigned>(std::countr_zero(differs)) / 8;
  } else {
    return static_cast<unsigned>(std::countl_zero(differs)) / 8;
  }
}

bool IsWhiteByte(char c) { return kClassTable[static_cast<unsigned char>(c)] & kWhiteClass; }

// Indentation is most of the bytes between tokens: runs of spaces are taken
// eight bytes at a time, and the lines the white space takes are counted
// once. Returns the position of the first byte that is not white space.
[[gnu::always_inline]] inline std::size_t SkipWhiteSpace(CompilerState& state, std::size_t p) {
  const std::string& input = state.lexer.input;
  const char* const text = input.data();
  const std::size_t n = input.size();
  std::size_t lines = 0;
  for (;;) {
    if (n - p >= 8) {
      const std::uint64_t word = Load64(text + p);
      if (word == kEightSpaces) {
        p += 8;
        continue;
      }
      p += LeadingSpaces(word);
    } else {
      while (text[p] == ' ') ++p;
    }
    if (text[p] == '\n') {
      ++lines;
    } else if (text[p] != '\t') {
      break;
    }
    ++p;
  }
  state.currentLine = static_cast<std::uint16_t>(state.currentLine + lines);
  return p;
}

TokenText ViewOf(std::string_view bytes) { return TokenText{bytes}; }

// A text's content seldom holds a newline: they are looked for, not counted
// byte by byte.
std::size_t CountNewlines(const char* text, std::size_t n) {
  std::size_t lines = 0;
  for (const char* end = text + n; (text = static_cast<const char*>(std::memchr(text, '\n', static_cast<std::size_t>(end - text)))); ++text) {
    ++lines;
  }
  return lines;
}

[[gnu::noinline]] int ReadStringContent(CompilerState& state, TokenValue& value) {
  LexerState& lexer = state.lexer;
  // The content is found first and taken in one piece; where the scan stops
  // tells which of the end of the file, the closing quote or the length
  // limit came first.
  const std::string& input = lexer.input;
  const std::size_t start = lexer.position;
  const std::size_t window = std::min(input.size() - start, kMaxTokenLength + 1);
  const auto* quote = static_cast<const char*>(std::memchr(input.data() + start, '"', window));
  const std::size_t end = quote ? static_cast<std::size_t>(quote - input.data()) : start + std::min(window, kMaxTokenLength);
  state.currentLine = static_cast<std::uint16_t>(state.currentLine + CountNewlines(input.data() + start, end - start));
  lexer.position = end;
  if (end >= input.size()) {
    lexer.lastCharacter = kEndOfFileCharacter;
    ReportError(state, "неожиданный конец файла");
    lexer.stringState = 0;  // the end of the file is reported once
    return END_OF_FILE;
  }
  lexer.lastCharacter = static_cast<unsigned char>(input[end]);
  if (!quote) {
    ReportError(state, "не допустимо длиная последовательность символов");
    lexer.stopFlag = true;
    return END_OF_INPUT;
  }
  lexer.stringState = 1;
  lexer.tokenText = ViewOf(std::string_view(input).substr(start, end - start));
  value.text = lexer.texts.Keep(lexer.tokenText);
  return STRING;
}

// At a "#" at start: a #line marker is followed and true returned. Otherwise
// the "#" starts an ordinary token; resume tells where its scan goes on (after
// a malformed marker, where the reading of its arguments stopped). Markers
// are few: kept out of the token path.
[[gnu::noinline]] bool FollowLineMarker(CompilerState& state, std::size_t start, std::size_t& resume) {
  LexerState& lexer = state.lexer;
  std::size_t position = start + 1;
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

// The "#" of a malformed marker and the bytes from where its reading
// stopped: the one token the input does not hold in one piece.
[[gnu::noinline]] TokenText JoinedText(LexerState& lexer, std::size_t start, std::size_t resume, std::size_t end) {
  std::string joined(1, lexer.input[start]);
  joined.append(lexer.input, resume, end - resume);
  return ViewOf(std::string_view(lexer.texts.Keep(joined), joined.size()));
}

bool IsWellFormedName(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return IsNameCharacter(static_cast<unsigned char>(c)); });
}

std::int32_t NumberOf(std::string_view digits) {
  std::int32_t number = 0;  // at most kMaxNumberDigits digits
  for (const char c : digits) number = number * 10 + (c - '0');
  return number;
}

// A name's token once its element, if any, is known.
[[gnu::always_inline]] inline int ClassifyElement(CompilerState& state, TokenValue& value, const DatasType* element,
                                                  std::string_view name) {
  if (element) {
    value.element = element;
    value.text = element->name.c_str();
    return element->fItIsParameter ? PARAMETER : VARIABLE;
  }
  value.text = state.lexer.texts.Keep(name);
  return STRING;
}

// The rare paths of a name, out of line and called last, with the key in
// registers, so that the scan that calls them keeps its own values in
// registers that need no saving.
[[gnu::noinline]] int ClassifyNewName(CompilerState& state, TokenValue& value, const char* name, std::size_t length) {
  return ClassifyElement(state, value, nullptr, std::string_view(name, length));
}

[[gnu::noinline]] int ClassifyNameFully(CompilerState& state, TokenValue& value, const char* name, std::size_t length,
                                        std::uint64_t tail, std::uint32_t hash) {
  const NameKey key{std::string_view(name, length), tail, hash};
  return ClassifyElement(state, value, FindElement(state, SymbolList::kElements, key), key.name);
}

[[gnu::always_inline]] inline int ClassifyName(CompilerState& state, TokenValue& value, const ValuesEndCodeWords* constant,
                                               const NameKey& key) {
  if (constant) {
    value.constant = constant;
    value.text = constant->code;
    return CONSTANT;
  }
  const QuickAnswer answer = FindElementQuickly(state.symbols, key);
  if (!answer.known) return ClassifyNameFully(state, value, key.name.data(), key.name.size(), key.tail, key.hash);
  if (!answer.element) return ClassifyNewName(state, value, key.name.data(), key.name.size());
  return ClassifyElement(state, value, answer.element, key.name);
}

[[gnu::noinline]] int ClassifyNumber(CompilerState& state, TokenValue& value, std::string_view text) {
  if (text.size() > kMaxNumberDigits) {
    ReportError(state, FormatText("размер числа '%s' превышает %d цыфр", Utf8(text).c_str(), static_cast<int>(kMaxNumberDigits)));
    state.lexer.stopFlag = true;
    return END_OF_INPUT;
  }
  value.number = NumberOf(text);
  value.text = state.lexer.texts.Keep(text);
  return NUMBER;
}

[[gnu::noinline]] int ClassifyBadCharacter(CompilerState& state, TokenValue& value, std::string_view text) {
  ReportError(state, FormatText("непонятный символ '%s'", Utf8(text).c_str()));
  value.text = state.lexer.texts.Keep(text);
  return BAD_CHAR;
}

// A name begun by a letter is one run of name characters; one begun by "_"
// runs to a separator and may hold anything. Out of line, with the key in
// registers, so that no value of the scan lives across a call and it saves
// fewer registers.
[[gnu::noinline]] int ClassifyUnderscoreToken(CompilerState& state, TokenValue& value, const char* name,
                                              std::size_t length, std::uint64_t tail, std::uint32_t hash) {
  const NameKey key{std::string_view(name, length), tail, hash};
  if (!IsWellFormedName(key.name)) return ClassifyBadCharacter(state, value, key.name);
  return ClassifyName(state, value, FindSpelling(key).constant, key);
}

// The tail of a token's key: where the input holds eight bytes from the
// token's start, a short token's bytes are one load, masked.
[[gnu::always_inline]] inline std::uint64_t TailOfToken(std::string_view text, std::size_t room) {
  const std::size_t length = text.size();
  if (length >= 8) return name_key::Load<std::uint64_t>(text.data() + length - 8);
  if (room < 8 || std::endian::native != std::endian::little) return name_key::ShortTail(text.data(), length);
  return name_key::Load<std::uint64_t>(text.data()) & ((std::uint64_t{1} << (8 * length)) - 1);
}

// A keyword first, whatever the token; then by its first byte a name, a
// number or a character the language does not know. room is how many bytes
// the text's storage holds from its start.
[[gnu::always_inline]] inline int ClassifyToken(CompilerState& state, TokenValue& value, std::string_view text,
                                                std::size_t room) {
  LexerState& lexer = state.lexer;
  const NameKey key = KeyWithTail(text, TailOfToken(text, room));
  const Spelling spelling = FindSpelling(key);
  if (const ValuesEndCodeWords* keyword = spelling.keyword) {
    if (text.size() == 1 && text[0] == '"') lexer.stringState = lexer.stringState == 0 ? 2 : 0;
    // The keyword's own spelling is the token's text, and outlives it.
    value.text = keyword->code;
    return keyword->value;
  }
  const unsigned char firstClass = kClassTable[static_cast<unsigned char>(text[0])];
  if (firstClass & kLetterClass) return ClassifyName(state, value, spelling.constant, key);
  if (firstClass & kUnderscoreClass) return ClassifyUnderscoreToken(state, value, key.name.data(), key.name.size(), key.tail, key.hash);
  if (firstClass & kDigitClass) return ClassifyNumber(state, value, text);
  return ClassifyBadCharacter(state, value, text);
}

int OneByteKeyword(LexerState& lexer, TokenValue& value, const ValuesEndCodeWords& keyword) {
  if (keyword.code[0] == '"') lexer.stringState = lexer.stringState == 0 ? 2 : 0;
  value.text = keyword.code;
  return keyword.value;
}

// Where the run of the bytes its row lets go on that begins at end stops, at
// limit at the latest. A name's bytes are tested eight between two looks at
// the limit.
std::size_t RunEnd(const char* input, std::size_t end, std::size_t limit, const bool* run) {
  const auto goesOn = [input, run](std::size_t at) { return run[static_cast<unsigned char>(input[at])]; };
  for (; limit - end >= 8; end += 8) {
    if (!goesOn(end)) return end;
    if (!goesOn(end + 1)) return end + 1;
    if (!goesOn(end + 2)) return end + 2;
    if (!goesOn(end + 3)) return end + 3;
    if (!goesOn(end + 4)) return end + 4;
    if (!goesOn(end + 5)) return end + 5;
    if (!goesOn(end + 6)) return end + 6;
    if (!goesOn(end + 7)) return end + 7;
  }
  while (end < limit && goesOn(end)) ++end;
  return end;
}

[[gnu::noinline]] int ClassifyJoinedToken(CompilerState& state, TokenValue& value, std::size_t start, std::size_t resume,
                                           std::size_t end) {
  const TokenText joined = JoinedText(state.lexer, start, resume, end);
  state.lexer.tokenText = joined;
  return ClassifyToken(state, value, joined, joined.size());
}

// The token at start: its first byte and the run of bytes that may follow it
// from resume on, up to the length limit.
[[gnu::noinline]] int ScanToken(CompilerState& state, TokenValue& value, std::size_t start, std::size_t resume) {
  LexerState& lexer = state.lexer;
  const char* const input = lexer.input.data();
  const std::size_t size = lexer.input.size();
  const bool* const run = kRunRows.data() + kRunOf[static_cast<unsigned char>(input[start])];
  const std::size_t limit = std::min(size, resume + (kMaxTokenLength - 1));
  const std::size_t end = RunEnd(input, resume, limit, run);
  const std::size_t length = 1 + (end - resume);
  // The last character is the byte after the token, but for a token cut at
  // the limit, its own last byte.
  if (length == kMaxTokenLength) {
    lexer.lastCharacter = static_cast<unsigned char>(input[end - 1]);
  } else {
    lexer.lastCharacter = end < size ? static_cast<unsigned char>(input[end]) : kEndOfFileCharacter;
  }
  lexer.position = end;
  if (resume != start + 1) return ClassifyJoinedToken(state, value, start, resume, end);
  const std::string_view text(input + start, length);
  lexer.tokenText = ViewOf(text);
  return ClassifyToken(state, value, text, size - start);
}

// The marker last followed in a run of markers and the line it set. A
// marker is all its bytes say, the "#" after white space: one that repeats
// them has the same effect without being read again. The include passes'
// markers head the text in a run of one repeated marker.
struct FollowedMarker {
  std::string_view bytes;
  std::uint16_t line = 0;

  bool RepeatedAt(std::string_view input, std::size_t start) const {
    return !bytes.empty() && start >= 1 && IsWhiteByte(input[start - 1]) && input.substr(start, bytes.size()) == bytes;
  }
};

// At the end of the input or at a "#": markers are followed, and the token
// after them read.
[[gnu::noinline]] int AtHashOrEnd(CompilerState& state, TokenValue& value, std::size_t start) {
  LexerState& lexer = state.lexer;
  FollowedMarker last;
  for (;;) {
    if (start >= lexer.input.size()) {
      lexer.position = lexer.input.size();
      lexer.lastCharacter = kEndOfFileCharacter;
      return END_OF_FILE;
    }
    std::size_t resume = start + 1;
    if (last.RepeatedAt(lexer.input, start)) {
      state.currentLine = last.line;
      lexer.position = start + last.bytes.size();
    } else if (lexer.input[start] != '#' || !FollowLineMarker(state, start, resume)) {
      return ScanToken(state, value, start, resume);
    } else {
      last = {std::string_view(lexer.input).substr(start, lexer.position - start), state.currentLine};
    }
    start = lexer.position;
    if (IsWhiteByte(lexer.input[start])) start = SkipWhiteSpace(state, start);
  }
}

// The keyword row of each byte that makes a token by itself (a separator
// but "!", which may begin "!="), or nullptr: the first look at a token's
// first byte, which for most tokens is also the last. White space, "#" and
// the string's closing NUL have none.
const std::array<const ValuesEndCodeWords*, 256> kStandAloneKeywords = [] {
  std::array<const ValuesEndCodeWords*, 256> rows{};
  for (int c = 0; c < 256; ++c) {
    if (kRunTable[c] == 0 && !(kClassTable[c] & kWhiteClass)) rows[c] = kSpellingIndex.OneByte(static_cast<unsigned char>(c)).keyword;
  }
  return rows;
}();

// The bytes that begin a token scanned from them on: not white space, "#",
// a separator that stands alone, nor NUL, which ends the input. (A byte left
// out is still scanned, by TokenAt.)
constexpr std::array<bool, 256> kScannedStarts = [] {
  std::array<bool, 256> starts{};
  for (int c = 1; c < 256; ++c) starts[c] = c != '#' && !(kClassTable[c] & kWhiteClass) && kRunTable[c] != 0;
  return starts;
}();

int StandAloneToken(LexerState& lexer, TokenValue& value, std::size_t start, const ValuesEndCodeWords& keyword) {
  const std::size_t end = start + 1;
  lexer.position = end;
  lexer.lastCharacter = end < lexer.input.size() ? static_cast<unsigned char>(lexer.input[end]) : kEndOfFileCharacter;
  lexer.tokenText = ViewOf(std::string_view(lexer.input.data() + start, 1));
  return OneByteKeyword(lexer, value, keyword);
}

// The token at start or after the white space there.
[[gnu::noinline]] int TokenAt(CompilerState& state, TokenValue& value, std::size_t start) {
  LexerState& lexer = state.lexer;
  if (IsWhiteByte(lexer.input[start])) start = SkipWhiteSpace(state, start);
  const auto first = static_cast<unsigned char>(lexer.input[start]);
  if (first == '#' || start >= lexer.input.size()) return AtHashOrEnd(state, value, start);
  if (const ValuesEndCodeWords* keyword = kStandAloneKeywords[first]) return StandAloneToken(lexer, value, start, *keyword);
  return ScanToken(state, value, start, start + 1);
}

}  // namespace

void TokenTextStore::StartBlock(std::size_t need) {
  const std::size_t size = std::max(need, kBlockSize);
  blocks_.emplace_back(new char[size]);
  free_ = blocks_.back().get();
  room_ = size;
}

const char* TokenTextStore::Keep(std::string_view text) {
  const std::size_t need = text.size() + 1;
  if (need > room_) StartBlock(need);
  char* const copy = free_;
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  free_ += need;
  room_ -= need;
  return copy;
}

bool IsLetter(unsigned char c) { return ClassOf(c) & kLetterClass; }
bool IsDigit(unsigned char c) { return ClassOf(c) & kDigitClass; }
bool StartsName(unsigned char c) { return ClassOf(c) & (kLetterClass | kUnderscoreClass); }
bool IsNameCharacter(unsigned char c) { return ClassOf(c) & (kLetterClass | kDigitClass | kUnderscoreClass); }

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
  static constexpr Word kWords[] = {{"include", Directive::kInclude}, {"define", Directive::kDefine}, {"line", Directive::kLine}};
  const std::string_view rest = text.substr(p);
  // The words begin with different letters: only the word of the first is compared.
  for (const Word& word : kWords) {
    const std::size_t n = word.spelling.size();
    if (rest[0] != word.spelling[0]) continue;
    if (rest.size() > n && rest.starts_with(word.spelling) && IsBlankOrTab(rest[n])) {
      position = p + n;
      return word.directive;
    }
  }
  return Directive::kNone;
}

namespace {

// Offset of the first byte c among the first n of text, or n.
std::size_t FirstOf(const char* text, char c, std::size_t n) {
  const auto* hit = static_cast<const char*>(std::memchr(text, c, n));
  return hit ? static_cast<std::size_t>(hit - text) : n;
}

// A marker's name runs from position to its closing quote, through neither a
// tab nor a newline, and holds at most kMaxMarkerNameLength bytes. True with
// position on the quote; false with position where the reading stopped.
bool FindMarkerNameEnd(std::string_view text, std::size_t& position) {
  const std::size_t start = position;
  if (start >= text.size()) return false;
  const char* const name = text.data() + start;
  const std::size_t window = std::min(text.size() - start, kMaxMarkerNameLength + 1);
  const std::size_t quote = FirstOf(name, '"', window);
  const std::size_t stop = std::min(FirstOf(name, '\t', quote), FirstOf(name, '\n', quote));
  if (stop < quote) {
    position = start + stop;
    return false;
  }
  if (quote < window) {
    position = start + quote;
    return true;
  }
  position = start + std::min(window, kMaxMarkerNameLength);
  return false;
}

// The file-system name behind a marker's name: the one the preprocessor
// remembered for it, else the name itself, converted where it is not ASCII.
// Mostly the map is empty and the name ASCII: no lookup and no conversion.
void AssignMarkerFileName(const CompilerState& state, std::string_view name, std::string& fileName) {
  const auto& names = state.lexer.markerFileNames;
  if (!names.empty()) {
    if (const auto known = names.find(name); known != names.end()) {
      fileName.assign(known->second);
      return;
    }
  }
  if (IsAscii(name)) {
    fileName.assign(name);
  } else {
    fileName = Cp1251ToUtf8(name);
  }
}

}  // namespace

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
  if (!FindMarkerNameEnd(text, position)) return false;
  const std::string_view name = text.substr(nameStart, position - nameStart);
  ++position;
  state.currentLine = static_cast<std::uint16_t>(line);
  // Every include passes a marker to each stage: the file name is copied
  // into the one it replaces.
  AssignMarkerFileName(state, name, state.currentFileName);
  if (markerName) markerName->assign(name);
  return true;
}

std::string MarkerFileName(const CompilerState& state, const std::string& markerName) {
  std::string fileName;
  AssignMarkerFileName(state, markerName, fileName);
  return fileName;
}

void SetLexerInput(CompilerState& state, std::string text) {
  LexerState& lexer = state.lexer;
  // The last token's text may be a view of the input it replaces.
  if (!lexer.tokenText.empty()) {
    lexer.tokenText = ViewOf(std::string_view(lexer.texts.Keep(lexer.tokenText), lexer.tokenText.size()));
  }
  lexer.input = text.find("\r\n") == std::string::npos ? std::move(text) : CollapseCrLf(text);
  lexer.position = 0;
}

int NextToken(CompilerState& state, TokenValue& value) {
  value = TokenValue{};
  LexerState& lexer = state.lexer;
  if (lexer.stopFlag) return END_OF_INPUT;
  if (lexer.stringState == 2) return ReadStringContent(state, value);
  // Most tokens are a separator after no white space or one space: taken
  // here, without a scan or a call.
  const char* const input = lexer.input.data();
  std::size_t start = lexer.position;
  const ValuesEndCodeWords* keyword = kStandAloneKeywords[static_cast<unsigned char>(input[start])];
  if (!keyword && input[start] == ' ') keyword = kStandAloneKeywords[static_cast<unsigned char>(input[++start])];
  if (keyword) return StandAloneToken(lexer, value, start, *keyword);
  if (kScannedStarts[static_cast<unsigned char>(input[start])]) return ScanToken(state, value, start, start + 1);
  return TokenAt(state, value, start);
}

}  // namespace t16
