/*
 * Opens the file once, checks its type on that same descriptor, then reads until end of file or
 * one byte past the limit, which is what reveals a file that is too long.
 */
#include "platform/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace t16 {

ReadResult ReadFileWhole(const std::string& path, std::size_t maxBytes) {
  ReadResult result;
  // O_NONBLOCK: opening a FIFO with no writer would otherwise wait for one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    result.error = std::strerror(errno);
    return result;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    result.status = ReadStatus::kReadError;
    result.error = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    result.status = ReadStatus::kNotRegularFile;
  } else {
    // The size from fstat is only a hint: the file may grow while it is read.
    const std::size_t wanted = maxBytes + 1;
    // The extra byte lets the read that meets end of file run without growing the buffer. With a
    // limit of 1000, a 100-byte file gets 101 bytes and a 5000-byte one gets 1001.
    result.bytes.resize(static_cast<std::size_t>(st.st_size) < wanted ? static_cast<std::size_t>(st.st_size) + 1 : wanted);
    std::size_t done = 0;
    int err = 0;
    while (done < wanted) {
      // A file reporting size 0 starts with 1 byte and, if that fills, grows to 4098 or the limit
      // + 1.
      if (done == result.bytes.size()) result.bytes.resize(std::min(wanted, done * 2 + 4096));
      const ssize_t n = ::read(fd, result.bytes.data() + done, result.bytes.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
      } else if (n == 0) {
        break;
      } else if (errno != EINTR) {
        // Kept at once, since later calls may change errno.
        err = errno;
        break;
      }
    }
    result.bytes.resize(done);
    if (err != 0) {
      result.status = ReadStatus::kReadError;
      result.error = std::strerror(err);
      result.bytes.clear();
    } else {
      result.status = done > maxBytes ? ReadStatus::kTooLarge : ReadStatus::kOk;
    }
  }
  ::close(fd);
  return result;
}

}  // namespace t16
