// The preprocessor: comments, #include and #define, resolved in memory into
// one text with #line markers that keep every line at its own number.
#pragma once

#include <string>

#include "compiler/frontend/driver.h"

namespace t16 {

inline constexpr std::size_t kMaxProjectFiles = 99;  // the source and 98 included files
inline constexpr std::size_t kMaxDefines = 100;
inline constexpr std::size_t kMaxDefineName = 90;
inline constexpr std::size_t kMaxDefineValue = 254;
inline constexpr std::size_t kMaxIncludeName = 254;

// sourcePath is UTF-8, as the file system names it. opened is false only when
// the source itself could not be read or stripped of its comments, so that
// there is no text at all.
PreprocessedSource Preprocess(CompilerState& state, const std::string& sourcePath);

}  // namespace t16
