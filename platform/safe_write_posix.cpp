#include "safe_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace t16 {
namespace {

// The mode a new file gets from open(2) with 0666: the umask applied.
mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

int WriteAll(int fd, const char* bytes, std::size_t size) {
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::write(fd, bytes + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      return n == 0 ? EIO : errno;
    }
  }
  return 0;
}

// The file a write through path would reach: a link is followed, so that it
// stays a link and its target gets the bytes.
std::string ResolveTarget(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return path;  // a new file
  std::string target(real);
  std::free(real);
  return target;
}

}  // namespace

WriteResult WriteFileReplacing(const std::string& requestedPath, const void* data, std::size_t size) {
  WriteResult result;
  const std::string path = ResolveTarget(requestedPath);
  // The rename would replace a file its owner made read-only: refuse, as a
  // write into the file itself would be refused.
  if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0) {
    result.error = std::strerror(errno);
    return result;
  }
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    result.error = std::strerror(errno);
    return result;
  }
  result.created = true;
  struct stat existing {};
  const mode_t mode = ::stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : NewFileMode();
  int err = ::fchmod(fd, mode) == 0 ? 0 : errno;
  if (err == 0) err = WriteAll(fd, static_cast<const char*>(data), size);
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && std::rename(temp.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    result.error = std::strerror(err);
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace t16
