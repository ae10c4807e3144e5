/*
 * Takes the lock without waiting and gives it up by closing the descriptor.
 */
#include "platform/file_hold.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace t16 {

ExclusiveFileHold::ExclusiveFileHold(const std::string& utf8Path) {
  const int fd = ::open(utf8Path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return;
  handle_ = fd;
  // A refused lock leaves the descriptor open, so the destructor tests handle_, not held_.
  held_ = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

ExclusiveFileHold::~ExclusiveFileHold() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

}  // namespace t16
