#include <windows.h>

#include <algorithm>

#include "platform/file_read.h"
#include "platform/win32_text.h"

namespace t16 {

ReadResult ReadFileWhole(const std::string& path, std::size_t maxBytes) {
  ReadResult result;
  // FILE_FLAG_BACKUP_SEMANTICS lets a folder open, so that it is told apart
  // from a missing file and refused as what it is.
  const HANDLE file = ::CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_BACKUP_SEMANTICS,
                                    nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    result.error = SystemErrorText(::GetLastError());
    return result;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    result.status = ReadStatus::kNotRegularFile;  // a pipe, a console, a COM port
  } else if (!::GetFileInformationByHandle(file, &info)) {
    result.status = ReadStatus::kReadError;
    result.error = SystemErrorText(::GetLastError());
  } else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    result.status = ReadStatus::kNotRegularFile;
  } else {
    // The size is only a hint: the file may grow while it is read.
    const std::uint64_t size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    const std::size_t wanted = maxBytes + 1;
    result.bytes.resize(size < wanted ? static_cast<std::size_t>(size) + 1 : wanted);
    std::size_t done = 0;
    DWORD error = ERROR_SUCCESS;
    while (done < wanted) {
      if (done == result.bytes.size()) result.bytes.resize(std::min(wanted, done * 2 + 4096));
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(result.bytes.size() - done, 1u << 30));
      DWORD got = 0;
      if (!::ReadFile(file, result.bytes.data() + done, chunk, &got, nullptr)) {
        error = ::GetLastError();
        break;
      }
      if (got == 0) break;
      done += got;
    }
    result.bytes.resize(done);
    if (error != ERROR_SUCCESS) {
      result.status = ReadStatus::kReadError;
      result.error = SystemErrorText(error);
      result.bytes.clear();
    } else {
      result.status = done > maxBytes ? ReadStatus::kTooLarge : ReadStatus::kOk;
    }
  }
  ::CloseHandle(file);
  return result;
}

}  // namespace t16
