// Helpers of the command-line tests: run a built tool in a child process and
// collect its exit status and output; a temporary directory per test.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cp1251.h"

namespace t16::testing {

struct ToolResult {
  int status = -1;  // exit status; -1 if the tool did not exit normally
  std::string out;
  std::string err;

  // Standard output split at its newlines; the text after the last newline,
  // if any, is a line of its own.
  std::vector<std::string> OutLines() const {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1) {
      lines.push_back(out.substr(start, nl - start));
    }
    if (start < out.size()) lines.push_back(out.substr(start));
    return lines;
  }
};

inline std::string ReadAll(std::FILE* file) {
  std::string text;
  std::rewind(file);
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  return text;
}

// Bounds on the child, so that a tool that would read without end or wait
// for ever fails the test instead of stalling it (0: no bound).
struct ChildLimits {
  rlim_t memoryBytes = 0;  // address space
  unsigned seconds = 0;    // then SIGALRM ends it: status -1
};

// Runs tool with args (no shell) in the directory cwd, or in the current one.
inline ToolResult RunTool(const std::string& tool, const std::vector<std::string>& args,
                          const std::string& cwd = "", ChildLimits limits = {}) {
  ToolResult result;
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  if (!out || !err) return result;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(tool.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(::fileno(out), STDOUT_FILENO);
    ::dup2(::fileno(err), STDERR_FILENO);
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(127);
    if (limits.memoryBytes != 0) {
      const rlimit memory{limits.memoryBytes, limits.memoryBytes};
      if (::setrlimit(RLIMIT_AS, &memory) != 0) ::_exit(127);
    }
    if (limits.seconds != 0) ::alarm(limits.seconds);
    ::execv(tool.c_str(), argv.data());
    ::_exit(127);
  }
  int wstatus = 0;
  if (pid > 0 && ::waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  result.out = ReadAll(out);
  result.err = ReadAll(err);
  std::fclose(out);
  std::fclose(err);
  return result;
}

// A fresh directory under the system's temporary directory, removed with
// everything in it when the test ends.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "t16-test-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes bytes to name inside the directory (creating its folders) and
  // returns the file's path.
  std::filesystem::path Write(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path file = path_ / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }

 private:
  std::filesystem::path path_;
};

// A source as the installer's are: Windows-1251 with CR LF line ends.
inline std::string Source(const std::vector<std::string>& utf8Lines) {
  std::string text;
  for (const std::string& line : utf8Lines) text += Utf8ToCp1251(line) + "\r\n";
  return text;
}

inline std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace t16::testing
