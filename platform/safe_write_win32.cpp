// Replacing a file on Windows: a temporary beside the target, flushed to
// disk, then moved over the target with write-through, so that a failure at
// any step leaves the target as it was.
#include <windows.h>

#include <atomic>
#include <string>

#include "safe_write.h"
#include "win32_text.h"

namespace t16 {
namespace {

class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }
  bool Close() {
    if (!valid()) return true;
    const bool ok = ::CloseHandle(h_) != 0;
    h_ = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  HANDLE h_;
};

// The file a write through path would reach: a symbolic link or junction is
// followed, so that it stays a link and its target gets the bytes. A path
// that does not exist yet is its own target.
std::wstring ResolveTarget(const std::wstring& path) {
  Handle file(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) return path;
  std::wstring final(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetFinalPathNameByHandleW(file.get(), final.data(), static_cast<DWORD>(final.size()),
                                                     FILE_NAME_NORMALIZED);
    if (length == 0) return path;
    if (length < final.size()) {
      final.resize(length);
      return final;
    }
    final.resize(length + 1);
  }
}

// The target must be missing or a plain file its user may write: a
// read-only file would be replaced by the move although a write into it is
// refused, and a folder or device cannot be replaced at all.
DWORD CheckTarget(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : error;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return ERROR_ACCESS_DENIED;  // what Windows answers a write into a folder
  if (attributes & FILE_ATTRIBUTE_READONLY) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

DWORD WriteAll(HANDLE file, const char* bytes, std::size_t size) {
  for (std::size_t done = 0; done < size;) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(file, bytes + done, chunk, &written, nullptr)) return ::GetLastError();
    if (written == 0) return ERROR_WRITE_FAULT;
    done += written;
  }
  return ERROR_SUCCESS;
}

// Beside the target, so that the move stays on one volume; the process id
// and a counter keep two writers (or two threads) apart.
std::wstring TemporaryName(const std::wstring& target) {
  static std::atomic<unsigned> counter{0};
  return target + L".t16tmp-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(++counter);
}

WriteResult Failure(DWORD error, bool created) {
  WriteResult result;
  result.created = created;
  result.error = SystemErrorText(error);
  return result;
}

}  // namespace

WriteResult WriteFileReplacing(const std::string& requestedPath, const void* data, std::size_t size) {
  const std::wstring path = ResolveTarget(Utf8ToWide(requestedPath));
  if (const DWORD refused = CheckTarget(path); refused != ERROR_SUCCESS) return Failure(refused, false);

  std::wstring temp;
  HANDLE created = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && created == INVALID_HANDLE_VALUE; ++attempt) {
    temp = TemporaryName(path);
    created = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (created == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) break;
  }
  Handle file(created);
  if (!file.valid()) return Failure(::GetLastError(), false);

  DWORD error = WriteAll(file.get(), static_cast<const char*>(data), size);
  if (error == ERROR_SUCCESS && !::FlushFileBuffers(file.get())) error = ::GetLastError();
  if (!file.Close() && error == ERROR_SUCCESS) error = ::GetLastError();
  if (error == ERROR_SUCCESS &&
      !::MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = ::GetLastError();
  }
  if (error != ERROR_SUCCESS) {
    ::DeleteFileW(temp.c_str());
    return Failure(error, true);
  }
  WriteResult result;
  result.ok = true;
  result.created = true;
  return result;
}

}  // namespace t16
