// Writes a libFuzzer dictionary of every keyword and named-constant spelling
// (Windows-1251 bytes, escaped) to standard output.
#include <cstdio>
#include <string_view>

#include "compiler/frontend/vocabulary.h"
#include "compiler/parser/keywords.h"

namespace {

void PrintEntry(std::string_view spelling) {
  std::fputc('"', stdout);
  for (unsigned char c : spelling) {
    if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
      std::printf("\\x%02X", c);
    } else {
      std::fputc(c, stdout);
    }
  }
  std::fputs("\"\n", stdout);
}

void PrintTable(std::span<const t16::VocabularyEntry> table) {
  for (const t16::VocabularyEntry& row : table) PrintEntry(row.code);
}

}  // namespace

int main() {
  PrintTable(t16::KeywordTable());
  PrintTable(t16::NamedConstantTable());
  for (std::string_view directive : {"#include \"", "#define ", "#line ", "//", "/*", "*/"}) PrintEntry(directive);
  return 0;
}
