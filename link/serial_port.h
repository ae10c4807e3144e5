// The serial-port seam of the link. The protocol sees only this interface;
// the platform's port, and the tests' fake, implement it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace t16 {

// Why a port did not open, as the system told it.
enum class PortOpenError {
  kNone,
  kNoSuchPort,
  kBusy,             // held by another program
  kNoPermission,
  kNotSerial,        // a file or device that is no serial port
  kSettingsRefused,  // opened, but it would not take the panel's line settings
  kTerminal,         // a terminal someone works in (ours, or another session's): frames there would
                     // land on the screen and leave it raw
  kOther,
};

class SerialPort {
 public:
  virtual ~SerialPort() = default;

  // Opens the named port exclusively and applies the panel's line settings
  // (9600 baud, 8 data bits, even parity with checking, 1 stop bit, raw, no
  // flow control, DTR and RTS off) and the read time-outs. False when any of
  // that fails; the port is then closed. Close gives the port back with the
  // settings it had before.
  virtual bool Open(const std::string& name) = 0;
  // Why the last Open failed (kNone after one that succeeded).
  virtual PortOpenError openError() const = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;

  // One synchronous write; the number of bytes written.
  virtual std::size_t Write(const std::uint8_t* bytes, std::size_t count) = 0;
  // Returns when the buffer is full, 5 ms after the last byte of a burst, or
  // 30 ms after the call began when nothing arrives (the port's
  // ReadTimeouts); the number of bytes read.
  virtual std::size_t Read(std::uint8_t* buffer, std::size_t capacity) = 0;
  // Throws away everything received and not yet read.
  virtual void DiscardInput() = 0;
  // Returns once everything written has left the port.
  virtual void DrainOutput() = 0;
};

// Read time-outs of the link, in milliseconds.
inline constexpr int kReadIntervalTimeoutMs = 5;
inline constexpr int kReadTotalTimeoutMs = 30;

// A port's read time-outs: the line's own, or shorter for an emulator sped
// up (link/sped_up_link.h).
struct ReadTimeouts {
  int intervalMs = kReadIntervalTimeoutMs;
  int totalMs = kReadTotalTimeoutMs;
};

// The port's own name for COM port N ("COM%d"). The platform port accepts it
// besides its device paths, so a port number chosen the Windows way still
// opens the corresponding device.
std::string ComPortName(int number);

// A port the user may choose: its name as Open takes it, and what the system
// says of the adapter behind it (empty when it says nothing).
struct PortInfo {
  std::string name;
  std::string description;
  bool emulator = false;  // a t16-panel running on this computer
};

// The serial devices present on this computer, then the panel emulators
// running now.
std::vector<PortInfo> ListPorts();

// What the port dialog and `t16c ports` say when ListPorts finds none.
inline constexpr const char* kNoPortsMessage = "На компьютере не обнаружено ни одного COM-порта...";

// The names of ListPorts, in its order.
std::vector<std::string> EnumerateComPorts();

// The platform's serial port.
std::unique_ptr<SerialPort> MakeSystemSerialPort(ReadTimeouts timeouts = {});

}  // namespace t16
