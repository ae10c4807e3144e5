// The serial port on Windows: a COM device opened exclusively, its line and
// time-outs set through the device control block, so that the driver itself
// ends a read 5 ms after a burst or 30 ms after the call began.
#include <windows.h>

#include <cstdio>
#include <cwctype>
#include <vector>

#include "link/serial_port.h"

namespace t16 {
namespace {

constexpr int kFirstPort = 1;
constexpr int kLastPort = 255;

// The device path form opens every port, COM10 and above included, which
// the plain name does not.
std::wstring DevicePath(const std::string& name) {
  std::wstring path(name.begin(), name.end());
  return path.rfind(L"\\\\.\\", 0) == 0 ? path : L"\\\\.\\" + path;
}

HANDLE OpenDevice(const std::wstring& path, DWORD flags) {
  return ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, flags, nullptr);
}

bool ApplyPanelLine(HANDLE port, ReadTimeouts readTimeouts) {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!::GetCommState(port, &dcb)) return false;
  dcb.BaudRate = CBR_9600;
  dcb.ByteSize = 8;
  dcb.Parity = EVENPARITY;
  dcb.fParity = TRUE;
  dcb.StopBits = ONESTOPBIT;
  dcb.fBinary = TRUE;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDtrControl = DTR_CONTROL_DISABLE;
  dcb.fRtsControl = RTS_CONTROL_DISABLE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fTXContinueOnXoff = TRUE;
  dcb.fErrorChar = FALSE;
  dcb.fNull = FALSE;
  dcb.fAbortOnError = FALSE;
  if (!::SetCommState(port, &dcb)) return false;

  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = static_cast<DWORD>(readTimeouts.intervalMs);
  timeouts.ReadTotalTimeoutMultiplier = 0;
  timeouts.ReadTotalTimeoutConstant = static_cast<DWORD>(readTimeouts.totalMs);
  timeouts.WriteTotalTimeoutMultiplier = 0;
  timeouts.WriteTotalTimeoutConstant = 0;
  return ::SetCommTimeouts(port, &timeouts) != 0;
}

// A COM port that another program holds is refused with "access denied".
PortOpenError OpenFailure(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return PortOpenError::kNoSuchPort;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return PortOpenError::kBusy;
    default:
      return PortOpenError::kOther;
  }
}

class Win32SerialPort : public SerialPort {
 public:
  explicit Win32SerialPort(ReadTimeouts timeouts) : timeouts_(timeouts) {}
  ~Win32SerialPort() override { Close(); }

  bool Open(const std::string& name) override {
    Close();
    HANDLE port = OpenDevice(DevicePath(name), FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN);
    if (port == INVALID_HANDLE_VALUE) {
      error_ = OpenFailure(::GetLastError());
      return false;
    }
    before_ = LineSettings{};
    before_.dcb.DCBlength = sizeof before_.dcb;
    before_.saved = ::GetCommState(port, &before_.dcb) && ::GetCommTimeouts(port, &before_.timeouts);
    if (!before_.saved || !ApplyPanelLine(port, timeouts_)) {
      RestoreLine(port);
      ::CloseHandle(port);
      error_ = PortOpenError::kSettingsRefused;
      return false;
    }
    port_ = port;
    error_ = PortOpenError::kNone;
    return true;
  }

  PortOpenError openError() const override { return error_; }

  void Close() override {
    if (port_ == INVALID_HANDLE_VALUE) return;
    RestoreLine(port_);
    ::CloseHandle(port_);
    port_ = INVALID_HANDLE_VALUE;
  }

  bool IsOpen() const override { return port_ != INVALID_HANDLE_VALUE; }

  std::size_t Write(const std::uint8_t* bytes, std::size_t count) override {
    DWORD written = 0;
    if (port_ == INVALID_HANDLE_VALUE || count == 0) return 0;
    if (!::WriteFile(port_, bytes, static_cast<DWORD>(count), &written, nullptr)) return written;
    return written;
  }

  std::size_t Read(std::uint8_t* buffer, std::size_t capacity) override {
    DWORD got = 0;
    if (port_ == INVALID_HANDLE_VALUE || capacity == 0) return 0;
    if (!::ReadFile(port_, buffer, static_cast<DWORD>(capacity), &got, nullptr)) return got;
    return got;
  }

  void DiscardInput() override {
    if (port_ != INVALID_HANDLE_VALUE) ::PurgeComm(port_, PURGE_RXCLEAR);
  }

  void DrainOutput() override {
    if (port_ != INVALID_HANDLE_VALUE) ::FlushFileBuffers(port_);
  }

 private:
  // The port's settings before we opened it, given back at closing: the
  // driver keeps them for the next program.
  struct LineSettings {
    DCB dcb{};
    COMMTIMEOUTS timeouts{};
    bool saved = false;
  };

  void RestoreLine(HANDLE port) const {
    if (!before_.saved) return;
    ::SetCommState(port, const_cast<DCB*>(&before_.dcb));
    ::SetCommTimeouts(port, const_cast<COMMTIMEOUTS*>(&before_.timeouts));
  }

  ReadTimeouts timeouts_;
  HANDLE port_ = INVALID_HANDLE_VALUE;
  LineSettings before_;
  PortOpenError error_ = PortOpenError::kNone;
};

// The number after "COM" in a device name, or 0 when none follows.
int ComNumberOf(const wchar_t* name) {
  int number = 0;
  for (const wchar_t* c = name + 3; *c >= L'0' && *c <= L'9' && number <= kLastPort; ++c) number = number * 10 + (*c - L'0');
  return number;
}

bool IsComDeviceName(const wchar_t* name) {
  return std::wcslen(name) > 3 && std::towupper(name[0]) == L'C' && std::towupper(name[1]) == L'O' &&
         std::towupper(name[2]) == L'M';
}

// Every MS-DOS device name, in the system's order; false when the list
// cannot be read.
bool ComPortsFromDeviceList(std::vector<int>& numbers) {
  std::vector<wchar_t> names(65535);
  const DWORD length = ::QueryDosDeviceW(nullptr, names.data(), static_cast<DWORD>(names.size()));
  if (length == 0) return false;
  for (const wchar_t* name = names.data(); *name && name < names.data() + length; name += std::wcslen(name) + 1) {
    if (!IsComDeviceName(name)) continue;
    // A COM name with no number after it names no port we could open.
    if (const int number = ComNumberOf(name); number >= kFirstPort && number <= kLastPort) numbers.push_back(number);
  }
  return true;
}

// Without the device list every port is tried; one that is busy or answers
// with a device failure exists all the same.
std::vector<int> ComPortsByProbing() {
  std::vector<int> numbers;
  for (int number = kFirstPort; number <= kLastPort; ++number) {
    const HANDLE port = OpenDevice(DevicePath(ComPortName(number)), 0);
    if (port != INVALID_HANDLE_VALUE) {
      ::CloseHandle(port);
      numbers.push_back(number);
    } else if (const DWORD error = ::GetLastError(); error == ERROR_ACCESS_DENIED || error == ERROR_GEN_FAILURE) {
      numbers.push_back(number);
    }
  }
  return numbers;
}

}  // namespace

std::string ComPortName(int number) { return "COM" + std::to_string(number); }

std::vector<std::string> EnumerateComPorts() {
  std::vector<int> numbers;
  if (!ComPortsFromDeviceList(numbers)) numbers = ComPortsByProbing();
  std::vector<std::string> names;
  for (const int number : numbers) names.push_back(ComPortName(number));
  return names;
}

// The MS-DOS device list names the ports and nothing more; panel emulators
// run only on Linux.
std::vector<PortInfo> ListPorts() {
  std::vector<PortInfo> ports;
  for (auto& name : EnumerateComPorts()) ports.push_back({std::move(name), {}, false});
  return ports;
}

std::unique_ptr<SerialPort> MakeSystemSerialPort(ReadTimeouts timeouts) {
  return std::make_unique<Win32SerialPort>(timeouts);
}

}  // namespace t16
