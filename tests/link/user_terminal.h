// A pseudo-terminal set up as a user's terminal is (cooked, echoing), and
// processes whose session it is the controlling terminal of: the ports a
// transfer must refuse.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace t16::testing {

class UserTerminal {
 public:
  UserTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    if (const char* name = ptsname(master_)) path = name;
    // Held open so that the terminal keeps its settings between its users.
    slave_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~UserTerminal() {
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }
  UserTerminal(const UserTerminal&) = delete;
  UserTerminal& operator=(const UserTerminal&) = delete;

  termios Settings() const {
    termios tio{};
    tcgetattr(slave_, &tio);
    return tio;
  }

  // What reached the screen: the bytes written to the terminal, unread so far.
  std::string Screen() const {
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = ::read(master_, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    return text;
  }

  // Runs work in a child process that leads a new session with this terminal
  // as its controlling one; work's result is the child's exit status.
  int RunInItsSession(const std::function<int()>& work) const {
    const pid_t pid = fork();
    if (pid == 0) {
      if (setsid() < 0 || ::open(path.c_str(), O_RDWR) < 0) _exit(126);  // the first terminal a leader opens is its own
      _exit(work());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }

  std::string path;  // empty when no pseudo-terminal could be had

 private:
  int master_ = -1;
  int slave_ = -1;
};

// While it lives, a process (a shell, say) whose session's terminal is path.
class SessionOn {
 public:
  explicit SessionOn(const std::string& path) {
    int ready[2];
    if (pipe(ready) != 0 || pipe(hold_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(hold_[1]);
      if (setsid() < 0 || ::open(path.c_str(), O_RDWR) < 0) _exit(126);
      char c = 1;
      (void)!::write(ready[1], &c, 1);
      (void)!::read(hold_[0], &c, 1);  // until the test lets go
      _exit(0);
    }
    ::close(ready[1]);
    ::close(hold_[0]);
    char c = 0;
    started = pid_ > 0 && ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
  }
  ~SessionOn() {
    ::close(hold_[1]);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  SessionOn(const SessionOn&) = delete;
  SessionOn& operator=(const SessionOn&) = delete;

  bool started = false;

 private:
  pid_t pid_ = -1;
  int hold_[2] = {-1, -1};
};

}  // namespace t16::testing
