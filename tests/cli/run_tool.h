// Helpers of the command-line tests: run a built tool in a child process and
// collect its exit status and output; a temporary directory per test.
#pragma once

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image/cp1251.h"
#include "tests/support/temp_dir.h"
#include "platform/utf8_path.h"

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
  std::uint64_t memoryBytes = 0;  // address space (on Windows: committed memory)
  unsigned seconds = 0;           // then the child is ended: status -1
  std::uint64_t fileBytes = 0;    // POSIX only: every file write past this fails, as on a full disk
};

#if defined(_WIN32)
// The C runtime's tmpfile makes its files in the root of the drive, under
// names that parallel test processes share: one in the temporary folder
// instead, with a random name, that the system removes when it is closed.
inline std::FILE* ScratchFile() {
  std::random_device entropy;
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path name = folder / ("t16-out-" + std::to_string(entropy()) + std::to_string(entropy()));
    const HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                                        nullptr);
    if (handle == INVALID_HANDLE_VALUE) continue;
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), 0);
    return fd < 0 ? nullptr : ::_fdopen(fd, "w+b");
  }
  return nullptr;
}

// One argument as CommandLineToArgvW splits it back out: quoted, with the
// backslashes before a quote doubled.
inline std::wstring QuotedArgument(const std::wstring& arg) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

inline std::wstring Widen(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

// The exit status of tool run with its output going to out and err; -1 if
// it could not be started.
inline int RunChild(const std::string& tool, const std::vector<std::string>& args, const std::string& cwd,
                    std::FILE* out, std::FILE* err, const ChildLimits& limits) {
  std::wstring commandLine = QuotedArgument(Widen(tool));
  for (const std::string& arg : args) commandLine += L" " + QuotedArgument(Widen(arg));
  const auto inheritable = [](std::FILE* file) {
    const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file)));
    ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    return handle;
  };
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = inheritable(out);
  startup.hStdError = inheritable(err);
  PROCESS_INFORMATION process{};
  const std::wstring directory = Widen(cwd);
  if (!::CreateProcessW(Widen(tool).c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                        directory.empty() ? nullptr : directory.c_str(), &startup, &process)) {
    return -1;
  }
  const HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
  if (job && limits.memoryBytes != 0) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
    info.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY;
    info.ProcessMemoryLimit = static_cast<SIZE_T>(limits.memoryBytes);
    ::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &info, sizeof info);
    ::AssignProcessToJobObject(job, process.hProcess);
  }
  ::ResumeThread(process.hThread);
  int status = -1;
  if (::WaitForSingleObject(process.hProcess, limits.seconds ? limits.seconds * 1000 : INFINITE) == WAIT_OBJECT_0) {
    DWORD code = 0;
    if (::GetExitCodeProcess(process.hProcess, &code)) status = static_cast<int>(code);
  } else {
    ::TerminateProcess(process.hProcess, 1);
    ::WaitForSingleObject(process.hProcess, INFINITE);
  }
  if (job) ::CloseHandle(job);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return status;
}
#else
inline std::FILE* ScratchFile() { return std::tmpfile(); }

inline int RunChild(const std::string& tool, const std::vector<std::string>& args, const std::string& cwd,
                    std::FILE* out, std::FILE* err, const ChildLimits& limits) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(tool.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(::fileno(out), STDOUT_FILENO);
    ::dup2(::fileno(err), STDERR_FILENO);
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(127);
    if (limits.memoryBytes != 0) {
      const rlimit memory{static_cast<rlim_t>(limits.memoryBytes), static_cast<rlim_t>(limits.memoryBytes)};
      if (::setrlimit(RLIMIT_AS, &memory) != 0) ::_exit(127);
    }
    if (limits.seconds != 0) ::alarm(limits.seconds);
    if (limits.fileBytes != 0) {
      // Ignored, the signal stays ignored in the tool, whose write then fails with EFBIG.
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit size{static_cast<rlim_t>(limits.fileBytes), static_cast<rlim_t>(limits.fileBytes)};
      if (::setrlimit(RLIMIT_FSIZE, &size) != 0) ::_exit(127);
    }
    ::execv(tool.c_str(), argv.data());
    ::_exit(127);
  }
  int wstatus = 0;
  if (pid > 0 && ::waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) return WEXITSTATUS(wstatus);
  return -1;
}

// How a tool ended that was sent SIGINT, as Ctrl-C sends it, once its
// standard error showed a cue.
struct InterruptedRun {
  bool interrupted = false;  // the cue came, and the signal went
  int status = -1;           // the exit status; -1 when the tool did not exit
  std::string err;
};

// Runs command[0] with the rest as its arguments, reading its standard error
// as it comes.
inline InterruptedRun RunToolInterruptedAt(const std::vector<std::string>& command, const std::string& cue,
                                           int signal = SIGINT) {
  InterruptedRun run;
  int err[2];
  if (::pipe(err) != 0) return run;
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(err[1], STDERR_FILENO);
    ::close(err[0]);
    std::vector<char*> argv;
    for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(err[1]);
  char c;
  while (::read(err[0], &c, 1) == 1) {
    run.err.push_back(c);
    if (!run.interrupted && run.err.find(cue) != std::string::npos) {
      ::kill(pid, signal);
      run.interrupted = true;
    }
  }
  ::close(err[0]);
  int wstatus = 0;
  if (pid > 0 && ::waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
  return run;
}
#endif

// Runs tool with args (no shell) in the directory cwd, or in the current one.
inline ToolResult RunTool(const std::string& tool, const std::vector<std::string>& args,
                          const std::string& cwd = "", ChildLimits limits = {}) {
  ToolResult result;
  std::FILE* out = ScratchFile();
  std::FILE* err = ScratchFile();
  if (!out || !err) return result;
  std::fflush(nullptr);
  result.status = RunChild(tool, args, cwd, out, err, limits);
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
  TempDir() : path_(MakeTempDir("t16-test-")) {}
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
    const std::filesystem::path file = path_ / PathFromUtf8(name);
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
