// The language's vocabulary: the row both of its tables are made of, and the
// named-constant table, which the code generator and the simulator read. The
// keyword table, whose values are the grammar's token codes, is the parser's
// (compiler/parser/keywords.h). Both are searched in table order, byte for
// byte, first match wins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace t16 {

// One row of either table. Spellings are Windows-1251 bytes. In the keyword
// table value is the token code and group is 0; in the named-constant table
// group tells the checks what kind of state or option the constant denotes
// and value is what goes into the image.
struct VocabularyEntry {
  std::int32_t group;
  const char* code;
  std::int32_t value;
};

inline constexpr std::size_t kNamedConstantRows = 154;

std::span<const VocabularyEntry> NamedConstantTable();

// A named constant by either of its spellings, or nullptr. The first form
// takes Windows-1251 bytes, the second UTF-8 (a command line, a dialog).
const VocabularyEntry* FindNamedConstant(std::string_view spelling);
const VocabularyEntry* FindNamedConstantUtf8(std::string_view spelling);

// The spellings of a constant of the given group and value, English first,
// for showing a state back to the user; nullptr when there is none.
const VocabularyEntry* EnglishNamedConstant(std::int32_t group, std::int32_t value);
const VocabularyEntry* RussianNamedConstant(std::int32_t group, std::int32_t value);

}  // namespace t16
