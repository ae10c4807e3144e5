// The serial port on Linux: a termios device opened raw, its read time-outs
// kept with ppoll so that a read behaves as the panel's protocol expects.
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include "link/panel_announcement.h"
#include "link/posix_tty.h"
#include "link/serial_port.h"

namespace t16 {
namespace {

using MonoClock = std::chrono::steady_clock;

// COM1 is the first UART, as on every Linux system.
std::string DevicePath(const std::string& name) {
  int number = 0;
  char rest = 0;
  if (std::sscanf(name.c_str(), "COM%d%c", &number, &rest) == 1 && number >= 1) {
    return "/dev/ttyS" + std::to_string(number - 1);
  }
  return name;
}

PortOpenError OpenFailure(int error) {
  switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
      return PortOpenError::kNoSuchPort;
    case EACCES:
    case EPERM:
      return PortOpenError::kNoPermission;
    case EBUSY:
      return PortOpenError::kBusy;
    default:
      return PortOpenError::kOther;
  }
}

bool IsPseudoTerminal(int fd) {
  struct stat st {};
  constexpr unsigned kFirstPtySlaveMajor = 136, kLastPtySlaveMajor = 143;
  return fstat(fd, &st) == 0 && major(st.st_rdev) >= kFirstPtySlaveMajor && major(st.st_rdev) <= kLastPtySlaveMajor;
}

// The kernel's encoding of a device number in /proc/PID/stat.
unsigned long long StatDeviceNumber(dev_t device) {
  const unsigned long long maj = major(device), min = minor(device);
  return (min & 0xFF) | (maj << 8) | ((min & ~0xFFULL) << 12);
}

// Whether some process has the terminal as its controlling terminal: a
// shell of another session, a getty. Processes hidden from us are not seen.
bool IsControllingTerminalOfAnyone(dev_t device) {
  const std::string wanted = std::to_string(StatDeviceNumber(device));
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid pgrp session tty_nr ...; comm may hold anything.
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(line.substr(close + 1));
    std::string state, ppid, pgrp, session, ttyNr;
    if (fields >> state >> ppid >> pgrp >> session >> ttyNr && ttyNr == wanted) return true;
  }
  return false;
}

// A terminal someone works in: the one we run in (opened by any name,
// /dev/tty included), or another session's.
bool IsSomeonesTerminal(int fd) {
  if (tcgetsid(fd) != -1) return true;
  struct stat st {};
  return fstat(fd, &st) == 0 && IsControllingTerminalOfAnyone(st.st_rdev);
}

}  // namespace

bool ApplyPanelLineSettings(int fd) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return false;
  tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                                        IXANY | IGNPAR);
  tio.c_iflag |= INPCK;
  tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARODD | CSTOPB | CRTSCTS);
  tio.c_cflag |= CS8 | PARENB | CREAD | CLOCAL;
  // A pseudo-terminal has no parity: the kernel drops the flag and the C
  // library then calls the whole setting a failure, from the second opening on.
  if (IsPseudoTerminal(fd)) {
    tio.c_cflag &= ~static_cast<tcflag_t>(PARENB);
    tio.c_iflag &= ~static_cast<tcflag_t>(INPCK);
  }
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  if (cfsetispeed(&tio, B9600) != 0 || cfsetospeed(&tio, B9600) != 0) return false;
  return tcsetattr(fd, TCSANOW, &tio) == 0;
}

namespace {

// A pseudo-terminal has no modem lines; a real port gets DTR and RTS off.
void HoldModemLinesOff(int fd) {
  int lines = TIOCM_DTR | TIOCM_RTS;
  (void)ioctl(fd, TIOCMBIC, &lines);
}

class TermiosSerialPort : public SerialPort {
 public:
  explicit TermiosSerialPort(ReadTimeouts timeouts) : timeouts_(timeouts) {}
  ~TermiosSerialPort() override { Close(); }

  bool Open(const std::string& name) override {
    Close();
    error_ = OpenDevice(DevicePath(name));
    return error_ == PortOpenError::kNone;
  }

  PortOpenError openError() const override { return error_; }

  void Close() override {
    if (fd_ < 0) return;
    tcsetattr(fd_, TCSANOW, &before_);
    ::close(fd_);
    fd_ = -1;
  }

  bool IsOpen() const override { return fd_ >= 0; }

  std::size_t Write(const std::uint8_t* bytes, std::size_t count) override {
    std::size_t done = 0;
    while (fd_ >= 0 && done < count) {
      const ssize_t n = ::write(fd_, bytes + done, count - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EINTR) break;
      pollfd pfd{fd_, POLLOUT, 0};
      if (::poll(&pfd, 1, 1000) <= 0 && errno != EINTR) break;
    }
    return done;
  }

  std::size_t Read(std::uint8_t* buffer, std::size_t capacity) override {
    if (fd_ < 0 || capacity == 0) return 0;
    const auto deadline = MonoClock::now() + std::chrono::milliseconds(timeouts_.totalMs);
    auto until = deadline;
    std::size_t got = 0;
    while (got < capacity) {
      const auto left = until - MonoClock::now();
      if (left <= MonoClock::duration::zero()) break;
      const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
      const timespec timeout{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
      pollfd pfd{fd_, POLLIN, 0};
      const int ready = ::ppoll(&pfd, 1, &timeout, nullptr);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) break;
      if (!(pfd.revents & POLLIN)) break;  // hang-up or error: nothing more will come
      const ssize_t n = ::read(fd_, buffer + got, capacity - got);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
      until = std::min(deadline, MonoClock::now() + std::chrono::milliseconds(timeouts_.intervalMs));
    }
    return got;
  }

  void DiscardInput() override {
    if (fd_ >= 0) tcflush(fd_, TCIFLUSH);
  }

  void DrainOutput() override {
    if (fd_ >= 0) tcdrain(fd_);
  }

 private:
  // Exclusive, as the port is on Windows: another program of ours holding it
  // shows as a failure to open, not as a garbled transfer.
  PortOpenError OpenDevice(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return OpenFailure(errno);
    PortOpenError error = PortOpenError::kNone;
    if (!isatty(fd)) error = PortOpenError::kNotSerial;
    else if (IsSomeonesTerminal(fd)) error = PortOpenError::kTerminal;
    else if (flock(fd, LOCK_EX | LOCK_NB) != 0) error = PortOpenError::kBusy;
    else if (tcgetattr(fd, &before_) != 0) error = PortOpenError::kSettingsRefused;
    else if (!ApplyPanelLineSettings(fd)) {
      tcsetattr(fd, TCSANOW, &before_);  // a part of them may have been taken
      error = PortOpenError::kSettingsRefused;
    }
    if (error != PortOpenError::kNone) {
      ::close(fd);
      return error;
    }
    // The exclusive flag of a pseudo-terminal outlives our descriptor while its
    // master (t16-panel) runs: a t16c killed before closing would lock every
    // later run out. There the advisory lock is the only guard.
    if (!IsPseudoTerminal(fd)) (void)ioctl(fd, TIOCEXCL);
    HoldModemLinesOff(fd);
    tcflush(fd, TCIOFLUSH);
    fd_ = fd;
    return PortOpenError::kNone;
  }

  ReadTimeouts timeouts_;
  int fd_ = -1;
  termios before_{};  // the port's settings before we opened it, given back at closing
  PortOpenError error_ = PortOpenError::kNone;
};

// A ttyS device is listed only when a UART answers behind it: the kernel
// creates ttyS0..ttyS31 whether or not the hardware exists. The serial core
// tells the UART's type in sysfs, which spares opening the port (and pulsing
// DTR on whatever hangs on it); without that attribute the port is asked.
// A port we may not open is listed, as it may well be in use by another program.
bool HasUart(const std::string& name) {
  std::ifstream typeFile("/sys/class/tty/" + name + "/type");
  if (int type = 0; typeFile >> type) return type != PORT_UNKNOWN;
  const std::string path = "/dev/" + name;
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == EACCES || errno == EBUSY;
  serial_struct info{};
  const bool present = ioctl(fd, TIOCGSERIAL, &info) != 0 || info.type != PORT_UNKNOWN;
  ::close(fd);
  return present;
}

struct PortName {
  std::string prefix;
  int number;
};

bool ParsePortName(const std::string& name, PortName& out) {
  for (const char* prefix : {"ttyS", "ttyUSB", "ttyACM"}) {
    const std::string p = prefix;
    if (name.size() > p.size() && name.compare(0, p.size(), p) == 0 &&
        std::all_of(name.begin() + static_cast<std::ptrdiff_t>(p.size()), name.end(),
                    [](char c) { return c >= '0' && c <= '9'; })) {
      out = {p, std::stoi(name.substr(p.size()))};
      return true;
    }
  }
  return false;
}

}  // namespace

std::string ComPortName(int number) { return "COM" + std::to_string(number); }

namespace {

std::string FirstLine(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
  return line;
}

// A USB adapter names itself in the product string of its device, one or two
// levels above the tty's own device; udev's hardware database may know it
// better for those that do not.
std::string AdapterDescription(const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path device = fs::canonical("/sys/class/tty/" + name + "/device", ec);
  if (!ec) {
    fs::path dir = device;
    for (int level = 0; level < 3 && !dir.empty() && dir != dir.root_path(); ++level, dir = dir.parent_path()) {
      if (std::string product = FirstLine(dir / "product"); !product.empty()) return product;
    }
  }
  const std::string numbers = FirstLine("/sys/class/tty/" + name + "/dev");  // "188:0"
  if (numbers.empty()) return {};
  std::ifstream udev("/run/udev/data/c" + numbers);
  const std::string key = "E:ID_MODEL_FROM_DATABASE=";
  for (std::string line; std::getline(udev, line);) {
    if (line.compare(0, key.size(), key) == 0) return line.substr(key.size());
  }
  return {};
}

}  // namespace

std::vector<PortInfo> ListPorts() {
  std::vector<PortName> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/sys/class/tty", ec)) {
    PortName port;
    const std::string name = entry.path().filename().string();
    if (!ParsePortName(name, port)) continue;
    if (!std::filesystem::exists(entry.path() / "device", ec)) continue;
    if (port.prefix == "ttyS" && !HasUart(name)) continue;
    found.push_back(port);
  }
  std::sort(found.begin(), found.end(), [](const PortName& a, const PortName& b) {
    return std::tie(a.prefix, a.number) < std::tie(b.prefix, b.number);
  });
  std::vector<PortInfo> ports;
  for (const auto& port : found) {
    const std::string name = port.prefix + std::to_string(port.number);
    ports.push_back({"/dev/" + name, AdapterDescription(name)});
  }
  for (auto& device : AnnouncedPanels()) ports.push_back({std::move(device), {}, true});
  return ports;
}

std::vector<std::string> EnumerateComPorts() {
  std::vector<std::string> names;
  for (auto& port : ListPorts()) names.push_back(std::move(port.name));
  return names;
}

std::unique_ptr<SerialPort> MakeSystemSerialPort(ReadTimeouts timeouts) {
  return std::make_unique<TermiosSerialPort>(timeouts);
}

}  // namespace t16
