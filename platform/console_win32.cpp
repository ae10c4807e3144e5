#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include <cstdio>

#include "platform/console.h"
#include "platform/win32_text.h"

namespace t16 {
namespace {

std::atomic<std::atomic<bool>*> gInterruptFlag{nullptr};
std::atomic<bool> gInterrupted{false};

// Runs on a thread of its own that the console starts. Returning FALSE
// hands the event to the next handler, the default one, which ends the
// process: that is what a second Ctrl-C gets. After a close, logoff or
// shutdown the process ends as soon as the handler returns, so it does not:
// the program stops its work and exits on its own, unless the system's time
// limit (5 s for a closed console) comes first.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  std::atomic<bool>* flag = gInterruptFlag.load();
  if (!flag) return FALSE;
  const bool first = !gInterrupted.exchange(true);
  flag->store(true);
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      return first ? TRUE : FALSE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      ::Sleep(INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (!wide) return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>{};
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(WideToUtf8(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

// The bytes go out as on Linux, newlines unchanged: scripts and tests that
// compare the output get the same text on both systems, and the console
// starts a new line at LF alone all the same.
void PrepareConsoleOutput() {
  ::SetConsoleOutputCP(CP_UTF8);
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
}

bool WriteConsoleText(void* handle, std::string_view utf8) {
  // Not GetConsoleMode: it wants read access, and a console opened for
  // writing only (freopen("CONOUT$", "w", ...)) is a console all the same.
  // A console is a character device that takes WriteConsoleW; NUL, the
  // other one a program meets, refuses it before writing anything.
  if (::GetFileType(handle) != FILE_TYPE_CHAR) return false;
  const std::wstring wide = Utf8ToWide(std::string(utf8));
  const wchar_t* rest = wide.data();
  DWORD left = static_cast<DWORD>(wide.size());
  bool first = true;
  while (left > 0) {
    DWORD written = 0;
    if (!::WriteConsoleW(handle, rest, left, &written, nullptr) || written == 0) return !first;
    first = false;
    rest += written;
    left -= written;
  }
  return true;
}

void WriteText(std::FILE* stream, std::string_view utf8) {
  if (utf8.empty()) return;
  // What stdio holds goes first, so that the lines keep their order.
  std::fflush(stream);
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
  if (handle != INVALID_HANDLE_VALUE && WriteConsoleText(handle, utf8)) return;
  std::fwrite(utf8.data(), 1, utf8.size(), stream);
}

void PrepareBinaryInput() { ::_setmode(::_fileno(stdin), _O_BINARY); }

InterruptRequest::InterruptRequest(std::atomic<bool>& flag) {
  gInterrupted.store(false);
  gInterruptFlag.store(&flag);
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

InterruptRequest::~InterruptRequest() {
  ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  gInterruptFlag.store(nullptr);
}

}  // namespace t16
