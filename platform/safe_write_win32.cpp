// Replacing a file on Windows: a temporary beside the target, flushed to
// disk, then moved over the target with write-through, so that a failure at
// any step leaves the target as it was.
#include <windows.h>

#include <cstdint>

#include <algorithm>
#include <random>
#include <string>

#include "platform/safe_write.h"
#include "platform/write_results.h"
#include "platform/win32_text.h"

namespace t16 {
namespace {

constexpr const wchar_t* kTempMarker = L".t16tmp-";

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

WriteResult Refused(DWORD error) {
  WriteResult result;
  result.error = SystemErrorText(error);
  return result;
}

WriteResult Accepted() { return AcceptedWrite(); }
WriteResult RefusedNotRegular() { return RefusedNotRegularFile(); }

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

// A device name (NUL, COM1...) has no attributes of a file, or not always
// the device's: its handle says what it is.
bool IsDevice(const std::wstring& path) {
  Handle existing(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return existing.valid() && ::GetFileType(existing.get()) != FILE_TYPE_DISK;
}

// The refusals common to every kind of write: the target must be missing or
// a plain file its user may write. A read-only file would be replaced by the
// move although a write into it is refused; a folder or a device cannot be
// replaced at all.
WriteResult CheckTarget(const std::wstring& path, ReadOnlyTarget readOnly = ReadOnlyTarget::kRefuse) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    if (IsDevice(path)) return RefusedNotRegular();
    return error == ERROR_FILE_NOT_FOUND ? Accepted() : Refused(error);
  }
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) || IsDevice(path)) return RefusedNotRegular();
  if ((attributes & FILE_ATTRIBUTE_READONLY) && readOnly == ReadOnlyTarget::kRefuse) return Refused(ERROR_ACCESS_DENIED);
  return Accepted();
}

std::wstring::size_type NameStart(const std::wstring& path) {
  const auto slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? 0 : slash + 1;
}

std::wstring TempPrefix(const std::wstring& path) {
  const auto start = NameStart(path);
  return path.substr(0, start) + L"." + path.substr(start) + kTempMarker;
}

bool ProcessIsGone(DWORD pid) {
  const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!process) return ::GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
  const bool ended = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  ::CloseHandle(process);
  return ended;
}

// Removes the temporaries of target whose process has ended.
void RemoveStaleTemporaries(const std::wstring& path) {
  const std::wstring prefix = TempPrefix(path);
  const std::wstring folder = path.substr(0, NameStart(path));
  const std::wstring namePrefix = prefix.substr(folder.size());
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW((prefix + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = found.cFileName;
    if (name.compare(0, namePrefix.size(), namePrefix) != 0) continue;
    wchar_t* end = nullptr;
    const unsigned long pid = std::wcstoul(name.c_str() + namePrefix.size(), &end, 10);
    if (end == name.c_str() + namePrefix.size() || *end != L'-' || pid == 0) continue;
    if (pid != ::GetCurrentProcessId() && ProcessIsGone(pid)) ::DeleteFileW((folder + name).c_str());
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
}

std::wstring TempName(const std::wstring& path) {
  static constexpr wchar_t kLetters[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937 random{std::random_device{}()};
  std::wstring name = TempPrefix(path) + std::to_wstring(::GetCurrentProcessId()) + L"-";
  for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters / sizeof kLetters[0] - 1)];
  return name;
}

DWORD WriteAll(HANDLE file, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  for (std::size_t done = 0; done < size;) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(file, bytes + done, chunk, &written, nullptr)) return ::GetLastError();
    if (written == 0) return ERROR_WRITE_FAULT;
    done += written;
  }
  return ERROR_SUCCESS;
}

}  // namespace

struct ReplacingFile::Temporary {
  std::wstring path;  // the target, links followed
  std::wstring name;
  HANDLE file = INVALID_HANDLE_VALUE;
  DWORD oldAttributes = INVALID_FILE_ATTRIBUTES;
  DWORD error = ERROR_SUCCESS;  // the first failure

  // Whatever did not become the target goes.
  ~Temporary() {
    if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
    if (!name.empty()) ::DeleteFileW(name.c_str());
  }
  bool WasReadOnly() const {
    return oldAttributes != INVALID_FILE_ATTRIBUTES && (oldAttributes & FILE_ATTRIBUTE_READONLY);
  }
};

ReplacingFile::ReplacingFile() = default;
ReplacingFile::~ReplacingFile() = default;

WriteResult ReplacingFile::Open(const std::string& requestedPath, ReadOnlyTarget readOnly) {
  auto temp = std::make_unique<Temporary>();
  temp->path = ResolveTarget(Utf8ToWide(requestedPath));
  if (WriteResult check = CheckTarget(temp->path, readOnly); !check.ok) return check;
  temp->oldAttributes = ::GetFileAttributesW(temp->path.c_str());
  RemoveStaleTemporaries(temp->path);

  for (int attempt = 0; attempt < 100 && temp->file == INVALID_HANDLE_VALUE; ++attempt) {
    temp->name = TempName(temp->path);
    temp->file = ::CreateFileW(temp->name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (temp->file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (temp->file == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    temp->name.clear();  // never made
    return Refused(error);
  }
  temp_ = std::move(temp);
  WriteResult result;
  result.created = true;
  result.ok = true;
  return result;
}

bool ReplacingFile::Append(const void* data, std::size_t size) {
  if (!temp_ || temp_->error != ERROR_SUCCESS) return false;
  temp_->error = WriteAll(temp_->file, data, size);
  return temp_->error == ERROR_SUCCESS;
}

WriteResult ReplacingFile::Commit() {
  WriteResult result;
  if (!temp_) {
    result.error = SystemErrorText(ERROR_INVALID_HANDLE);
    return result;
  }
  result.created = true;
  Temporary& temp = *temp_;
  DWORD error = temp.error;
  if (error == ERROR_SUCCESS && !::FlushFileBuffers(temp.file)) error = ::GetLastError();
  if (!::CloseHandle(temp.file) && error == ERROR_SUCCESS) error = ::GetLastError();
  temp.file = INVALID_HANDLE_VALUE;
  // The move will not replace a read-only file: the mark comes off for the
  // move and goes back on the new file, or back on the old one if it failed.
  if (error == ERROR_SUCCESS && temp.WasReadOnly() &&
      !::SetFileAttributesW(temp.path.c_str(), temp.oldAttributes & ~FILE_ATTRIBUTE_READONLY)) {
    error = ::GetLastError();
  }
  if (error == ERROR_SUCCESS &&
      !::MoveFileExW(temp.name.c_str(), temp.path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = ::GetLastError();
  }
  if (error == ERROR_SUCCESS) temp.name.clear();  // it is the target now
  if (temp.WasReadOnly()) {
    const DWORD now = ::GetFileAttributesW(temp.path.c_str());
    if (now != INVALID_FILE_ATTRIBUTES) ::SetFileAttributesW(temp.path.c_str(), now | FILE_ATTRIBUTE_READONLY);
  }
  temp_.reset();
  if (error != ERROR_SUCCESS) {
    result.error = SystemErrorText(error);
    return result;
  }
  result.ok = true;
  return result;
}

WriteResult CheckReplaceable(const std::string& requestedPath) {
  const std::wstring path = ResolveTarget(Utf8ToWide(requestedPath));
  if (WriteResult check = CheckTarget(path); !check.ok) return check;
  const std::wstring folder = path.substr(0, NameStart(path));
  const DWORD attributes = ::GetFileAttributesW(folder.empty() ? L"." : folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Refused(::GetLastError());
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return Refused(ERROR_DIRECTORY);
  return Accepted();
}

namespace {

// Extends the file to `size` bytes (the system allocates them) and goes back
// to its start; a failure puts the old length back. A file already as long
// is left as it is.
DWORD ReserveLength(HANDLE file, std::size_t size) {
  LARGE_INTEGER old{};
  if (!::GetFileSizeEx(file, &old)) return ::GetLastError();
  if (static_cast<std::uint64_t>(old.QuadPart) >= size) return ERROR_SUCCESS;
  LARGE_INTEGER wanted{};
  wanted.QuadPart = static_cast<LONGLONG>(size);
  DWORD error = ERROR_SUCCESS;
  if (!::SetFilePointerEx(file, wanted, nullptr, FILE_BEGIN) || !::SetEndOfFile(file)) {
    error = ::GetLastError();
    ::SetFilePointerEx(file, old, nullptr, FILE_BEGIN);
    ::SetEndOfFile(file);
  }
  const LARGE_INTEGER start{};
  if (!::SetFilePointerEx(file, start, nullptr, FILE_BEGIN) && error == ERROR_SUCCESS) error = ::GetLastError();
  return error;
}

}  // namespace

WriteResult WriteFileInPlace(const std::string& requestedPath, const void* data, std::size_t size) {
  const std::wstring path = Utf8ToWide(requestedPath);
  if (WriteResult check = CheckTarget(path); !check.ok) return check;
  Handle file(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr));
  if (!file.valid()) return Refused(::GetLastError());
  if (::GetFileType(file.get()) != FILE_TYPE_DISK) return RefusedNotRegular();
  WriteResult result;
  result.created = true;
  // The new length is set before the first byte is overwritten, so that a
  // full disk is met while the file is still its old self. Written first
  // and cut after.
  DWORD error = ReserveLength(file.get(), size);
  if (error == ERROR_SUCCESS) error = WriteAll(file.get(), data, size);
  if (error == ERROR_SUCCESS && !::SetEndOfFile(file.get())) error = ::GetLastError();
  if (error == ERROR_SUCCESS && !::FlushFileBuffers(file.get())) error = ::GetLastError();
  if (!file.Close() && error == ERROR_SUCCESS) error = ::GetLastError();
  if (error != ERROR_SUCCESS) {
    result.error = SystemErrorText(error);
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace t16
