// t16-panel as a child process: started with its options, it names the
// pseudo-terminal to connect to on its first line and then logs what it did.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace t16::testing {

// The emulators a test starts announce themselves in a runtime folder of the
// test's own: the tests see none of the user's, nor the user theirs.
class PrivateRuntimeDir {
 public:
  PrivateRuntimeDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "t16-runtime-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return;
    path_ = pattern;
    ::setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
  }
  ~PrivateRuntimeDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }

 private:
  std::string path_;
};

inline PrivateRuntimeDir privateRuntimeDir;

class PanelProcess {
 public:
  explicit PanelProcess(const std::vector<std::string>& options) {
    int out[2];
    if (pipe(out) != 0) return;
    std::vector<std::string> args = {T16_PANEL_PATH};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    output_ = fdopen(out[0], "r");
    path = NextLine();
  }

  ~PanelProcess() { Stop(); }

  // Stops the panel and returns every line it logged after the path.
  std::vector<std::string> Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, &status_, 0);
      pid_ = -1;
      for (std::string line = NextLine(); !line.empty(); line = NextLine()) log_.push_back(line);
    }
    if (output_) fclose(output_);
    output_ = nullptr;
    return log_;
  }

  // Reads the log up to the first line that begins with prefix; false when
  // the log ended first.
  bool WaitForLine(const std::string& prefix) {
    for (std::string line = NextLine(); !line.empty(); line = NextLine()) {
      log_.push_back(line);
      if (line.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }

  // Sends signal and waits for the panel to end, giving up (and killing it)
  // after patience: a panel that ignores the signal hangs, it is not slow.
  // The wait status, or nullopt when it had to be killed.
  std::optional<int> StopWith(int signal, std::chrono::seconds patience) {
    if (pid_ <= 0) return std::nullopt;
    kill(pid_, signal);
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    std::optional<int> status;
    while (!status && std::chrono::steady_clock::now() < giveUp) {
      if (waitpid(pid_, &status_, WNOHANG) == pid_) status = status_;
      else usleep(10000);
    }
    if (!status) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status_, 0);
    }
    pid_ = -1;
    return status;
  }

  // The read end of the panel's log, for a test that leaves it unread.
  int logFd() const { return output_ ? fileno(output_) : -1; }

  std::string path;  // empty when the panel did not start

 private:
  std::string NextLine() {
    std::string line;
    if (!output_) return line;
    for (int c = fgetc(output_); c != EOF && c != '\n'; c = fgetc(output_)) line.push_back(static_cast<char>(c));
    return line;
  }

  pid_t pid_ = -1;
  int status_ = 0;
  FILE* output_ = nullptr;
  std::vector<std::string> log_;
};

// How many lines of a panel's log begin with prefix ("write block", "erase").
inline long CountStarting(const std::vector<std::string>& log, const std::string& prefix) {
  return std::count_if(log.begin(), log.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
}

}  // namespace t16::testing
