// Reading a whole input file with a size limit. Whatever the path names, the
// call returns at once: a directory, device, FIFO or socket is refused
// before a byte is read, and no more than the limit + 1 bytes are read, so a
// huge file or an endless device cannot exhaust memory.
#pragma once

#include <cstddef>
#include <string>

namespace t16 {

enum class ReadStatus {
  kOk,
  kCannotOpen,      // missing, unreadable, a name too long...: `error` says which
  kNotRegularFile,  // a directory, device, FIFO or socket
  kTooLarge,        // longer than the limit; `bytes` holds the limit + 1 bytes read
  kReadError,       // the system failed while reading: `error` has its text
};

struct ReadResult {
  ReadStatus status = ReadStatus::kCannotOpen;
  std::string bytes;
  std::string error;  // the system's reason for kCannotOpen and kReadError
};

ReadResult ReadFileWhole(const std::string& path, std::size_t maxBytes);

}  // namespace t16
