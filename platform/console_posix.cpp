#include <signal.h>

#include "platform/console.h"

namespace t16 {
namespace {

std::atomic<std::atomic<bool>*> gInterruptFlag{nullptr};
struct sigaction gPrevious {};

void OnInterrupt(int) {
  if (std::atomic<bool>* flag = gInterruptFlag.load()) flag->store(true);
}

}  // namespace

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>{};
}

void PrepareConsoleOutput() { ::signal(SIGPIPE, SIG_IGN); }

void PrepareBinaryInput() {}

InterruptRequest::InterruptRequest(std::atomic<bool>& flag) {
  gInterruptFlag.store(&flag);
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  // The handler is reset after the first Ctrl-C: the second one ends the program.
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &action, &gPrevious);
}

InterruptRequest::~InterruptRequest() {
  sigaction(SIGINT, &gPrevious, nullptr);
  gInterruptFlag.store(nullptr);
}

}  // namespace t16
