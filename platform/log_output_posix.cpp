#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/log_output.h"

namespace t16 {

// Standard output stays blocking: it may be the user's terminal, shared with
// the shell, whose own writes must not start failing. A pipe that polls
// writable takes a line of up to PIPE_BUF bytes whole at once.
bool WriteLogLine(std::string_view line) {
  std::string text(line);
  text += '\n';
  std::size_t done = 0;
  while (done < text.size()) {
    pollfd pfd{STDOUT_FILENO, POLLOUT, 0};
    if (::poll(&pfd, 1, 0) != 1 || !(pfd.revents & POLLOUT)) return false;
    const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (n <= 0) return false;  // interrupted by the signal that stops the program, or the reader is gone
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace t16
