#include "compiler/frontend/preprocessor.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "compiler/frontend/compiler_state.h"
#include "image/cp1251.h"
#include "compiler/frontend/diagnostics.h"
#include "platform/file_read.h"
#include "image/format_text.h"
#include "compiler/frontend/line_markers.h"
#include "compiler/frontend/source_text.h"
#include "compiler/frontend/work_path.h"

namespace t16 {
namespace {

// The names of the intermediate texts, which are kept in memory: the first
// heads an expansion with includes in its markers, the longest bounds the
// working directory's length, as any file the compiler names there does.
constexpr const char* kOutIncludeFile = "OutIncludeFile.prp";
constexpr std::string_view kLongestIntermediateName = "InpCommentsFile.prp";

int NewlinesIn(std::string_view text, std::size_t from, std::size_t to) {
  return CountNewlines(text.substr(from, to - from));
}

// A whole regular file as a text stream reads it (CR LF as one newline).
// Directories, devices and pipes are refused before a byte is read, and a
// file past the limit is reported as such rather than read.
enum class SourceRead { kOk, kMissing, kTooLarge };

SourceRead ReadTextFile(const CompilerState& state, const std::string& path, std::string& text) {
  ReadResult read = state.hooks.readSource ? state.hooks.readSource(path, kMaxSourceFileBytes)
                                           : ReadFileWhole(path, kMaxSourceFileBytes);
  if (read.status == ReadStatus::kTooLarge) return SourceRead::kTooLarge;
  if (read.status != ReadStatus::kOk) return SourceRead::kMissing;
  text = read.bytes.find("\r\n") == std::string::npos ? std::move(read.bytes) : CollapseCrLf(read.bytes);
  return SourceRead::kOk;
}

std::string TooLargeMessage(const std::string& path) {
  return FormatText("размер файла \"%s\" больше допустимого (%d МБ)", path.c_str(),
                    static_cast<int>(kMaxSourceFileBytes / (1024 * 1024)));
}

// Stage 1. Comments become blanks, also between double quotes: a line
// comment two blanks, a block comment as many blanks as it has bytes but for
// its newlines, which stay, so that every line keeps its number.
bool StripComments(CompilerState& state, const std::string& path, std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0;;) {
    const CommentSpan comment = NextComment(text, i);
    out.append(text, i, std::min(comment.begin, text.size()) - i);
    if (comment.begin == std::string::npos) break;
    if (!comment.closed) {
      const std::string includer = std::exchange(state.currentFileName, path);
      ReportDiagnostic(state, DiagnosticKind::kError, 1 + CountNewlines(out), "не закрыт комментарий");
      state.currentFileName = includer;
      return false;
    }
    out += "  ";
    if (comment.block) {
      for (std::size_t k = comment.begin + 2; k < comment.end; ++k) out += text[k] == '\n' ? '\n' : ' ';
    }
    i = comment.end;
  }
  text = std::move(out);
  return true;
}

// The file-system path of an #include name (Windows-1251). Both separators
// are separators; an absolute name is used as it is, any other is taken from
// the working directory.
std::string IncludePath(CompilerState& state, std::string_view name) {
#if defined(_WIN32)
  // "C:\..." names a drive of its own.
  const bool onDrive = name.size() >= 2 && name[1] == ':' && ((name[0] | 0x20) >= 'a' && (name[0] | 0x20) <= 'z');
#else
  const bool onDrive = false;
#endif
  const bool absolute = onDrive || (!name.empty() && (name[0] == '/' || name[0] == '\\'));
  std::string inDirectory = Cp1251ToUtf8(name);
  std::replace(inDirectory.begin(), inDirectory.end(), '\\', '/');
  if (absolute) return inDirectory;
  return MakeWorkPath(state, inDirectory);
}

// The quoted name of an #include, from position; false when malformed.
bool ReadIncludeName(std::string_view text, std::size_t& position, std::string_view& name) {
  SkipBlanks(text, position);
  if (position >= text.size() || text[position] != '"') return false;
  const std::size_t start = ++position;
  while (position < text.size() && text[position] != '"') {
    if (text[position] == '\t' || text[position] == '\n' || position - start == kMaxIncludeName) return false;
    ++position;
  }
  if (position >= text.size()) return false;
  name = text.substr(start, position - start);
  ++position;
  return true;
}

// A file whose text is being expanded, with the marker that leads back into
// the file that included it.
struct OpenFile {
  std::string text;          // read and stripped of its comments
  std::size_t position = 0;  // the next byte to look at
  std::size_t copiedTo = 0;  // the first byte not yet in the expansion
  std::size_t countedTo = 0; // state.currentLine is the line of this byte
  int returnLine = 0;
  std::string returnName{};
};

// Stage 2. Expands every #include in one walk: the included text, between
// its markers, takes the directive's place, and the walk goes on into it, so
// that nested files are expanded where they stand. The result is the text
// that passes expanding one #include each would make, each pass reading
// everything before it again and heading the text with its own marker.
class IncludeExpander {
 public:
  IncludeExpander(CompilerState& state, std::string outIncludePath)
      : state_(state), outIncludePath_(std::move(outIncludePath)), markerNames_(state.lexer.markerFileNames) {}

  // Expands the source's stripped text; false when an include or a marker
  // failed, with its diagnostic reported.
  bool Expand(const std::string& sourcePath, std::string sourceText) {
    state_.currentFileName = sourcePath;
    state_.currentLine = 1;
    currentName_ = markerNames_.NameOf(sourcePath);
    text_ = "\n#" + LineMarkerAfterHash(0, currentName_) + "\n";
    files_.push_back(OpenFile{.text = std::move(sourceText)});
    while (!files_.empty()) {
      OpenFile& file = files_.back();
      const std::size_t hash = file.text.find('#', file.position);
      if (hash == std::string::npos) {
        CloseFile();
      } else if (!FollowDirective(hash)) {
        CopyTo(hash + 1);
        return false;
      }
    }
    return true;
  }

  // The whole text, behind the include passes' markers.
  std::string TakeText() {
    std::string heads;
    for (std::size_t k = 0; k < includes_; ++k) heads += "\n#" + LineMarkerAfterHash(0, passName_) + "\n";
    return heads + text_;
  }

 private:
  // The "#" at hash in the innermost open file; false on an error.
  bool FollowDirective(std::size_t hash) {
    OpenFile& file = files_.back();
    std::size_t position = hash + 1;
    switch (ReadDirectiveWord(file.text, position)) {
      case Directive::kInclude:
        return Include(hash, position);
      case Directive::kLine:
        return FollowMarker(hash, position);
      case Directive::kDefine:
      case Directive::kNone:
        file.position = hash + 1;
        return true;
    }
    return true;
  }

  // A marker passes through unchanged; the line and file now follow it.
  bool FollowMarker(std::size_t hash, std::size_t position) {
    OpenFile& file = files_.back();
    if (!ReadLineMarker(state_, file.text, position, &currentName_)) {
      CountLinesTo(hash);
      ReportError(state_, kMalformedMarkerText);
      return false;
    }
    file.position = file.countedTo = position;
    return true;
  }

  // The directive's "#" becomes the marker of the included text.
  bool Include(std::size_t hash, std::size_t position) {
    CountLinesTo(hash);
    CopyTo(hash + 1);
    OpenFile included;
    std::string path;
    if (!LoadInclude(files_.back().text, position, path, included.text)) return false;
    state_.projectFiles.push_back(path);
    const std::string markerName = markerNames_.NameOf(path);
    text_ += LineMarkerAfterHash(0, markerName) + "\n";
    files_.back().position = files_.back().copiedTo = position;
    NoteIncludePass(markerName);
    // The file that marker names: the path it was just given, unless the
    // include passes' name has taken it over.
    state_.currentFileName = markerName == passName_ ? outIncludePath_ : path;
    included.returnLine = state_.currentLine;
    included.returnName = std::exchange(currentName_, markerName);
    files_.push_back(std::move(included));
    state_.currentLine = 1;  // the marker's line 0 and its newline
    return true;
  }

  // Reads, checks and strips the file an #include names, from just after
  // the word "include" in text; position ends after the closing quote.
  bool LoadInclude(std::string_view text, std::size_t& position, std::string& path, std::string& content) {
    std::string_view name;
    if (!ReadIncludeName(text, position, name)) {
      ReportError(state_, "ошибка параметра директивы #include");
      return false;
    }
    path = IncludePath(state_, name);
    const SourceRead read = ReadTextFile(state_, path, content);
    if (read != SourceRead::kOk) {
      ReportError(state_, read == SourceRead::kTooLarge ? TooLargeMessage(path)
                                                        : FormatText("не найден файл \"%s\"", path.c_str()));
      return false;
    }
    const std::vector<std::string>& projectFiles = state_.projectFiles;
    if (std::find(projectFiles.begin(), projectFiles.end(), path) != projectFiles.end()) {
      ReportError(state_, FormatText("многократное включение файла \"%s\"", path.c_str()));
      return false;
    }
    if (projectFiles.size() >= kMaxProjectFiles) {
      ReportError(state_, "недопустимо большое колличество файлов в проекте");
      return false;
    }
    return StripComments(state_, path, content);
  }

  // The include passes' marker names the same path every time: it is given
  // its name at the first include, after the included file, so that stand-in
  // names are numbered as those passes numbered them. The name is tied to the
  // path again when an included file's name has taken it over.
  void NoteIncludePass(const std::string& markerName) {
    if (includes_++ == 0) {
      passName_ = markerNames_.NameOf(outIncludePath_);
      passNameIsStandIn_ = passName_ != Utf8ToCp1251(outIncludePath_);
    } else if (!passNameIsStandIn_ && markerName == passName_) {
      markerNames_.Tie(passName_, outIncludePath_);
    }
  }

  // The rest of the innermost file goes into the expansion, followed by the
  // marker back into the file that included it.
  void CloseFile() {
    CopyTo(files_.back().text.size());
    if (files_.size() > 1) {
      const OpenFile& file = files_.back();
      text_ += "\n#" + LineMarkerAfterHash(file.returnLine, file.returnName);
      currentName_ = file.returnName;
      state_.currentLine = file.returnLine;
      state_.currentFileName = MarkerFileName(state_, currentName_);
    }
    files_.pop_back();
    if (!files_.empty()) files_.back().countedTo = files_.back().position;
  }

  // The innermost file's text up to end is in the expansion.
  void CopyTo(std::size_t end) {
    OpenFile& file = files_.back();
    text_.append(file.text, file.copiedTo, end - file.copiedTo);
    file.copiedTo = end;
  }

  // Lines are counted only where a marker or a diagnostic needs them.
  void CountLinesTo(std::size_t position) {
    OpenFile& file = files_.back();
    state_.currentLine += NewlinesIn(file.text, file.countedTo, position);
    file.countedTo = position;
  }

  CompilerState& state_;
  const std::string outIncludePath_;
  MarkerNames markerNames_;
  std::string text_;  // the expansion so far
  std::vector<OpenFile> files_;
  std::string currentName_;  // the name the last marker carried
  std::string passName_;
  bool passNameIsStandIn_ = false;
  std::size_t includes_ = 0;
};

struct DefineArguments {
  std::string name;
  std::string value;
  std::size_t newlines = 0;  // lines the directive took, its last newline included
};

bool ReadDefineArguments(std::string_view text, std::size_t& position, DefineArguments& define) {
  const std::size_t n = text.size();
  SkipBlanks(text, position);
  if (position >= n || !StartsName(static_cast<unsigned char>(text[position]))) return false;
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

// Defines apply to the text of the file they stand in: by file, then name.
// The limit counts the defines of every file.
class DefineTable {
 public:
  // False when the table is full and the define was dropped.
  bool Store(const std::string& file, const DefineArguments& define) {
    auto& values = files_[file];
    if (const auto entry = values.find(define.name); entry != values.end()) {
      entry->second = define.value;
      return true;
    }
    if (count_ >= kMaxDefines) {
      if (values.empty()) files_.erase(file);
      return false;
    }
    values.emplace(define.name, define.value);
    ++count_;
    return true;
  }
  bool AnyIn(const std::string& file) const { return files_.count(file) != 0; }
  const std::string* Find(const std::string& file, std::string_view name) const {
    const auto values = files_.find(file);
    if (values == files_.end()) return nullptr;
    const auto entry = values->second.find(name);
    return entry == values->second.end() ? nullptr : &entry->second;
  }

 private:
  std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> files_;
  std::size_t count_ = 0;
};

// Stage 3. Defines replace the whole names of the file they stand in; every
// marker comes out in the form the markers' format gives it.
bool DefinePass(CompilerState& state, const std::string& inputPath, std::string_view input, std::string& output) {
  DefineTable defines;
  output.clear();
  output.reserve(input.size());
  state.currentFileName = inputPath;
  state.currentLine = 1;
  std::size_t countedTo = 0;  // state.currentLine is the line of this byte
  const auto countLinesTo = [&](std::size_t position) {
    state.currentLine += NewlinesIn(input, countedTo, position);
    countedTo = position;
  };
  bool mayReplace = false;  // the current file has a define
  for (std::size_t i = 0; i < input.size();) {
    const char c = input[i];
    if (c == '#') {
      std::size_t position = i + 1;
      const Directive directive = ReadDirectiveWord(input, position);
      if (directive == Directive::kLine) {
        std::string name;
        if (!ReadLineMarker(state, input, position, &name)) {
          output += '#';
          countLinesTo(i);
          ReportError(state, kMalformedMarkerText);
          return false;
        }
        output += "#" + LineMarkerAfterHash(state.currentLine, name);
        mayReplace = defines.AnyIn(state.currentFileName);
        i = countedTo = position;
      } else if (directive == Directive::kDefine) {
        DefineArguments define;
        if (!ReadDefineArguments(input, position, define)) {
          output += '#';
          countLinesTo(i);
          ReportError(state, "ошибка в параметре директивы #define");
          return false;
        }
        if (!defines.Store(state.currentFileName, define)) {
          countLinesTo(i);
          ReportError(state, "Слишком много директив #define в файле");
        }
        output.append(define.newlines, '\n');  // the directive's lines stay
        mayReplace = defines.AnyIn(state.currentFileName);
        i = position;
      } else {
        output += input[i++];
      }
    } else if (mayReplace && StartsName(static_cast<unsigned char>(c))) {
      // A name runs as far as its characters go: every name found here is a
      // whole one. Only its first kMaxDefineName bytes may be replaced.
      const std::size_t start = i;
      while (i < input.size() && IsNameCharacter(static_cast<unsigned char>(input[i]))) ++i;
      const std::string_view name = input.substr(start, std::min(i - start, kMaxDefineName));
      const std::string* value = defines.Find(state.currentFileName, name);
      output.append(value ? std::string_view(*value) : name);
      output.append(input.substr(start + name.size(), i - start - name.size()));
    } else if (!mayReplace) {
      // Nothing to replace up to the next "#", where the file may change.
      const std::size_t hash = std::min(input.find('#', i), input.size());
      output.append(input.substr(i, hash - i));
      i = hash;
    } else {
      // Up to the next name or "#" the text goes over as it is.
      const std::size_t start = i++;
      while (i < input.size() && input[i] != '#' && !StartsName(static_cast<unsigned char>(input[i]))) ++i;
      output.append(input.substr(start, i - start));
    }
  }
  return true;
}

}  // namespace

CommentSpan NextComment(std::string_view text, std::size_t from) {
  for (std::size_t slash = text.find('/', from); slash != std::string_view::npos; slash = text.find('/', slash + 1)) {
    const char next = slash + 1 < text.size() ? text[slash + 1] : '\0';
    if (next == '/') return {slash, std::min(text.find('\n', slash + 2), text.size()), false, true};
    if (next == '*') {
      const std::size_t close = text.find("*/", slash + 2);
      if (close == std::string_view::npos) return {slash, text.size(), true, false};
      return {slash, close + 2, true, true};
    }
  }
  return {};
}

PreprocessedSource Preprocess(CompilerState& state, const std::string& sourcePath) {
  PreprocessedSource result;
  state.projectFiles = {sourcePath};
  MakeWorkPath(state, kLongestIntermediateName);  // reports a directory too long for it
  std::string source;
  const SourceRead read = ReadTextFile(state, sourcePath, source);
  if (read == SourceRead::kTooLarge) {
    ReportDiagnostic(state, DiagnosticKind::kError, 0, TooLargeMessage(sourcePath));
    result.failed = true;
    return result;
  }
  if (read != SourceRead::kOk) {
    ReportDiagnostic(state, DiagnosticKind::kError, 0,
                     FormatText("Preprocessor: ошибка открытия файла \"%s\"", sourcePath.c_str()));
    result.failed = true;
    result.opened = false;
    return result;
  }
  // An unclosed comment in the source is a compile error with its
  // diagnostic, not a file that would not open.
  result.failed = !StripComments(state, sourcePath, source);
  if (!result.failed) {
    IncludeExpander expander(state, state.workingDirectory + kOutIncludeFile);
    if (!expander.Expand(sourcePath, std::move(source))) {
      result.failed = true;
      result.text = expander.TakeText();
    } else {
      result.failed = !DefinePass(state, state.workingDirectory + kOutIncludeFile, expander.TakeText(), result.text);
    }
  }
  state.currentFileName = sourcePath;
  state.currentLine = 1;
  return result;
}

}  // namespace t16
