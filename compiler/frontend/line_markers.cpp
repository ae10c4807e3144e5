#include "compiler/frontend/line_markers.h"

#include <algorithm>

#include "compiler/frontend/compiler_state.h"
#include "image/cp1251.h"
#include "compiler/frontend/source_text.h"

namespace t16 {
namespace {

bool MarkerCanCarry(std::string_view name) {
  return name.size() <= kMaxMarkerNameLength && name.find_first_of("\"\t\n") == std::string_view::npos;
}

}  // namespace

bool ReadLineMarker(CompilerState& state, std::string_view text, std::size_t& position, std::string* markerName) {
  // Line numbers do not wrap at 65 536: the preprocessor's own markers may carry
  // six digits and more, and the reader takes what the writer writes.
  constexpr std::size_t kMaxLineDigits = 9;
  SkipBlanks(text, position);
  const std::size_t digitsStart = position;
  int line = 0;
  // Nine digits at most keep line within an int (999999999); a tenth ends the loop and fails the
  // blank test below.
  while (position < text.size() && IsDigit(static_cast<unsigned char>(text[position])) &&
         position - digitsStart < kMaxLineDigits) {
    line = line * 10 + (text[position++] - '0');
  }
  if (position == digitsStart || position >= text.size() || !IsBlankOrTab(text[position])) return false;
  SkipBlanks(text, position);
  if (position >= text.size() || text[position] != '"') return false;
  const std::size_t nameStart = ++position;
  // The name runs to its closing quote, through neither a tab nor a newline.
  const std::size_t window = std::min(text.size() - nameStart, kMaxMarkerNameLength + 1);
  // The window is one byte longer than the longest name, so the quote closing a 254-byte name is
  // still found, at offset 254.
  const std::size_t end = text.substr(nameStart, window).find_first_of("\"\t\n");
  if (end == std::string_view::npos) {
    position = nameStart + std::min(window, kMaxMarkerNameLength);
    return false;
  }
  position = nameStart + end;
  if (text[position] != '"') return false;
  const std::string_view name = text.substr(nameStart, end);
  ++position;
  // State changes only once the whole marker has been read; a failed read moves position alone.
  state.currentLine = line;
  state.currentFileName = MarkerFileName(state, name);
  if (markerName) markerName->assign(name);
  return true;
}

std::string LineMarkerAfterHash(int line, std::string_view name) {
  return "line " + std::to_string(line) + " \"" + std::string(name) + "\"";
}

std::string MarkerFileName(const CompilerState& state, std::string_view markerName) {
  const auto& names = state.lexer.markerFileNames;
  if (const auto known = names.find(markerName); known != names.end()) return known->second;
  return Cp1251ToUtf8(markerName);
}

std::string MarkerNames::NameOf(const std::string& path) {
  const std::string name = Utf8ToCp1251(path);
  if (MarkerCanCarry(name)) {
    Tie(name, path);
    return name;
  }
  for (const auto& [known, knownPath] : names_) {
    if (knownPath == path && known.starts_with("?file ")) return known;
  }
  // With two names known the first try is "?file 2"; emplace leaves a taken name untouched, and n
  // then goes up until one is free.
  for (std::size_t n = names_.size();; ++n) {
    const auto [entry, added] = names_.emplace("?file " + std::to_string(n), path);
    if (added) return entry->first;
  }
}

}  // namespace t16
