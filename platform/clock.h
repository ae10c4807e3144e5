// Time for the link: every wait of the protocol goes through a Clock, so the
// tests can run a whole transfer in milliseconds while the real clock keeps
// the panel's pacing.
#pragma once

#include <cstdint>

namespace t16 {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::int64_t NowUs() const = 0;  // monotonic, microseconds
  virtual void SleepMs(int ms) = 0;
};

// The monotonic system clock and a real sleep.
class SteadyClock : public Clock {
 public:
  std::int64_t NowUs() const override;
  void SleepMs(int ms) override;
};

}  // namespace t16
