#include "preprocessor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <iterator>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "compiler_state.h"
#include "cp1251.h"
#include "diagnostics.h"
#include "lexer.h"

namespace t16 {
namespace {

// The passes hand their texts on in memory. The names of the intermediate
// texts still appear in the markers of the later include passes and bound
// the working directory's length, as their files would.
constexpr const char* kOutIncludeFile = "OutIncludeFile.prp";
constexpr std::string_view kLongestIntermediateName = "InpCommentsFile.prp";
constexpr std::size_t kMaxPath = 254;

enum PassResult : int { kNoInclude = 0, kPassFailed = 2 };

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }
bool IsNameCharacter(char c) { return t16::IsNameCharacter(static_cast<unsigned char>(c)); }
bool StartsName(char c) { return t16::StartsName(static_cast<unsigned char>(c)); }

void SkipBlanks(std::string_view text, std::size_t& position) {
  while (position < text.size() && IsBlankOrTab(text[position])) ++position;
}

// Both passes count the lines of all the text they copy: eight bytes at a
// time, each byte of a word counting its newlines, the counts summed before
// a byte could overflow.
std::uint16_t CountNewlines(std::string_view text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHigh = 0x8080808080808080u;
  constexpr std::uint64_t kNewlines = kOnes * '\n';
  constexpr std::uint64_t kLowBytes = 0x00ff00ff00ff00ffu;
  const char* p = text.data();
  std::size_t n = text.size();
  std::size_t count = 0;
  while (n >= 8) {
    const std::size_t words = std::min<std::size_t>(n / 8, 255);
    std::uint64_t perByte = 0;
    for (std::size_t w = 0; w < words; ++w, p += 8) {
      std::uint64_t word;
      std::memcpy(&word, p, sizeof word);
      const std::uint64_t x = word ^ kNewlines;  // a zero byte where a newline was
      const std::uint64_t nonzero = ((x & ~kHigh) + ~kHigh) | x;
      perByte += (~nonzero & kHigh) >> 7;
    }
    n -= words * 8;
    const std::uint64_t pairs = (perByte & kLowBytes) + ((perByte >> 8) & kLowBytes);
    count += (pairs * 0x0001000100010001u) >> 48;
  }
  for (; n > 0; --n, ++p) count += *p == '\n';
  return static_cast<std::uint16_t>(count);
}

// Reads a whole regular file as a text stream. Directories, devices and
// pipes are refused before reading, so that none of them can block or fail
// halfway.
bool ReadTextFile(const std::string& path, std::string& text) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  // Read straight into the text, with room for the file as fstat sizes it
  // and a little more, in case it grows while it is read. The room is
  // zeroed before the read, so it is kept small; a file that outgrows it
  // doubles it.
  std::string bytes(ok ? static_cast<std::size_t>(info.st_size) + 64 : 0, '\0');
  std::size_t have = 0;
  while (ok) {
    if (have == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t got = ::read(fd, bytes.data() + have, bytes.size() - have);
    if (got == 0) break;
    if (got < 0) {
      ok = errno == EINTR;
      continue;
    }
    have += static_cast<std::size_t>(got);
  }
  ::close(fd);
  if (!ok) return false;
  bytes.resize(have);
  text = bytes.find("\r\n") == std::string::npos ? std::move(bytes) : CollapseCrLf(bytes);
  return true;
}

// The name a marker carries for a file-system path, remembered so that the
// lexer gets the path back even where the code page cannot hold it. A path
// that no marker can carry (a double quote, a tab or a newline in it, or more
// than 254 characters) travels under a stand-in name of its own.
std::string MarkerNameOf(CompilerState& state, const std::string& path) {
  auto& names = state.lexer.markerFileNames;
  std::string name = Utf8ToCp1251(path);
  if (name.size() <= kMaxMarkerNameLength && name.find_first_of("\"\t\n") == std::string::npos) {
    names[name] = path;
    return name;
  }
  for (const auto& [known, knownPath] : names) {
    if (knownPath == path && known.rfind("?file ", 0) == 0) return known;
  }
  for (std::size_t n = names.size();; ++n) {
    name = "?file " + std::to_string(n);
    if (names.emplace(name, path).second) return name;
  }
}

// Written straight onto the text it goes into: two markers and a pass head
// for every include.
void AppendLineMarkerRest(std::string& out, int line, std::string_view name) {
  char digits[16];
  char* const end = std::to_chars(std::begin(digits), std::end(digits), line).ptr;
  out.append("line ").append(digits, static_cast<std::size_t>(end - digits)).append(" \"").append(name).append(1, '"');
}

std::string LineMarkerRest(int line, const std::string& name) {
  std::string rest;
  rest.reserve(name.size() + 16);
  AppendLineMarkerRest(rest, line, name);
  return rest;
}

// Comments become blanks (their newlines stay), also between double quotes.
int StripComments(CompilerState& state, const std::string& path, std::string_view input, std::string& output) {
  output.clear();
  output.reserve(input.size());
  std::size_t i = 0;
  const std::size_t n = input.size();
  while (i < n) {
    // Everything up to the next "/" is copied as it is.
    const std::size_t slash = std::min(input.find('/', i), n);
    output.append(input.substr(i, slash - i));
    i = slash;
    if (i == n) break;
    const char next = i + 1 < n ? input[i + 1] : '\0';
    if (next == '/') {
      output += "  ";
      i = std::min(input.find('\n', i + 2), n);
      continue;
    }
    if (next == '*') {
      output += "  ";
      const std::size_t close = input.find("*/", i + 2);
      const std::size_t end = close == std::string_view::npos ? n : close + 2;
      for (std::size_t k = i + 2; k < end; ++k) output += input[k] == '\n' ? '\n' : ' ';
      if (close == std::string_view::npos) {
        // Every newline before the comment is still in the text: its line
        // is counted only now that it is reported.
        const std::string savedFile = state.currentFileName;
        state.currentFileName = path;
        const auto startLine = static_cast<std::uint16_t>(1 + CountNewlines(input.substr(0, i)));
        ReportDiagnostic(state, Diagnostic{"не закрыт комментарий", kError, startLine});
        state.currentFileName = savedFile;
        return kPassFailed;
      }
      i = end;
      continue;
    }
    output += '/';
    ++i;
  }
  return 0;
}

// The file-system path of an #include name (Windows-1251). Both separators
// are separators here; an absolute name is used as it is, any other is
// taken from the working directory.
std::string IncludePath(CompilerState& state, std::string_view name) {
  std::string path = Cp1251ToUtf8(name);
  std::replace(path.begin(), path.end(), '\\', '/');
  if (!path.empty() && path[0] == '/') return path;
  return MakeWorkPath(state, path);
}

// The quoted name of an #include, from position; false when malformed.
bool ReadIncludeName(std::string_view text, std::size_t& position, std::string& name) {
  SkipBlanks(text, position);
  if (position >= text.size() || text[position] != '"') return false;
  const std::size_t start = ++position;
  while (position < text.size() && text[position] != '"') {
    if (text[position] == '\t' || text[position] == '\n' || position - start == kMaxIncludeName) return false;
    ++position;
  }
  if (position >= text.size()) return false;
  name.assign(text.substr(start, position - start));
  ++position;
  return true;
}

// Reads, checks and strips the file an #include names, from just after the
// word "include"; position ends after the closing quote.
bool LoadInclude(CompilerState& state, std::string_view text, std::size_t& position,
                 std::vector<std::string>& projectFiles, std::string& stripped, std::string& markerName) {
  std::string name;
  if (!ReadIncludeName(text, position, name)) {
    ReportError(state, "ошибка параметра директивы #include");
    return false;
  }
  const std::string path = IncludePath(state, name);
  std::string content;
  if (!ReadTextFile(path, content)) {
    ReportError(state, FormatText("не найден файл \"%s\"", path.c_str()));
    return false;
  }
  if (std::find(projectFiles.begin(), projectFiles.end(), path) != projectFiles.end()) {
    ReportError(state, FormatText("многократное включение файла \"%s\"", path.c_str()));
    return false;
  }
  if (projectFiles.size() >= kMaxProjectFiles) {
    ReportError(state, "недопустимо большое колличество файлов в проекте");
    return false;
  }
  projectFiles.push_back(path);
  if (StripComments(state, path, content, stripped) != 0) return false;
  markerName = MarkerNameOf(state, path);
  return true;
}

// What is left to read, as pieces, the next one to read on top: the rest of
// every file still open, and the markers that lead back into them.
struct Piece {
  std::string text;
  std::size_t position = 0;
};

// The line from a "#" on, across pieces: no directive reads past the end of
// its line. before is the character in front of the "#".
std::string DirectiveLine(const std::vector<Piece>& pieces, char before) {
  std::string line{before, '#'};
  for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) {
    const std::string_view rest = std::string_view(piece->text).substr(piece->position);
    const std::size_t newline = rest.find('\n');
    line.append(rest.substr(0, newline == std::string_view::npos ? rest.size() : newline + 1));
    if (newline != std::string_view::npos) break;
  }
  return line;
}

void Consume(std::vector<Piece>& pieces, std::size_t count) {
  while (count > 0) {
    Piece& top = pieces.back();
    const std::size_t taken = std::min(count, top.text.size() - top.position);
    top.position += taken;
    count -= taken;
    if (top.position == top.text.size()) pieces.pop_back();
  }
}

// Expands every #include: the included text, between its markers, takes the
// directive's place, and the reading goes on into it, so that nested files
// are expanded where they stand. This is the text of the include passes
// that expanded one #include at a time and read everything before it again:
// each of those passes began with a marker of its own text, and their
// markers head the output, the last pass's first. The source is stripped of
// its comments here; the texts it includes are stripped as they are read.
int ExpandIncludes(CompilerState& state, const std::string& sourcePath, std::string_view source,
                   const std::string& outIncludePath, std::string& output, std::vector<std::string>& projectFiles) {
  output.clear();
  std::string stripped;
  if (StripComments(state, sourcePath, source, stripped) != 0) return kPassFailed;
  state.currentFileName = sourcePath;
  state.currentLine = 1;
  std::string currentName = MarkerNameOf(state, sourcePath);
  std::string body = "\n#" + LineMarkerRest(0, currentName) + "\n";
  body.reserve(stripped.size() + 64);
  std::vector<std::string> passNames;
  bool passNameIsStandIn = false;
  std::vector<Piece> pieces;
  if (!stripped.empty()) pieces.push_back(Piece{std::move(stripped)});
  int status = kNoInclude;
  bool atHash = false;  // a "#" was just written and its directive is still to read
  while (atHash || !pieces.empty()) {
    if (!atHash) {
      Piece& top = pieces.back();
      const std::string_view rest = std::string_view(top.text).substr(top.position);
      const std::size_t hash = std::min(rest.find('#'), rest.size());
      state.currentLine = static_cast<std::uint16_t>(state.currentLine + CountNewlines(rest.substr(0, hash)));
      body.append(rest.substr(0, hash));
      top.position += hash;
      if (hash == rest.size()) {
        pieces.pop_back();
        continue;
      }
      body += '#';
      Consume(pieces, 1);
    }
    atHash = false;
    const std::string line = DirectiveLine(pieces, body[body.size() - 2]);
    std::size_t position = 2;
    const Directive directive = ReadDirectiveWord(line, position);
    if (directive == Directive::kInclude) {
      std::string included;
      std::string markerName;
      if (!LoadInclude(state, line, position, projectFiles, included, markerName)) {
        status = kPassFailed;
        break;
      }
      Consume(pieces, position - 2);
      pieces.push_back(Piece{"\n#" + LineMarkerRest(state.currentLine, currentName)});
      // The directive's "#" becomes the marker of the included text.
      std::string head = LineMarkerRest(0, markerName);
      head.reserve(head.size() + 1 + included.size());
      pieces.push_back(Piece{std::move(head.append(1, '\n').append(included))});
      // The same path every time: encoded once, when the first include
      // names it, so that a stand-in name is numbered as before. A name of
      // its own is tied to the path again, as an included file's name may
      // have taken it over since.
      if (passNames.empty()) {
        passNames.push_back(MarkerNameOf(state, outIncludePath));
        passNameIsStandIn = passNames.back() != Utf8ToCp1251(outIncludePath);
      } else {
        passNames.push_back(passNames.back());
        if (!passNameIsStandIn) state.lexer.markerFileNames[passNames.back()] = outIncludePath;
      }
      state.currentFileName = MarkerFileName(state, currentName);
      atHash = true;
      continue;
    }
    if (directive == Directive::kLine) {
      if (!ReadLineMarker(state, line, position, &currentName)) {
        ReportError(state, "путь к компилируемому файлу не определен");
        status = kPassFailed;
        break;
      }
      // A marker passes through unchanged; the line and file now follow it.
      // The file name it carries is no text to look for directives in.
      body.append(std::string_view(line).substr(2, position - 2));
      Consume(pieces, position - 2);
    }
  }
  std::string heads;
  for (auto name = passNames.rbegin(); name != passNames.rend(); ++name) {
    heads += "\n#";
    AppendLineMarkerRest(heads, 0, *name);
    heads += '\n';
  }
  output = std::move(body.insert(0, heads));
  return status;
}

struct DefineArguments {
  std::string name;
  std::string value;
  std::uint16_t newlines = 0;  // lines the directive took, its last newline included
};

bool ReadDefineArguments(std::string_view text, std::size_t& position, DefineArguments& define) {
  const std::size_t n = text.size();
  SkipBlanks(text, position);
  if (position >= n || !StartsName(text[position])) return false;
  const std::size_t nameStart = position;
  while (position < n && !IsBlankOrTab(text[position])) {
    if (text[position] == '\n') return false;
    ++position;
  }
  if (position >= n || position - nameStart > kMaxDefineName) return false;
  define.name.assign(text.substr(nameStart, position - nameStart));
  SkipBlanks(text, position);
  if (position >= n || text[position] == '\n') return false;
  while (position < n && text[position] != '\n') {
    if (text[position] == '\\') {
      define.value += ' ';
      ++position;
      SkipBlanks(text, position);
      // A value goes on across a line end, but never into a #line marker:
      // the marker that follows the text of an included file belongs to the
      // includer.
      std::size_t next = position + 1;
      SkipBlanks(text, next);
      std::size_t afterHash = next + 1;
      const bool markerFollows =
          next < n && text[next] == '#' && ReadDirectiveWord(text, afterHash) == Directive::kLine;
      if (position < n && text[position] == '\n' && !markerFollows) {
        ++position;
        ++define.newlines;
        SkipBlanks(text, position);
      }
    } else {
      define.value += text[position++];
    }
    if (define.value.size() > kMaxDefineValue) return false;
  }
  if (position < n) {
    ++position;
    ++define.newlines;
  }
  return true;
}

// Defines apply to the text of the file they stand in: keyed by file and name.
class DefineTable {
 public:
  // False when the table is full and the define was dropped.
  bool Store(const std::string& file, const DefineArguments& define) {
    const std::string key = Key(file, define.name);
    const auto entry = values_.find(key);
    if (entry != values_.end()) {
      entry->second = define.value;
      return true;
    }
    if (values_.size() >= kMaxDefines) return false;
    values_.emplace(key, define.value);
    files_.insert(file);
    return true;
  }
  bool AnyIn(const std::string& file) const { return files_.count(file) != 0; }
  const std::string* Find(const std::string& file, std::string_view name) {
    if (values_.empty()) return nullptr;
    key_.assign(file).append(1, '\0').append(name);
    const auto entry = values_.find(key_);
    return entry == values_.end() ? nullptr : &entry->second;
  }

 private:
  static std::string Key(const std::string& file, std::string_view name) {
    return std::string(file).append(1, '\0').append(name);
  }
  std::unordered_map<std::string, std::string> values_;
  std::unordered_set<std::string> files_;  // the files that have a define
  std::string key_;  // reused, so that a lookup allocates nothing
};

int DefinePass(CompilerState& state, const std::string& inputPath, std::string_view input, std::string& output) {
  DefineTable defines;
  output.clear();
  output.reserve(input.size());
  state.currentFileName = inputPath;
  state.currentLine = 1;
  const std::size_t n = input.size();
  bool afterNameCharacter = false;  // the previous character is a letter or "_"
  std::size_t i = 0;
  bool mayReplace = false;  // the current file has a define; known again after every "#"
  while (i < n) {
    if (!mayReplace) {
      // Nothing to replace up to the next "#", where the file may change or
      // a define begin; the text goes over as it is.
      const std::size_t hash = std::min(input.find('#', i), n);
      state.currentLine = static_cast<std::uint16_t>(state.currentLine + CountNewlines(input.substr(i, hash - i)));
      output.append(input.substr(i, hash - i));
      i = hash;
      if (i == n) break;
    }
    const char c = input[i];
    if (c == '#') {
      output += '#';
      std::size_t position = i + 1;
      const Directive directive = ReadDirectiveWord(input, position);
      afterNameCharacter = false;
      if (directive == Directive::kLine) {
        std::string name;
        if (!ReadLineMarker(state, input, position, &name)) {
          ReportError(state, "путь к компилируемому файлу не определен");
          return kPassFailed;
        }
        AppendLineMarkerRest(output, state.currentLine, name);
        mayReplace = defines.AnyIn(state.currentFileName);
        i = position;
        continue;
      }
      if (directive == Directive::kDefine) {
        DefineArguments define;
        if (!ReadDefineArguments(input, position, define)) {
          ReportError(state, "ошибка в параметре директивы #define");
          return kPassFailed;
        }
        if (!defines.Store(state.currentFileName, define)) ReportError(state, "Слишком много директив #define в файле");
        output.pop_back();
        output.append(define.newlines, '\n');
        state.currentLine = static_cast<std::uint16_t>(state.currentLine + define.newlines);
        mayReplace = defines.AnyIn(state.currentFileName);
        i = position;
        continue;
      }
      ++i;
      continue;
    }
    if (StartsName(c) && !afterNameCharacter) {
      const std::size_t start = i;
      while (i < n && i - start < kMaxDefineName && IsNameCharacter(input[i])) ++i;
      const std::string_view name = input.substr(start, i - start);
      const std::string* value = defines.Find(state.currentFileName, name);
      output.append(value ? std::string_view(*value) : name);
      // The rest of an overlong run is copied as it is.
      const std::size_t restStart = i;
      while (i < n && IsNameCharacter(input[i])) ++i;
      output.append(input.substr(restStart, i - restStart));
      afterNameCharacter = StartsName(input[i - 1]);
      continue;
    }
    if (c == '\n') ++state.currentLine;
    output += c;
    afterNameCharacter = StartsName(c);
    ++i;
  }
  return 0;
}

}  // namespace

PreprocessedSource Preprocess(CompilerState& state, const std::string& sourcePath) {
  PreprocessedSource result;
  if (state.workingDirectory.size() + kLongestIntermediateName.size() > kMaxPath) {
    MakeWorkPath(state, kLongestIntermediateName);  // reports the path as too long
  }
  const std::string outIncludePath = state.workingDirectory + kOutIncludeFile;

  std::string source;
  if (!ReadTextFile(sourcePath, source)) {
    ReportDiagnostic(state, Diagnostic{FormatText("Preprocessor: ошибка открытия файла \"%s\"", sourcePath.c_str()), kError, 0});
    result.failed = true;
    result.opened = false;
    return result;
  }
  std::vector<std::string> projectFiles{sourcePath};
  std::string included;
  const int status = ExpandIncludes(state, sourcePath, source, outIncludePath, included, projectFiles);
  if (status != kNoInclude && included.empty()) {
    // The main file was read but stripping it failed (an unclosed comment):
    // a compile error with its diagnostic, not a file that would not open.
    result.failed = true;
    return result;
  }
  if (status != kNoInclude) {
    result.failed = true;
    result.text = std::move(included);
  } else {
    result.failed = DefinePass(state, outIncludePath, included, result.text) != 0;
  }
  state.currentFileName = sourcePath;
  state.currentLine = 1;
  return result;
}

}  // namespace t16
