/*
 * Each write arms two one-shot flags: one swallows the caller's next discard, the other lets the
 * next read retry while it gets nothing.
 */
#include "link/sped_up_link.h"

namespace t16 {

// The factor must not be 0, since ScaledMs divides by it; 30 ms at factor 7 gives (30 + 6) / 7 =
// 5.
ReadTimeouts ScaledReadTimeouts(int factor) {
  return {ScaledClock::ScaledMs(kReadIntervalTimeoutMs, factor), ScaledClock::ScaledMs(kReadTotalTimeoutMs, factor)};
}

PatientPort::PatientPort(std::unique_ptr<SerialPort> port, std::chrono::milliseconds patience)
    : port_(std::move(port)), patience_(patience) {}

std::size_t PatientPort::Write(const std::uint8_t* bytes, std::size_t count) {
  port_->DiscardInput();
  discardedBeforeWrite_ = true;
  awaitingAnswer_ = true;
  return port_->Write(bytes, count);
}

void PatientPort::DiscardInput() {
  if (discardedBeforeWrite_) {
    discardedBeforeWrite_ = false;
    return;
  }
  port_->DiscardInput();
}

std::size_t PatientPort::Read(std::uint8_t* buffer, std::size_t capacity) {
  // Once a read has begun, a later discard must reach the port again.
  discardedBeforeWrite_ = false;
  const auto giveUp = std::chrono::steady_clock::now() + patience_;
  std::size_t got = port_->Read(buffer, capacity);
  while (awaitingAnswer_ && got == 0 && std::chrono::steady_clock::now() < giveUp) got = port_->Read(buffer, capacity);
  // Cleared even when patience ran out, so the next read tries the port just once.
  awaitingAnswer_ = false;
  return got;
}

std::unique_ptr<SerialPort> MakeSpedUpSerialPort(int factor) {
  return std::make_unique<PatientPort>(MakeSystemSerialPort(ScaledReadTimeouts(factor)));
}

}  // namespace t16
