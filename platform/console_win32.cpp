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

// Runs on a thread of its own that the console starts. Returning FALSE
// hands the event to the next handler, the default one, which ends the
// process: that is what a second Ctrl-C gets.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  std::atomic<bool>* flag = gInterruptFlag.exchange(nullptr);
  if (!flag) return FALSE;
  flag->store(true);
  return TRUE;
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

void PrepareBinaryInput() { ::_setmode(::_fileno(stdin), _O_BINARY); }

InterruptRequest::InterruptRequest(std::atomic<bool>& flag) {
  gInterruptFlag.store(&flag);
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

InterruptRequest::~InterruptRequest() {
  ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  gInterruptFlag.store(nullptr);
}

}  // namespace t16
