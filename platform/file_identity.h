// Whether two paths name one file: through links, other spellings and, on
// Windows, another case.
#pragma once

#include <string>

namespace t16 {

// Paths in UTF-8. False when either is missing or cannot be examined.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace t16
