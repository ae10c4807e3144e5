/*
 * Finds the table row of the language reference that describes a keyword or constant and flattens
 * it to one line of plain text. ReferenceLine walks the built-in text line by line, lets
 * NamesSpelling pick the first matching row and PlainRow strip its markup.
 */
#include "knowledge/reference.h"

#include <string>

namespace t16::knowledge {

namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

bool NamesSpelling(std::string_view line, std::string_view spelling) {
  const std::string quoted = "`" + std::string(spelling);
  // The search goes on after a failed hit, because a longer name with the same beginning may stand
  // earlier in the row. `OUT` matches when a backquote or parenthesis follows, but not inside
  // `OUTPUT`.
  for (std::size_t at = line.find(quoted); at != std::string_view::npos; at = line.find(quoted, at + 1)) {
    const std::size_t after = at + quoted.size();
    if (after < line.size() && (line[after] == '`' || line[after] == '(')) return true;
  }
  return false;
}

std::string PlainRow(std::string_view row) {
  std::string out;
  row = Trim(row);
  if (row.starts_with('|')) row.remove_prefix(1);
  if (row.ends_with('|')) row.remove_suffix(1);
  // "| `A` | b |" becomes "A — b"; empty cells add no separator.
  for (std::size_t start = 0; start <= row.size();) {
    const std::size_t bar = std::min(row.find('|', start), row.size());
    std::string cell;
    for (const char c : Trim(row.substr(start, bar - start))) {
      if (c != '`') cell += c;
    }
    if (!cell.empty()) out += (out.empty() ? "" : " — ") + cell;
    start = bar + 1;
  }
  return out;
}

}  // namespace

std::string ReferenceLine(Language language, std::string_view spelling) {
  const std::string_view text = ReferenceText(language);
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    if (line.starts_with('|') && NamesSpelling(line, spelling)) return PlainRow(line);
    start = end + 1;
  }
  return {};
}

}  // namespace t16::knowledge
