// Translation of a source between the two vocabularies: every keyword and
// constant is given its spelling in the other one; names, strings, comments,
// numbers, directives' file names, line endings and layout stay as they are.
#pragma once

#include <string>
#include <string_view>

#include "knowledge/queries.h"

namespace t16::knowledge {

// source and the result are Windows-1251 bytes. A word that a #define of the
// file names is left as it is, since the define replaces it; so is a word
// whose other spelling would read as something else.
std::string Translate(std::string_view source, Language to);

}  // namespace t16::knowledge
