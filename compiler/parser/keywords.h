// The keyword table: every spelling of a keyword or punctuation token, in
// English and Russian, with the grammar's token code as its value (group 0).
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "compiler/frontend/vocabulary.h"

namespace t16 {

inline constexpr std::size_t kKeywordRows = 164;

std::span<const VocabularyEntry> KeywordTable();

// The keyword row spelled text, as a search of the table in its order finds
// it, or nullptr.
const VocabularyEntry* FindKeyword(std::string_view text);

}  // namespace t16
