#include "preprocessor.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <filesystem>
#include <fstream>
#endif

#include <algorithm>
#include <array>
#include <bitset>
#include <deque>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "compiler_state.h"
#include "cp1251.h"
#include "diagnostics.h"
#include "lexer.h"
#include "vocabulary.h"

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
// The lexer's classes of the name characters, asked once for every byte:
// the define pass classes every byte of a text that may hold a define.
enum NameClass : std::uint8_t { kOtherByte = 0, kInName = 1, kStartsName = 2 };
const std::array<std::uint8_t, 256>& NameClasses() {
  static const std::array<std::uint8_t, 256> classes = [] {
    std::array<std::uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c) {
      const auto byte = static_cast<unsigned char>(c);
      table[byte] = (t16::IsNameCharacter(byte) ? kInName : kOtherByte) | (t16::StartsName(byte) ? kStartsName : kOtherByte);
    }
    return table;
  }();
  return classes;
}
std::uint8_t ClassOf(const std::array<std::uint8_t, 256>& classes, char c) { return classes[static_cast<unsigned char>(c)]; }
bool StartsName(char c) { return ClassOf(NameClasses(), c) & kStartsName; }

void SkipBlanks(std::string_view text, std::size_t& position) {
  while (position < text.size() && IsBlankOrTab(text[position])) ++position;
}

// Sixteen bytes at a time, each lane of a block counting its newlines, the
// counts summed before a lane could overflow; the last few bytes one by one.
std::uint16_t CountNewlines(std::string_view text) {
  using Block = unsigned char __attribute__((vector_size(16)));
  constexpr std::uint64_t kLowBytes = 0x00ff00ff00ff00ffu;
  const auto sumOfBytes = [](std::uint64_t word) {
    const std::uint64_t pairs = (word & kLowBytes) + ((word >> 8) & kLowBytes);
    return static_cast<std::size_t>((pairs * 0x0001000100010001u) >> 48);
  };
  const char* p = text.data();
  std::size_t n = text.size();
  std::size_t count = 0;
  while (n >= sizeof(Block)) {
    const std::size_t blocks = std::min<std::size_t>(n / sizeof(Block), 255);
    Block perLane{};
    for (std::size_t b = 0; b < blocks; ++b, p += sizeof(Block)) {
      Block block;
      std::memcpy(&block, p, sizeof block);
      perLane -= reinterpret_cast<Block>(block == '\n');  // a lane of all ones is minus one
    }
    n -= blocks * sizeof(Block);
    std::uint64_t halves[2];
    std::memcpy(halves, &perLane, sizeof halves);
    count += sumOfBytes(halves[0]) + sumOfBytes(halves[1]);
  }
  for (; n > 0; --n, ++p) count += *p == '\n';
  return static_cast<std::uint16_t>(count);
}

// Lines are counted only where a marker or a diagnostic needs them: the
// current line moves from the byte last counted to position in one go.
void CountLines(CompilerState& state, std::string_view text, std::size_t& countedTo, std::size_t position) {
  const std::string_view uncounted = text.substr(countedTo, position - countedTo);
  state.currentLine = static_cast<std::uint16_t>(state.currentLine + CountNewlines(uncounted));
  countedTo = position;
}

#if defined(_WIN32)
// Windows has no directory descriptors: every file is opened by its path,
// which arrives as UTF-8 and reaches the system as UTF-16.
class FileDescriptors {
 public:
  explicit FileDescriptors(const std::string&) {}
};

// Reads a whole regular file as a text stream onto the end of text; anything
// else is refused before reading. On failure text is as it was.
bool ReadTextFile(FileDescriptors&, const std::string& path, std::size_t, std::string& text) {
  const std::filesystem::path file(std::u8string(path.begin(), path.end()));
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return false;
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  text += bytes.find("\r\n") == std::string::npos ? bytes : CollapseCrLf(bytes);
  return true;
}
#else
// The descriptors of one preprocessing run. A file in the working directory
// is opened from a descriptor of that directory, taken at the first such
// file, so that the kernel walks the directory's path only once. Files are
// closed in batches, each run of consecutive descriptors in one call: a batch
// holds every file a project may have, so that they mostly go at the end of
// the run. A process that runs short of descriptors meanwhile gets them
// back before a file counts as missing.
class FileDescriptors {
 public:
  explicit FileDescriptors(const std::string& workingDirectory) : workingDirectory_(workingDirectory) {}
  FileDescriptors(const FileDescriptors&) = delete;
  FileDescriptors& operator=(const FileDescriptors&) = delete;
  ~FileDescriptors() {
    if (directory_ >= 0) Release(directory_);
    CloseReleased();
  }

  // Where nameStart is past zero, path is the working directory followed by
  // the file's name from nameStart on.
  int Open(const std::string& path, std::size_t nameStart) {
    int fd = OpenFrom(path, nameStart);
    if (fd < 0 && (errno == EMFILE || errno == ENFILE)) {
      // Whatever this run holds is given back before the file counts as missing.
      CloseReleased();
      if (directory_ >= 0) ::close(directory_);
      directory_ = kNoDirectory;
      fd = OpenFrom(path, nameStart);
    }
    return fd;
  }

  // The file is read: closed with the next batch.
  void Release(int fd) {
    released_[releasedCount_++] = fd;
    if (releasedCount_ == released_.size()) CloseReleased();
  }

 private:
  static constexpr int kNotOpenedYet = -1;
  static constexpr int kNoDirectory = -2;  // it would not open: files are opened by their paths
  static constexpr int kFileFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

  int OpenFrom(const std::string& path, std::size_t nameStart) {
    if (nameStart > 0 && Directory() >= 0) return ::openat(directory_, path.c_str() + nameStart, kFileFlags);
    return ::open(path.c_str(), kFileFlags);
  }

  int Directory() {
    if (directory_ == kNotOpenedYet) {
      CloseReleased();  // the lowest number free, so that the files' numbers follow it
      directory_ = ::open(workingDirectory_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (directory_ < 0) directory_ = kNoDirectory;
    }
    return directory_;
  }

  // Only descriptors of this run are in a range it closes.
  void CloseReleased() {
    int* const first = released_.data();
    int* const last = first + releasedCount_;
    std::sort(first, last);
    for (int* run = first; run != last;) {
      int* end = run + 1;
      while (end != last && *end == end[-1] + 1) ++end;
      CloseRun(*run, end[-1]);
      run = end;
    }
    releasedCount_ = 0;
  }

  // One call where the C library and the kernel have it, else one a file.
  static void CloseRun(int low, int high) {
#if defined(__GLIBC__) && __GLIBC_PREREQ(2, 34)
    if (low < high && ::close_range(static_cast<unsigned>(low), static_cast<unsigned>(high), 0) == 0) return;
#endif
    for (int fd = low; fd <= high; ++fd) ::close(fd);
  }

  const std::string& workingDirectory_;
  int directory_ = kNotOpenedYet;
  std::array<int, kMaxProjectFiles + 2> released_{};  // the files, one more that is refused, and the directory
  std::size_t releasedCount_ = 0;
};

// Room that a text read onto the expansion leaves after itself, so that
// the marker that goes before it fits without moving the text elsewhere.
constexpr std::size_t kRoomForMarkers = 512;

// Reads a whole regular file as a text stream onto the end of text.
// Directories, devices and pipes are refused before reading, so that none
// of them can block or fail halfway. The read asks for one byte more than
// fstat counts: a short count is the end of the file, and only a file that
// has grown since is read on. On failure text is as it was.
bool ReadTextFile(FileDescriptors& files, const std::string& path, std::size_t nameStart, std::string& text) {
  const int fd = files.Open(path, nameStart);
  if (fd < 0) return false;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    files.Release(fd);
    return false;
  }
  const std::size_t start = text.size();
  std::size_t room = static_cast<std::size_t>(info.st_size) + 1;
  if (text.capacity() < start + room) text.reserve(std::max(start + room + kRoomForMarkers, 2 * text.capacity()));
  std::size_t size = 0;
  bool ok = true;
  while (true) {
    text.resize(start + room);
    const ssize_t got = ::read(fd, text.data() + start + size, room - size);
    if (got < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    size += static_cast<std::size_t>(got);
    if (size < room) break;
    room *= 2;
  }
  files.Release(fd);
  text.resize(ok ? start + size : start);
  if (!ok) return false;
  const std::string_view read = std::string_view(text).substr(start);
  if (read.find("\r\n") != std::string_view::npos) text.replace(start, size, CollapseCrLf(read));
  return true;
}
#endif

// Most paths and names are ASCII, which both code pages spell alike.
std::string Cp1251OfPath(const std::string& path) { return IsAscii(path) ? path : Utf8ToCp1251(path); }

bool MarkerCanCarry(std::string_view name) {
  const auto holds = [name](char c) { return std::memchr(name.data(), c, name.size()) != nullptr; };
  return !holds('"') && !holds('\t') && !holds('\n');
}

// The names the markers carry for file-system paths, remembered so that the
// lexer gets the path back even where the code page cannot hold it. A path
// that no marker can carry (a double quote, a tab or a newline in it, or more
// than 254 characters) travels under a stand-in name of its own.
//
// An ASCII path is its own name, which the lexer turns back into the path
// without the map. Such names wait here while the map is empty, in the order
// they came, and go in only when the map is needed for anything: the map is
// then the one that every name going in would have made, stand-ins numbered
// by its size as before.
//
// Every name handed out is a view that lives as long as the run, as the
// paths given do: an ASCII path's name is the path itself.
class MarkerNames {
 public:
  explicit MarkerNames(std::map<std::string, std::string, std::less<>>& names) : names_(names) {}

  std::string_view NameOf(std::string_view path) {
    const std::string_view name = IsAscii(path) ? std::string_view(path) : Keep(Utf8ToCp1251(path));
    if (name.size() <= kMaxMarkerNameLength && MarkerCanCarry(name)) {
      Tie(name, path);
      return name;
    }
    PutWaitingNamesIn();
    for (const auto& [known, knownPath] : names_) {
      if (knownPath == path && known.rfind("?file ", 0) == 0) return known;
    }
    for (std::size_t n = names_.size();; ++n) {
      const auto [entry, added] = names_.emplace("?file " + std::to_string(n), std::string(path));
      if (added) return entry->first;
    }
  }

  // The name stands for path from now on.
  void Tie(std::string_view name, std::string_view path) {
    if (names_.empty() && name.data() == path.data()) {
      waiting_.push_back(path);
      return;
    }
    PutWaitingNamesIn();
    names_.insert_or_assign(std::string(name), std::string(path));
  }

  // The file-system path of a name, as the lexer will find it.
  void AssignPathOf(const CompilerState& state, std::string_view name, std::string& path) const {
    if (names_.empty() && IsAscii(name)) {
      path.assign(name);
    } else {
      path = MarkerFileName(state, std::string(name));
    }
  }

  // A name for as long as the run lives; the same text as the last one kept
  // is kept once.
  std::string_view Keep(std::string name) {
    if (kept_.empty() || kept_.back() != name) kept_.push_back(std::move(name));
    return kept_.back();
  }

 private:
  void PutWaitingNamesIn() {
    for (const std::string_view path : waiting_) names_.insert_or_assign(std::string(path), std::string(path));
    waiting_.clear();
  }

  std::map<std::string, std::string, std::less<>>& names_;
  std::vector<std::string_view> waiting_;
  std::deque<std::string> kept_;
};

// Written straight onto the text it goes into.
template <typename Text>
void AppendLineMarkerRest(Text& out, int line, std::string_view name) {
  char digits[16];
  char* const end = std::to_chars(std::begin(digits), std::end(digits), line).ptr;
  out.append("line ").append(digits, static_cast<std::size_t>(end - digits)).append(" \"").append(name).append(1, '"');
}

// A marker line built on the stack, for a text that takes it in one piece.
class MarkerLine {
 public:
  MarkerLine(std::string_view before, int line, std::string_view name, std::string_view after) {
    append(before);
    AppendLineMarkerRest(*this, line, name);
    append(after);
  }
  std::string_view View() const { return {bytes_.data(), size_}; }

  MarkerLine& append(std::string_view part) {
    std::memcpy(bytes_.data() + size_, part.data(), part.size());
    size_ += part.size();
    return *this;
  }
  MarkerLine& append(const char* part, std::size_t size) { return append(std::string_view(part, size)); }
  MarkerLine& append(std::size_t count, char c) {
    std::memset(bytes_.data() + size_, c, count);
    size_ += count;
    return *this;
  }

 private:
  // The ends, "line", five digits, the quotes and the longest name.
  std::array<char, 32 + kMaxMarkerNameLength> bytes_;
  std::size_t size_ = 0;
};

// Comments become blanks (their newlines stay), also between double quotes,
// in the file's text from start to the end of whole. In place: what a
// comment leaves is never longer than the comment, and every newline stays,
// so that the lines before a comment are counted on what is already written.
int StripComments(CompilerState& state, const std::string& path, std::string& whole, std::size_t start) {
  const std::string_view text = std::string_view(whole).substr(start);
  const std::size_t n = text.size();
  char* const out = whole.data() + start;
  std::size_t written = 0;
  std::size_t i = 0;
  while (i < n) {
    // Everything up to the next "/" stays as it is.
    const std::size_t slash = std::min(text.find('/', i), n);
    if (written != i) std::memmove(out + written, out + i, slash - i);
    written += slash - i;
    i = slash;
    if (i == n) break;
    const char next = i + 1 < n ? text[i + 1] : '\0';
    if (next == '/') {
      out[written++] = ' ';
      out[written++] = ' ';
      i = std::min(text.find('\n', i + 2), n);
      continue;
    }
    if (next == '*') {
      const std::size_t close = text.find("*/", i + 2);
      if (close == std::string_view::npos) {
        // Every newline before the comment is still in the text: its line
        // is counted only now that it is reported.
        const std::string savedFile = state.currentFileName;
        state.currentFileName = path;
        const auto startLine = static_cast<std::uint16_t>(1 + CountNewlines(std::string_view(out, written)));
        ReportDiagnostic(state, Diagnostic{"не закрыт комментарий", kError, startLine});
        state.currentFileName = savedFile;
        return kPassFailed;
      }
      out[written++] = ' ';
      out[written++] = ' ';
      for (std::size_t k = i + 2; k < close + 2; ++k) out[written++] = text[k] == '\n' ? '\n' : ' ';
      i = close + 2;
      continue;
    }
    out[written++] = '/';
    ++i;
  }
  whole.resize(start + written);
  return 0;
}

// The file-system path of an #include name (Windows-1251). Both separators
// are separators here; an absolute name is used as it is, any other is
// taken from the working directory. nameStart is where the name within the
// working directory begins, or 0 where the path is to be opened whole. The
// path is written over the one given, whose room it reuses.
void IncludePath(CompilerState& state, std::string_view name, std::size_t& nameStart, std::string& path) {
  const std::string& directory = state.workingDirectory;
#if defined(_WIN32)
  // "C:\..." names a drive of its own.
  const bool onDrive = name.size() >= 2 && name[1] == ':' && ((name[0] | 0x20) >= 'a' && (name[0] | 0x20) <= 'z');
#else
  const bool onDrive = false;
#endif
  const bool absolute = onDrive || (!name.empty() && (name[0] == '/' || name[0] == '\\'));
  path.clear();
  if (!absolute) path.append(directory);
  if (IsAscii(name)) {
    path.append(name);
  } else {
    path.append(Cp1251ToUtf8(name));
  }
  nameStart = absolute ? 0 : directory.size();
  std::replace(path.begin() + static_cast<std::ptrdiff_t>(nameStart), path.end(), '\\', '/');
  // No more bytes than the limit allows characters: nothing to report or cut.
  if (absolute || path.size() <= kMaxWorkPath) return;
  nameStart = 0;
  path = MakeWorkPath(state, std::string(path, directory.size()));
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

// The files of the project, the source and every file it includes, each
// once, by path. They are so few that a table of a fixed size, never half
// full, finds a path in its first slot or soon after. The paths are copied
// into blocks that never move: the marker names point into them.
class ProjectFiles {
 public:
  std::size_t Size() const { return size_; }
  bool Contains(std::string_view path) const { return !IsFree(slots_[SlotOf(path)]); }

  // The project's copy of path.
  std::string_view Add(std::string_view path) {
    std::string_view& slot = slots_[SlotOf(path)];
    if (IsFree(slot)) {
      slot = Keep(path);
      ++size_;
    }
    return slot;
  }

 private:
  static constexpr std::size_t kSlotBits = 8;
  static constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;
  static_assert(2 * kMaxProjectFiles <= kSlots, "the table of project files must stay half empty");
  static constexpr std::size_t kBlockSize = 4096;

  static bool IsFree(std::string_view slot) { return slot.data() == nullptr; }

  // The path's slot, or the free one where it would go.
  std::size_t SlotOf(std::string_view path) const {
    std::size_t at = FirstSlot(path);
    while (!IsFree(slots_[at]) && slots_[at] != path) at = (at + 1) % kSlots;
    return at;
  }

  // The high bits of the hash the vocabulary and the symbol table use, in
  // which every byte of the path counts.
  static std::size_t FirstSlot(std::string_view path) { return KeyOfName(path).hash >> (32 - kSlotBits); }

  std::string_view Keep(std::string_view path) {
    if (path.size() > room_) {
      room_ = std::max(kBlockSize, path.size());
      blocks_.push_back(std::make_unique_for_overwrite<char[]>(room_));
      free_ = blocks_.back().get();
    }
    const std::string_view copy(static_cast<const char*>(std::memcpy(free_, path.data(), path.size())), path.size());
    free_ += path.size();
    room_ -= path.size();
    return copy;
  }

  std::array<std::string_view, kSlots> slots_{};
  std::size_t size_ = 0;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* free_ = nullptr;
  std::size_t room_ = 0;
};

// Reads, checks and strips the file an #include names onto the end of
// expansion, from just after the word "include" in text; position ends after
// the closing quote. On failure what was read of the file may stay.
bool LoadInclude(CompilerState& state, FileDescriptors& files, std::string_view text, std::size_t& position,
                 const ProjectFiles& projectFiles, std::string& expansion, std::string& path) {
  std::string_view name;
  if (!ReadIncludeName(text, position, name)) {
    ReportError(state, "ошибка параметра директивы #include");
    return false;
  }
  std::size_t nameStart = 0;
  IncludePath(state, name, nameStart, path);
  const std::size_t start = expansion.size();
  if (!ReadTextFile(files, path, nameStart, expansion)) {
    ReportError(state, FormatText("не найден файл \"%s\"", path.c_str()));
    return false;
  }
  if (projectFiles.Contains(path)) {
    ReportError(state, FormatText("многократное включение файла \"%s\"", path.c_str()));
    return false;
  }
  if (projectFiles.Size() >= kMaxProjectFiles) {
    ReportError(state, "недопустимо большое колличество файлов в проекте");
    return false;
  }
  return StripComments(state, path, expansion, start) == 0;
}

// A file whose text is being expanded, with the marker that leads back into
// the file that included it. The text of the innermost file is read onto the
// end of the expansion and stays there, already in its place, until the file
// includes another: then it moves aside into a text of its own, and its runs
// are copied back between those of the files it includes.
struct OpenFile {
  static constexpr std::size_t kAside = std::string::npos;

  std::string_view text;
  std::size_t position = 0;   // the next byte to look at
  std::size_t runStart = 0;   // the first byte not yet in the expansion
  std::size_t countedTo = 0;  // state.currentLine is the line of this byte
  std::uint16_t returnLine = 0;
  std::string_view returnName{};
  std::size_t start = kAside;  // where text begins in the expansion, while it is there
};

// Expands every #include: the included text, between its markers, takes the
// directive's place, and the reading goes on into it, so that nested files
// are expanded where they stand. This is the text of the include passes
// that expanded one #include at a time and read everything before it again:
// each of those passes began with a marker of its own text, and their
// markers head the output, the last pass's first.
//
// Lines are counted only where a marker or a diagnostic needs them, and a
// directive is read straight from its file's text: what reads it stops at
// the end of its line, and the end of an included text ends the line as the
// marker after it would.
class IncludeExpander {
 public:
  IncludeExpander(CompilerState& state, FileDescriptors& descriptors, const std::string& sourcePath,
                  const std::string& outIncludePath)
      : state_(state), descriptors_(descriptors), outIncludePath_(outIncludePath), markerNames_(state.lexer.markerFileNames) {
    projectFiles_.Add(sourcePath);
    state_.projectFiles.push_back(sourcePath);
  }

  // The main file, read and stripped as the whole text so far.
  bool ReadSource(const std::string& sourcePath) { return ReadTextFile(descriptors_, sourcePath, 0, text_); }
  bool StripSource(const std::string& sourcePath) { return StripComments(state_, sourcePath, text_, 0) == 0; }

  // Expands the main file's text; false when an include or a marker failed,
  // with its diagnostic reported.
  bool Expand(const std::string& sourcePath) {
    state_.currentFileName = sourcePath;
    state_.currentLine = 1;
    currentName_ = markerNames_.NameOf(sourcePath);
    const std::size_t marker = InsertMarker(0, "\n#", 0, currentName_, "\n");
    files_.push_back(OpenFile{.text = std::string_view(text_).substr(marker), .start = marker});
    while (!files_.empty()) {
      OpenFile& file = files_.back();
      const std::size_t hash = file.text.find('#', file.position);
      if (hash == std::string_view::npos) {
        CloseFile();
        continue;
      }
      if (!FollowDirective(hash)) {
        AddRunTo(hash + 1);
        return false;
      }
    }
    return true;
  }

  // True when the define pass has nothing to do but copy the text: no
  // #define anywhere, and every marker already written as that pass writes it.
  bool TextIsFinal() const { return !sawDefine_ && !sawOtherMarkerForm_; }

  // The whole text, behind the include passes' markers.
  std::string TakeText() {
    if (includes_ != 0) {
      const MarkerLine head("\n#", 0, passName_, "\n");
      std::string heads;
      heads.reserve(head.View().size() * includes_);
      for (std::size_t k = 0; k < includes_; ++k) heads.append(head.View());
      text_.insert(0, heads);
    }
    return std::move(text_);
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
        sawDefine_ = true;
        break;
      case Directive::kNone:
        break;
    }
    file.position = hash + 1;
    return true;
  }

  // A marker passes through unchanged; the line and file now follow it.
  // The file name it carries is no text to look for directives in.
  bool FollowMarker(std::size_t hash, std::size_t position) {
    OpenFile& file = files_.back();
    std::string name;
    if (!ReadLineMarker(state_, file.text, position, &name)) {
      CountLinesTo(hash);
      ReportError(state_, "путь к компилируемому файлу не определен");
      return false;
    }
    currentName_ = markerNames_.Keep(std::move(name));
    if (!sawOtherMarkerForm_) {
      const std::string_view written = file.text.substr(hash + 1, position - hash - 1);
      sawOtherMarkerForm_ = written != MarkerLine("", state_.currentLine, currentName_, "").View();
    }
    file.position = file.countedTo = position;
    return true;
  }

  // The directive's "#" becomes the marker of the included text, which is
  // read onto the expansion just after it.
  bool Include(std::size_t hash, std::size_t position) {
    CountLinesTo(hash);
    if (includes_ == 0) {
      MoveSourceAsideAt(hash + 1);
    } else {
      MoveAsideAt(hash + 1);
    }
    OpenFile& file = files_.back();
    const std::size_t contentStart = text_.size();
    if (!LoadInclude(state_, descriptors_, file.text, position, projectFiles_, text_, includePath_)) {
      text_.resize(contentStart);
      return false;
    }
    // The project's copy of the path outlives the run, as the marker names need.
    const std::string_view path = projectFiles_.Add(includePath_);
    state_.projectFiles.push_back(includePath_);
    const std::string_view markerName = markerNames_.NameOf(path);
    const std::size_t marker = InsertMarker(contentStart, "", 0, markerName, "\n");
    file.position = file.runStart = position;
    NoteIncludePass(markerName);
    // The file that marker names: the path it was just given, unless the
    // include passes' name has taken it over.
    state_.currentFileName = markerName == passName_ ? outIncludePath_ : path;
    const std::size_t contentAt = contentStart + marker;
    files_.push_back(OpenFile{.text = std::string_view(text_).substr(contentAt),
                              .returnLine = state_.currentLine,
                              .returnName = currentName_,
                              .start = contentAt});
    currentName_ = markerName;
    state_.currentLine = 1;  // the marker's line 0 and its newline
    return true;
  }

  // The same path every time: encoded once, when the first include names
  // it, so that a stand-in name is numbered as before. A name of its own is
  // tied to the path again when an included file's name has taken it over.
  void NoteIncludePass(std::string_view markerName) {
    if (includes_++ == 0) {
      passName_ = markerNames_.NameOf(outIncludePath_);
      passNameIsStandIn_ = passName_ != Cp1251OfPath(outIncludePath_);
    } else if (!passNameIsStandIn_ && markerName == passName_) {
      markerNames_.Tie(passName_, outIncludePath_);
    }
  }

  // The rest of the innermost file goes into the expansion, followed by the
  // marker back into the file that included it.
  void CloseFile() {
    AddRunTo(files_.back().text.size());
    if (files_.size() == 1) {
      files_.pop_back();
      return;
    }
    OpenFile& file = files_.back();
    AppendMarker("\n#", file.returnLine, file.returnName, "");
    currentName_ = file.returnName;
    state_.currentLine = file.returnLine;
    markerNames_.AssignPathOf(state_, currentName_, state_.currentFileName);
    files_.pop_back();
    files_.back().countedTo = files_.back().position;
  }

  // The innermost file's text up to end is in the expansion: copied from
  // aside, or cut to its end where the text still stands in the expansion.
  void AddRunTo(std::size_t end) {
    OpenFile& file = files_.back();
    if (file.start != OpenFile::kAside) {
      text_.resize(file.start + end);
    } else {
      text_.append(file.text.substr(file.runStart, end - file.runStart));
    }
    file.runStart = end;
  }

  // The innermost file is to include another, whose text goes where the
  // rest of its own stands: its text moves aside, once, and only the bytes
  // up to end stay in the expansion.
  void MoveAsideAt(std::size_t end) {
    OpenFile& file = files_.back();
    if (file.start == OpenFile::kAside) {
      AddRunTo(end);
      return;
    }
    file.text = asideTexts_.emplace_back(file.text);
    text_.resize(file.start + end);
    file.start = OpenFile::kAside;
    file.runStart = end;
  }

  // At the first include the source, the only file open, moves aside with
  // the buffer it was read into, and the expansion begins anew with the
  // bytes up to end. Included files mostly make up the larger part of the
  // text: room for several times the source, so that the text seldom moves.
  void MoveSourceAsideAt(std::size_t end) {
    OpenFile& file = files_.back();
    const std::string& source = asideTexts_.emplace_back(std::move(text_));
    file.text = std::string_view(source).substr(file.start);
    text_ = std::string();
    text_.reserve(4 * source.capacity());
    text_.append(source, 0, file.start + end);
    file.start = OpenFile::kAside;
    file.runStart = end;
  }

  // A marker inserted at offset of the expansion; its size.
  std::size_t InsertMarker(std::size_t offset, std::string_view before, int line, std::string_view name,
                           std::string_view after) {
    const MarkerLine marker(before, line, name, after);
    text_.insert(offset, marker.View());
    return marker.View().size();
  }

  void AppendMarker(std::string_view before, int line, std::string_view name, std::string_view after) {
    text_.append(before);
    AppendLineMarkerRest(text_, line, name);
    text_.append(after);
  }

  void CountLinesTo(std::size_t position) {
    OpenFile& file = files_.back();
    CountLines(state_, file.text, file.countedTo, position);
  }

  CompilerState& state_;
  FileDescriptors& descriptors_;
  const std::string& outIncludePath_;
  MarkerNames markerNames_;
  std::string text_;                    // the expansion so far
  std::deque<std::string> asideTexts_;  // the files that include others
  std::vector<OpenFile> files_;
  ProjectFiles projectFiles_;
  std::string includePath_;  // the path of the include being read, its room reused
  std::string_view currentName_;  // the name the last marker carried
  std::string_view passName_;
  bool passNameIsStandIn_ = false;
  std::size_t includes_ = 0;
  bool sawDefine_ = false;
  bool sawOtherMarkerForm_ = false;
};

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
    // A name looked up holds no NUL: it can only be the key's part after its last one.
    const std::string_view name = std::string_view(key).substr(key.rfind('\0') + 1);
    firstBytes_.set(static_cast<unsigned char>(name.empty() ? '\0' : name[0]));
    lengths_.set(std::min(name.size(), kMaxDefineName + 1));
    return true;
  }
  bool AnyIn(const std::string& file) const { return files_.count(file) != 0; }
  const std::string* Find(const std::string& file, std::string_view name) {
    // Most names are no define's: told apart by their first byte and length.
    if (!firstBytes_.test(static_cast<unsigned char>(name[0])) || !lengths_.test(name.size())) return nullptr;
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
  std::bitset<256> firstBytes_;                 // of the defined names
  std::bitset<kMaxDefineName + 2> lengths_;     // of the defined names, a longer one as one more
  std::string key_;  // reused, so that a lookup allocates nothing
};

// The define pass counts lines only for its diagnostics: the newlines a
// define takes are in the text like any other, and a marker sets the line.
int DefinePass(CompilerState& state, const std::string& inputPath, std::string_view input, std::string& output) {
  DefineTable defines;
  output.clear();
  output.reserve(input.size());
  state.currentFileName = inputPath;
  state.currentLine = 1;
  std::size_t countedTo = 0;  // state.currentLine is the line of this byte
  const std::array<std::uint8_t, 256>& classes = NameClasses();
  const std::size_t n = input.size();
  std::size_t i = 0;
  bool mayReplace = false;  // the current file has a define; known again after every "#"
  while (i < n) {
    if (!mayReplace) {
      // Nothing to replace up to the next "#", where the file may change or
      // a define begin; the text goes over as it is.
      const std::size_t hash = std::min(input.find('#', i), n);
      output.append(input.substr(i, hash - i));
      i = hash;
      if (i == n) break;
    }
    const char c = input[i];
    if (c == '#') {
      output += '#';
      std::size_t position = i + 1;
      const Directive directive = ReadDirectiveWord(input, position);
      if (directive == Directive::kLine) {
        std::string name;
        if (!ReadLineMarker(state, input, position, &name)) {
          CountLines(state, input, countedTo, i);
          ReportError(state, "путь к компилируемому файлу не определен");
          return kPassFailed;
        }
        AppendLineMarkerRest(output, state.currentLine, name);
        mayReplace = defines.AnyIn(state.currentFileName);
        i = countedTo = position;
        continue;
      }
      if (directive == Directive::kDefine) {
        DefineArguments define;
        if (!ReadDefineArguments(input, position, define)) {
          CountLines(state, input, countedTo, i);
          ReportError(state, "ошибка в параметре директивы #define");
          return kPassFailed;
        }
        if (!defines.Store(state.currentFileName, define)) {
          CountLines(state, input, countedTo, i);
          ReportError(state, "Слишком много директив #define в файле");
        }
        output.pop_back();
        output.append(define.newlines, '\n');
        mayReplace = defines.AnyIn(state.currentFileName);
        i = position;
        continue;
      }
      ++i;
      continue;
    }
    // A name runs as far as its characters go, so that the byte after it
    // never goes on a name: every name found here is a whole one.
    if (ClassOf(classes, c) & kStartsName) {
      const std::size_t start = i;
      while (i < n && i - start < kMaxDefineName && (ClassOf(classes, input[i]) & kInName)) ++i;
      const std::string_view name = input.substr(start, i - start);
      const std::string* value = defines.Find(state.currentFileName, name);
      output.append(value ? std::string_view(*value) : name);
      // The rest of an overlong run is copied as it is.
      const std::size_t restStart = i;
      while (i < n && (ClassOf(classes, input[i]) & kInName)) ++i;
      output.append(input.substr(restStart, i - restStart));
      continue;
    }
    // Up to the next name or "#" the text goes over as it is.
    const std::size_t start = i;
    while (i < n && input[i] != '#' && !(ClassOf(classes, input[i]) & kStartsName)) ++i;
    output.append(input.substr(start, i - start));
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

  FileDescriptors descriptors(state.workingDirectory);
  IncludeExpander expander(state, descriptors, sourcePath, outIncludePath);
  if (!expander.ReadSource(sourcePath)) {
    ReportDiagnostic(state, Diagnostic{FormatText("Preprocessor: ошибка открытия файла \"%s\"", sourcePath.c_str()), kError, 0});
    result.failed = true;
    result.opened = false;
    return result;
  }
  if (!expander.StripSource(sourcePath)) {
    // The main file was read but stripping it failed (an unclosed comment):
    // a compile error with its diagnostic, not a file that would not open.
    result.failed = true;
    return result;
  }
  if (!expander.Expand(sourcePath)) {
    result.failed = true;
    result.text = expander.TakeText();
  } else if (expander.TextIsFinal()) {
    result.text = expander.TakeText();
  } else {
    result.failed = DefinePass(state, outIncludePath, expander.TakeText(), result.text) != 0;
  }
  state.currentFileName = sourcePath;
  state.currentLine = 1;
  return result;
}

}  // namespace t16
