// The language references (docs/language.ru.md, docs/language.md), UTF-8,
// built into the library.
#pragma once

#include <string_view>

#include "knowledge/queries.h"

namespace t16::knowledge {

std::string_view ReferenceText(Language language);

// The first line of a table of the reference that names spelling (UTF-8) in
// backquotes, as plain text: its cells joined by " — ". Empty for none.
std::string ReferenceLine(Language language, std::string_view spelling);

}  // namespace t16::knowledge
