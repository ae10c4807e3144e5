// The link sped up N times against a t16-panel started with "--speed-up N",
// for the tests only (t16c's --speed-up, the tests of the link and of its
// windows): every wait of the protocol and both read time-outs are cut by the
// same factor, so a transfer keeps the panel's order of events in a fraction
// of its time. Never for a panel on a line: the protocol's pacing is fixed.
#pragma once

#include <chrono>
#include <memory>

#include "platform/clock.h"
#include "link/serial_port.h"

namespace t16 {

// The largest factor t16c and t16-panel take.
inline constexpr int kMaxSpeedUp = 1000;

// A clock whose every wait is the factor's fraction of the one asked for,
// rounded up; its time is the real one.
class ScaledClock : public SteadyClock {
 public:
  explicit ScaledClock(int factor) : factor_(factor) {}
  void SleepMs(int ms) override { SteadyClock::SleepMs(ScaledMs(ms, factor_)); }

  static int ScaledMs(int ms, int factor) { return (ms + factor - 1) / factor; }

 private:
  int factor_;
};

// The line's read time-outs cut by factor, rounded up: never below 1 ms.
ReadTimeouts ScaledReadTimeouts(int factor);

// A port for a sped-up t16-panel on a machine that may be busy: the first
// read after a frame went out, when it finds nothing, waits on, up to a
// patience far beyond the line's time-out, for an answer the emulator was
// late to send; every later read keeps the port's own time-outs, which end an
// answer. The protocol then never depends on the scheduler meeting its
// window; a panel that does not answer at all still comes back as nothing,
// only later.
//
// The discard that follows every write is made before the frame goes out.
// On a line, the frame's own time on the wire keeps the panel's answer
// behind that discard; on the emulator's pseudo-terminal the frame crosses
// at once, and a computer put off the processor between its write and its
// discard would throw away an answer that had already come. Then only the
// patience's end would tell, and a search for the panel shorter than it
// ends there.
class PatientPort : public SerialPort {
 public:
  explicit PatientPort(std::unique_ptr<SerialPort> port,
                       std::chrono::milliseconds patience = std::chrono::seconds(2));

  bool Open(const std::string& name) override { return port_->Open(name); }
  PortOpenError openError() const override { return port_->openError(); }
  void Close() override { port_->Close(); }
  bool IsOpen() const override { return port_->IsOpen(); }
  std::size_t Write(const std::uint8_t* bytes, std::size_t count) override;
  std::size_t Read(std::uint8_t* buffer, std::size_t capacity) override;
  void DiscardInput() override;
  void DrainOutput() override { port_->DrainOutput(); }

 private:
  std::unique_ptr<SerialPort> port_;
  std::chrono::milliseconds patience_;
  bool awaitingAnswer_ = false;
  bool discardedBeforeWrite_ = false;
};

// The system's port with its time-outs cut by factor, read patiently.
std::unique_ptr<SerialPort> MakeSpedUpSerialPort(int factor);

}  // namespace t16
