// The path-length rule of the working directory: the source's directory
// joined with a file name may be at most kMaxWorkPath characters long.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace t16 {

struct CompilerState;

// Working directory + file name. A join of more than kMaxWorkPath characters
// is reported as an error and cut to its first kMaxWorkPath characters.
inline constexpr std::size_t kMaxWorkPath = 254;
std::string MakeWorkPath(CompilerState& state, std::string_view fileName);

}  // namespace t16
