// Writing a whole file so that a failure never destroys what was there:
// the bytes go to a new temporary file beside the target, are flushed to
// disk, and only then replace the target by a rename.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace t16 {

// How the tools word a file they could not create, or not write whole.
inline constexpr const char* kCannotCreateFileText = "Не могу создать файл";
inline constexpr const char* kFileWriteFailedText = "Ошибка при записи файла";

struct WriteResult {
  bool ok = false;
  bool created = false;         // the temporary file could be created at all
  bool notRegularFile = false;  // the target is a directory, device, FIFO or socket
  std::string error;            // the system's reason when not ok
};

// A replaced file keeps its permissions; a new one gets the umask's. A link
// is followed and stays a link, a dangling one too: its target is created.
// Refused, with the target left as it is: a file the user may not write,
// and anything that is not a regular file (renaming over /dev/null as root
// would replace the device). Short writes and a full disk are failures: the
// temporary is removed and the target is left as it was.
//
// A temporary that a killed run left beside the target is removed by the
// next write to it: temporaries are named ".NAME.t16tmp-PID-XXXXXX", and one
// whose process is gone is stale. Where the system allows, the bytes are
// written to an unnamed file that is given a name only just before the
// rename, so that a kill leaves nothing at all.
//
// kReplace lets the write replace a file its owner made read-only, for a
// user who was asked and said yes; the file keeps its read-only mode.
enum class ReadOnlyTarget { kRefuse, kReplace };
WriteResult WriteFileReplacing(const std::string& path, const void* data, std::size_t size,
                               ReadOnlyTarget readOnly = ReadOnlyTarget::kRefuse);

// The same replacement for output made as a job runs and too large to hold
// in memory: Open checks the target as WriteFileReplacing does and creates
// the temporary, each Append adds to it, and only Commit puts it in the
// target's place. Destroyed without a Commit, or after any failure, it
// leaves nothing behind and the target as it was.
class ReplacingFile {
 public:
  ReplacingFile();
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  WriteResult Open(const std::string& path, ReadOnlyTarget readOnly = ReadOnlyTarget::kRefuse);
  // False once a write has failed; the reason is Commit's error.
  bool Append(const void* data, std::size_t size);
  WriteResult Commit();

 private:
  struct Temporary;  // the system's handle and names
  std::unique_ptr<Temporary> temp_;
};

// The checks of WriteFileReplacing without writing anything, for a job that
// takes minutes before its result is saved: the folder exists and may be
// written, and the target is missing or a regular file the user may write.
// `created` is left false.
WriteResult CheckReplaceable(const std::string& path);

// For a file in a folder where no new file can be made: the bytes written
// into the file itself, its length set to theirs, and flushed to disk. Not
// atomic: a failure part-way leaves a mix of old and new, so callers say so
// first. Refuses what is not a regular file, as WriteFileReplacing does.
WriteResult WriteFileInPlace(const std::string& path, const void* data, std::size_t size);

}  // namespace t16
