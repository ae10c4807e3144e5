// A port for tests against a sped-up t16-panel on a machine that may be busy:
// the first read after a frame went out, when it finds nothing, waits on, up
// to a patience far beyond the line's time-out, for an answer the emulator
// was late to send; every later read keeps the port's own time-outs, which
// end an answer. The protocol then
// never depends on the scheduler meeting its 30 ms window; a panel that does
// not answer at all still comes back as nothing, only later.
#pragma once

#include <chrono>
#include <memory>

#include "link/serial_port.h"

namespace t16::testing {

class PatientPort : public SerialPort {
 public:
  explicit PatientPort(std::unique_ptr<SerialPort> port, std::chrono::milliseconds patience = std::chrono::seconds(2))
      : port_(std::move(port)), patience_(patience) {}

  bool Open(const std::string& name) override { return port_->Open(name); }
  PortOpenError openError() const override { return port_->openError(); }
  void Close() override { port_->Close(); }
  bool IsOpen() const override { return port_->IsOpen(); }
  std::size_t Write(const std::uint8_t* bytes, std::size_t count) override {
    awaitingAnswer_ = true;
    return port_->Write(bytes, count);
  }
  std::size_t Read(std::uint8_t* buffer, std::size_t capacity) override {
    const auto giveUp = std::chrono::steady_clock::now() + patience_;
    std::size_t got = port_->Read(buffer, capacity);
    while (awaitingAnswer_ && got == 0 && std::chrono::steady_clock::now() < giveUp) got = port_->Read(buffer, capacity);
    awaitingAnswer_ = false;
    return got;
  }
  void DiscardInput() override { port_->DiscardInput(); }
  void DrainOutput() override { port_->DrainOutput(); }

 private:
  std::unique_ptr<SerialPort> port_;
  std::chrono::milliseconds patience_;
  bool awaitingAnswer_ = false;
};

}  // namespace t16::testing
