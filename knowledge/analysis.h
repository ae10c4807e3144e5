// What the editor knows of a program: one compilation of the open documents
// (their unsaved text standing in for the files on disk), followed as it
// runs, so that every answer (diagnostics, declarations, uses, completion,
// hover, rename, translation) comes from the compiler's own passes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/frontend/diagnostics.h"
#include "platform/file_read.h"

namespace t16 {
struct CompilerState;
struct VocabularyEntry;
}

namespace t16::knowledge {

// The text of the open documents, by path (UTF-8): what the editor holds,
// saved or not. Every other file is read from the disk.
class Documents {
 public:
  void Set(const std::string& path, std::string bytes);  // Windows-1251, line endings as they are
  void Remove(const std::string& path);
  const std::string* Find(const std::string& path) const;
  // The document's text or the file's, as ReadFileWhole reads it.
  ReadResult Read(const std::string& path, std::size_t maxBytes) const;

 private:
  std::map<std::string, std::string, std::less<>> texts_;  // by normalised path
};

// A place in a file: line from 1, column and length in bytes of the line
// (one byte a character in Windows-1251). column -1: the whole line.
struct Span {
  std::size_t file = 0;  // index in Analysis::files
  int line = 0;
  int column = -1;
  int length = 0;
  bool operator==(const Span&) const = default;
};

struct Diagnostic {
  Span at;
  DiagnosticKind kind = DiagnosticKind::kWarning;
  std::string text;       // UTF-8, the compiler's message
};

struct Declaration {
  std::string name;  // Windows-1251
  std::int32_t type = 0;  // ElementType; kFunctionName for a ray function
  bool isParameter = false;
  std::int32_t functionNumber = 0;  // 0 outside every function; a ray function's own number
  Span at;
  std::size_t token = 0;  // index of its name in Analysis::tokens
};

inline constexpr int kNoDeclaration = -1;

struct Token {
  int code = 0;
  std::size_t offset = 0;  // in Analysis::input
  std::size_t length = 0;
  Span at;
  int declaration = kNoDeclaration;  // the element a name stands for
  const VocabularyEntry* constant = nullptr;
  std::int32_t functionNumber = 0;  // of the function being read
  bool inQuotes = false;            // a string's content
};

struct Analysis {
  int status = -1;                 // Compile's status
  std::vector<std::string> files;  // UTF-8 paths: the main file first, then as the compiler met them
  std::vector<std::string> texts;  // each file's bytes as the compiler read them
  std::vector<Diagnostic> diagnostics;
  std::vector<Declaration> declarations;
  std::vector<Token> tokens;
  std::string input;  // the preprocessed text the lexer read
  std::vector<std::vector<std::size_t>> lineStarts;  // of each file's text, line 1 first
  // Of each file: its keywords and constants spelled in Russian, in English.
  std::vector<int> russianWords;
  std::vector<int> englishWords;

  std::string_view TextOf(const Token& token) const { return std::string_view(input).substr(token.offset, token.length); }
  // The index of a file, or npos.
  std::size_t FileIndex(const std::string& path) const;
  // The bytes of a line of a file, without its line end; empty past the end.
  std::string_view Line(std::size_t file, int line) const;
};

// Compile over the documents: what "Компилировать" makes of the text the
// editor holds, into state.
int CompileOver(const Documents& documents, const std::string& mainPath, CompilerState& state);

// Compiles the main file over the documents and records what it saw.
Analysis Analyze(const Documents& documents, const std::string& mainPath);

// The path as the documents key it: lexically normal, '/' separators.
std::string NormalPath(const std::string& path);

}  // namespace t16::knowledge
