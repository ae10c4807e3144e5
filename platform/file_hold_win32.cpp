#include "platform/file_hold.h"

#include <windows.h>

#include "platform/win32_text.h"

namespace t16 {

// A program that uses the file has it open; opening it without sharing then
// fails with a sharing violation, and succeeding keeps everyone else out.
ExclusiveFileHold::ExclusiveFileHold(const std::string& utf8Path) {
  const HANDLE file = ::CreateFileW(Utf8ToWide(utf8Path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  handle_ = reinterpret_cast<std::intptr_t>(file);
  held_ = true;
}

ExclusiveFileHold::~ExclusiveFileHold() {
  if (held_) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

}  // namespace t16
