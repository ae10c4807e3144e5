/*
 * Passes arguments and output through as plain bytes, and lets InterruptRequest put one handler on
 * the stop signals. The handler reaches the flag and the earlier signal actions through globals,
 * so one InterruptRequest can be in force at a time.
 */
#include <signal.h>

#include <iterator>

#include "platform/console.h"

namespace t16 {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr std::size_t kSignalCount = std::size(kStopSignals);

std::atomic<std::atomic<bool>*> gInterruptFlag{nullptr};
struct sigaction gPrevious[kSignalCount] {};

// The first request of any kind sets the flag and gives every signal back
// to what it did before: the second one ends the program.
void OnInterrupt(int) {
  if (std::atomic<bool>* flag = gInterruptFlag.load()) flag->store(true);
  for (std::size_t i = 0; i < kSignalCount; ++i) sigaction(kStopSignals[i], &gPrevious[i], nullptr);
}

}  // namespace

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>{};
}

void PrepareConsoleOutput() { ::signal(SIGPIPE, SIG_IGN); }

void WriteText(std::FILE* stream, std::string_view utf8) { std::fwrite(utf8.data(), 1, utf8.size(), stream); }

void PrepareBinaryInput() {}

InterruptRequest::InterruptRequest(std::atomic<bool>& flag) {
  // Set before the handler is installed, so that an early signal already finds the flag.
  gInterruptFlag.store(&flag);
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // Holds back the other stop signals while the handler runs, so they cannot interrupt its
  // restoring loop.
  for (int signal : kStopSignals) sigaddset(&action.sa_mask, signal);
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    sigaction(kStopSignals[i], nullptr, &gPrevious[i]);
    if (gPrevious[i].sa_handler != SIG_IGN) sigaction(kStopSignals[i], &action, nullptr);
  }
}

InterruptRequest::~InterruptRequest() {
  // The earlier actions return first, so the flag is cleared only once OnInterrupt is uninstalled.
  for (std::size_t i = 0; i < kSignalCount; ++i) sigaction(kStopSignals[i], &gPrevious[i], nullptr);
  gInterruptFlag.store(nullptr);
}

}  // namespace t16
