// A clock whose every wait is a fixed fraction of the one the protocol asks
// for: against a t16-panel started with "--speed-up" the same factor, a whole
// transfer keeps the panel's order of events in a fraction of its time.
#pragma once

#include "platform/clock.h"

namespace t16::testing {

inline constexpr int kSpeedUp = 25;

class ScaledClock : public SteadyClock {
 public:
  explicit ScaledClock(int factor = kSpeedUp) : factor_(factor) {}
  void SleepMs(int ms) override { SteadyClock::SleepMs((ms + factor_ - 1) / factor_); }

 private:
  int factor_;
};

}  // namespace t16::testing
