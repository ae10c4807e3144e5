#include <windows.h>

#include "file_lock.h"
#include "win32_text.h"

namespace t16 {

bool CanOpenExclusively(const std::string& path) {
  // No sharing: the open fails while another program has the file open.
  const HANDLE file = ::CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool regular = ::GetFileType(file) == FILE_TYPE_DISK;
  ::CloseHandle(file);
  return regular;
}

}  // namespace t16
