/*
 * Implements the clock on the standard library's steady clock, whose readings never go back, and a
 * blocking thread sleep.
 */
#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace t16 {

std::int64_t SteadyClock::NowUs() const {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void SteadyClock::SleepMs(int ms) {
  // Zero or a negative time returns at once.
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace t16
