// The #line markers: how the preprocessor tells the lexer, in the text it
// hands on, which file and line each stretch of text comes from.
//
// The format is older than this compiler and stays as it is, byte for byte,
// because the texts and the messages that quote them are compared with what
// earlier versions wrote:
//
//   - A marker is "#line N \"NAME\"", the "#" at the start of a line or after
//     white space, N of one to nine digits followed by a blank or a tab.
//   - NAME is the file's path in Windows-1251, at most 254 bytes, with no
//     double quote, tab or newline. A path that cannot be written so travels
//     under a stand-in name "?file K", K the number of names known before it;
//     the lexer maps the name back to the path.
//   - An included text is written as "#line 0 \"FILE\"\n" TEXT "\n#line L \"INCLUDER\"",
//     so that the text after it is on the includer's line L again.
//   - The text of an expansion with includes is headed by one
//     "\n#line 0 \"<dir>/OutIncludeFile.prp\"\n" for each include, the names of
//     the passes that once expanded one include at a time.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace t16 {

struct CompilerState;

inline constexpr std::size_t kMaxMarkerNameLength = 254;

// What the preprocessor and the lexer report for a #line marker they cannot read.
inline constexpr const char* kMalformedMarkerText = "путь к компилируемому файлу не определен";

// Reads the arguments of a #line marker from position (just after the word
// "line"); on success sets the current line and file of the state, stores
// the name as written in markerName and leaves position after the closing
// quote. On failure returns false with position where the reading stopped.
bool ReadLineMarker(CompilerState& state, std::string_view text, std::size_t& position,
                    std::string* markerName = nullptr);

// The marker without its "#": "line N \"NAME\"".
std::string LineMarkerAfterHash(int line, std::string_view name);

// The file-system name (UTF-8) of a name carried by a marker.
std::string MarkerFileName(const CompilerState& state, std::string_view markerName);

// The names the markers carry for file-system paths, kept in the lexer's
// map so that the lexer gets each path back even where the code page
// cannot hold it.
class MarkerNames {
 public:
  explicit MarkerNames(std::map<std::string, std::string, std::less<>>& names) : names_(names) {}

  // The name a marker carries for path (UTF-8); it stands for path from now on.
  std::string NameOf(const std::string& path);

  // The name stands for path from now on.
  void Tie(const std::string& name, const std::string& path) { names_.insert_or_assign(name, path); }

 private:
  std::map<std::string, std::string, std::less<>>& names_;
};

}  // namespace t16
