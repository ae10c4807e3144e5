// The editor's questions about a program, answered from its analysis.
// Positions are a file's index, a line from 1 and a byte column of that
// line (one byte a character in Windows-1251).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "knowledge/analysis.h"

namespace t16::knowledge {

enum class Language { kEnglish, kRussian };

// The language of a spelling: Russian when it holds a Cyrillic letter,
// English when it holds a Latin one, neither (nullopt-like kNone) for
// punctuation.
enum class SpellingLanguage { kNone, kEnglish, kRussian };
SpellingLanguage LanguageOf(std::string_view spelling);

// The vocabulary a file is written in: the one most of its keywords and
// constants use; Russian when there are none or as many of each.
Language DocumentLanguage(const Analysis& analysis, std::size_t file);

// The token at a position (column within it or just after it), or nullptr.
const Token* TokenAt(const Analysis& analysis, std::size_t file, int line, int column);

// The declaration of the name at a position (its declaration or a use), or nullptr.
const Declaration* DeclarationAt(const Analysis& analysis, std::size_t file, int line, int column);

// Where a declared name stands: its declaration first, then every use, in
// the order the compiler read them.
std::vector<Span> UsesOf(const Analysis& analysis, const Declaration& declaration);

struct Completion {
  enum Kind { kKeyword, kConstant, kName };
  std::string label;  // Windows-1251
  Kind kind = kKeyword;
  const Declaration* declaration = nullptr;  // for a name
  bool operator==(const Completion& other) const { return label == other.label && kind == other.kind; }
};

// The candidates at a position of a file whose text the analysis read: the
// word begun before the position completes. After `element ==`, `element !=`
// or `element =` (also Previous/Sound/Selected(parameter) ==), only the
// constants its kind accepts; elsewhere the keywords and constants of the
// document's vocabulary and the names declared before the position that are
// visible there.
std::vector<Completion> CompleteAt(const Analysis& analysis, std::size_t file, int line, int column);

// The name of a declaration's kind: the keyword that declares it, in the
// given vocabulary (SHL, ФЛАГ, function...).
std::string KindKeyword(const Declaration& declaration, Language language);
// The kind as the window names it, UTF-8 and lower case ("сообщение",
// "функция"), whichever vocabulary the program uses.
std::string KindNoun(const Declaration& declaration);

// The text shown on hovering a position, UTF-8; empty for none. A keyword
// or constant shows its line of the language reference in the given
// language; a name shows its declaration: its kind (in the vocabulary of
// its file), its line, where it is.
std::string HoverAt(const Analysis& analysis, std::size_t file, int line, int column, Language language);

// One replacement in a file.
struct Edit {
  Span at;           // column and length of the bytes replaced
  std::string text;  // Windows-1251
  bool operator==(const Edit&) const = default;
};

struct RenameResult {
  std::vector<Edit> edits;  // by file, then in order
  std::string error;        // UTF-8; empty when the rename may be made
};

// Renaming the declared name at a position to newName (Windows-1251) in
// every file of the project: refused when newName is no name, is a keyword
// or constant or names a declared element already, or when a use stands
// where the file does not show it (a #define).
RenameResult Rename(const Analysis& analysis, std::size_t file, int line, int column, std::string_view newName);

// The program's outline: messages, events, global flags and timers, each
// ray function with its parameters, in the order of their declarations.
struct OutlineItem {
  const Declaration* declaration = nullptr;
  std::vector<const Declaration*> children;  // a ray function's parameters
};
std::vector<OutlineItem> Outline(const Analysis& analysis);

}  // namespace t16::knowledge
