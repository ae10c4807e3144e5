// The preprocessor: comments, #include and #define, resolved in memory into
// one text with #line markers that keep every line at its own number.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "compiler/frontend/compiler_state.h"

namespace t16 {

inline constexpr std::size_t kMaxProjectFiles = 99;  // the source and 98 included files
inline constexpr std::size_t kMaxDefines = 100;
inline constexpr std::size_t kMaxDefineName = 90;
inline constexpr std::size_t kMaxDefineValue = 254;
inline constexpr std::size_t kMaxIncludeName = 254;

// The largest source or included file the compiler reads, and the largest
// the application opens: the largest legal program is a few hundred
// kilobytes, and an editor holding a file of hundreds of megabytes stops
// answering long before it runs out of memory.
inline constexpr std::size_t kMaxSourceFileBytes = 4 * 1024 * 1024;

// What the preprocessor hands on: the expanded text with its #line markers,
// held in memory; failed says it reported an error and the parser must not run.
struct PreprocessedSource {
  bool failed = false;
  bool opened = true;  // false: there is no text to parse at all (status 5)
  std::string text;    // Windows-1251
};

// The first comment at or after from: a line comment up to its newline (not
// included), a block comment through its "*/". begin is npos when there is
// none; an unclosed block comment runs to the end and is not closed.
struct CommentSpan {
  std::size_t begin = std::string_view::npos;
  std::size_t end = std::string_view::npos;
  bool block = false;
  bool closed = true;
};
CommentSpan NextComment(std::string_view text, std::size_t from);

// sourcePath is UTF-8, as the file system names it. opened is false only when
// the source itself could not be read or stripped of its comments, so that
// there is no text at all.
PreprocessedSource Preprocess(CompilerState& state, const std::string& sourcePath);

}  // namespace t16
