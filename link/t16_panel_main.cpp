// t16-panel: a Торнал-16 panel on a pseudo-terminal (or on a serial device),
// for trying a transfer without the panel itself and for the link's tests.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <atomic>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/log_output.h"
#include "platform/file_read.h"
#include "link/panel_announcement.h"
#include "link/panel_emulator.h"
#include "link/posix_tty.h"
#include "link/sped_up_link.h"
#include "platform/safe_write.h"

namespace t16 {
namespace {

constexpr const char* kUsage =
    "usage: t16-panel [OPTIONS]\n"
    "\n"
    "  --device PATH       answer on this serial device instead of a new pseudo-terminal\n"
    "  --address A         the panel's address (decimal or 0x hex, 24 bits; default 0x012345)\n"
    "  --image FILE        keep the configuration memory in FILE (created when missing)\n"
    "  --overwrite         let the panel change an existing FILE\n"
    "  --busy-ms MS        each erase, block write and read keeps the panel busy MS ms\n"
    "  --line-speed        send answers at the line's speed (1.15 ms a byte), as a panel does\n"
    "  --speed-up N        answer N times sooner than the line allows (for a computer whose\n"
    "                      waits are shortened as much, as in the tests)\n"
    "faults:\n"
    "  --echo              the line gives every byte back ahead of the answer (a two-wire\n"
    "                      adapter without echo suppression)\n"
    "  --silent            never answer\n"
    "  --refuse-config     refuse configuration mode\n"
    "  --wrong-address     answer with another address\n"
    "  --corrupt-crc N     the next N fetched data frames carry a wrong CRC\n"
    "  --busy-forever      every data operation stays busy\n"
    "  --refuse-data       refuse every data frame\n"
    "  --not-accept N      do not accept the next N data frames (status 1)\n"
    "  --stay-in-config    never return to working mode\n"
    "  --flip-byte-after-write BLOCK:OFFSET\n"
    "                      once BLOCK (0-111) is written, its byte OFFSET (0-511) changes\n";

// 11 bits a byte at 9600 baud: the panel cannot answer a frame before it has
// come in over the line.
constexpr std::int64_t kLineByteUs = 11 * 1000000 / 9600;

struct Options {
  PanelSettings settings;
  std::string device;
  std::string imagePath;
  bool overwrite = false;
  bool lineSpeed = false;
  bool echo = false;
  int speedUp = 1;
};

int Fail(const std::string& problem) {
  std::fprintf(stderr, "t16-panel: %s\n", problem.c_str());
  return 2;
}

std::optional<long> ParseNumber(const std::string& text, long limit) {
  if (text.empty()) return std::nullopt;
  // Decimal, or hexadecimal after 0x: a leading zero is not octal.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, hex ? 16 : 10);
  if (errno != 0 || *end != '\0' || value < 0 || value > limit) return std::nullopt;
  return value;
}

// Returns an error text, or empty when the command line is good.
std::string ParseOptions(int argc, char** argv, Options& options) {
  PanelFaults& faults = options.settings.faults;
  const std::pair<std::string_view, bool*> flags[] = {
      {"--overwrite", &options.overwrite},      {"--line-speed", &options.lineSpeed},
      {"--echo", &options.echo},
      {"--silent", &faults.silent},
      {"--refuse-config", &faults.refuseConfig}, {"--wrong-address", &faults.wrongAddress},
      {"--busy-forever", &faults.busyForever},   {"--refuse-data", &faults.refuseData},
      {"--stay-in-config", &faults.stayInConfig},
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    bool matched = false;
    for (const auto& [name, flag] : flags) {
      if (arg == name) *flag = matched = true;
    }
    if (matched) continue;
    if (i + 1 >= argc) return "unknown option or missing value: " + std::string(arg);
    const std::string value = argv[++i];
    if (arg == "--device") {
      options.device = value;
    } else if (arg == "--image") {
      options.imagePath = value;
    } else if (arg == "--address") {
      const auto n = ParseNumber(value, 0xFFFFFF);
      if (!n || *n == 0 || *n == kUnsetPanelAddress) return "the address must be a 24-bit number other than 0 and 0x30C";
      options.settings.address = static_cast<std::uint32_t>(*n);
    } else if (arg == "--speed-up") {
      const auto n = ParseNumber(value, kMaxSpeedUp);
      if (!n || *n == 0) return "bad number for --speed-up: " + value;
      options.speedUp = static_cast<int>(*n);
    } else if (arg == "--flip-byte-after-write") {
      const auto colon = value.find(':');
      const auto block = ParseNumber(value.substr(0, colon), static_cast<long>(kBlockCount) - 1);
      const auto offset = colon == std::string::npos ? std::nullopt
                                                     : ParseNumber(value.substr(colon + 1), static_cast<long>(kBlockSize) - 1);
      if (!block || !offset) return "--flip-byte-after-write needs BLOCK:OFFSET (0-111:0-511): " + value;
      faults.flipBlock = static_cast<int>(*block);
      faults.flipOffset = static_cast<int>(*offset);
    } else if (arg == "--busy-ms" || arg == "--corrupt-crc" || arg == "--not-accept") {
      const auto n = ParseNumber(value, 1000000);
      if (!n) return "bad number for " + std::string(arg) + ": " + value;
      int& target = arg == "--busy-ms" ? options.settings.busyMs
                    : arg == "--corrupt-crc" ? faults.corruptCrc
                                             : faults.notAccept;
      target = static_cast<int>(*n);
    } else {
      return "unknown option: " + std::string(arg);
    }
  }
  return {};
}

// The memory is written as a whole to a temporary file beside the image,
// which then replaces it: a crash never leaves half an image.
bool SaveImage(const std::string& path, const PanelEmulator::Memory& memory) {
  return t16::WriteFileReplacing(path, memory.data(), memory.size()).ok;
}

enum class ImageLoad { kMissing, kLoaded, kBad };

// Read as any input of the tools: a FIFO or a device named by mistake is
// refused at once, and no more than an image and one byte is read.
ImageLoad LoadImage(const std::string& path, PanelEmulator::Memory& memory) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec) && !ec) return ImageLoad::kMissing;
  const t16::ReadResult read = t16::ReadFileWhole(path, memory.size());
  if (read.status != t16::ReadStatus::kOk || read.bytes.size() != memory.size()) return ImageLoad::kBad;
  std::copy(read.bytes.begin(), read.bytes.end(), memory.begin());
  return ImageLoad::kLoaded;
}

struct Line {
  int fd = -1;
  int slaveFd = -1;  // held open so that the line survives between the computer's runs
  std::string path;
};

bool MakeRaw(int fd) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return false;
  cfmakeraw(&tio);
  return tcsetattr(fd, TCSANOW, &tio) == 0;
}

std::optional<Line> OpenLine(const std::string& device) {
  Line line;
  if (!device.empty()) {
    line.fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (line.fd < 0 || !ApplyPanelLineSettings(line.fd)) return std::nullopt;
    line.path = device;
    return line;
  }
  line.fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (line.fd < 0 || grantpt(line.fd) != 0 || unlockpt(line.fd) != 0) return std::nullopt;
  const char* name = ptsname(line.fd);
  if (!name) return std::nullopt;
  line.path = name;
  line.slaveFd = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  // The computer sets its end raw as it opens it; until then nothing may be echoed.
  if (line.slaveFd < 0 || !MakeRaw(line.slaveFd)) return std::nullopt;
  fcntl(line.fd, F_SETFL, fcntl(line.fd, F_GETFL) | O_NONBLOCK);
  return line;
}

// However much sooner it is asked to answer, a short frame is answered at the
// line's own pace, and no frame sooner than this: the computer throws away
// what it received right after it wrote, and a busy computer may take a few
// milliseconds to get there.
constexpr std::int64_t kSoonestAnswerUs = 6000;

// A panel acts on a frame before it answers. On a pseudo-terminal the frame
// crosses at once, so the frame's time on the line plus this is all the
// computer has between its write and the discard after it (Wine's port
// makes a round trip to its server in between, and a loaded machine delays
// both); it puts an answer to a command near the middle of the computer's
// window, which ends 30 ms after the read that follows its 1.2 ms a byte.
constexpr std::int64_t kReactionUs = 12000;

// When the answer to a frame that began at frameStartUs starts.
std::int64_t AnswerDueUs(std::int64_t frameStartUs, std::size_t frameSize, int speedUp) {
  const std::int64_t lineUs = static_cast<std::int64_t>(frameSize) * kLineByteUs;
  return frameStartUs + std::max(lineUs / speedUp, std::min(lineUs, kSoonestAnswerUs)) + kReactionUs / speedUp;
}

// Writes bytes[from, to) within a frame's time of the line; returns how far
// it got. A computer that does not read fills the line, and the panel must
// still hear a stop and take the next frame: what does not go out in time is
// dropped, as it would be on a wire. -1 when the line is gone.
std::int64_t WriteWithin(int fd, const Bytes& bytes, std::size_t from, std::size_t to, const Clock& clock,
                         const std::atomic<bool>& stop) {
  const std::int64_t giveUpUs =
      clock.NowUs() + std::max(kSoonestAnswerUs, static_cast<std::int64_t>(to - from) * kLineByteUs);
  while (from < to && !stop.load()) {
    const ssize_t n = ::write(fd, bytes.data() + from, to - from);
    if (n > 0) {
      from += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return -1;
    const std::int64_t leftUs = giveUpUs - clock.NowUs();
    if (leftUs <= 0) break;
    pollfd pfd{fd, POLLOUT, 0};
    ::poll(&pfd, 1, static_cast<int>((leftUs + 999) / 1000));
  }
  return static_cast<std::int64_t>(from);
}

// An answer waiting for its time; with line speed it goes out byte by byte.
struct Pending {
  std::int64_t dueUs;
  Bytes bytes;
  std::size_t sent = 0;
};

// How much of the answer should be on the line by now.
std::size_t BytesDue(const Pending& answer, std::int64_t nowUs, bool lineSpeed) {
  if (nowUs < answer.dueUs) return 0;
  if (!lineSpeed) return answer.bytes.size();
  return std::min(answer.bytes.size(), static_cast<std::size_t>((nowUs - answer.dueUs) / kLineByteUs + 1));
}

int Serve(const Line& line, PanelEmulator& panel, const Options& options, const std::atomic<bool>& stop) {
  const bool lineSpeed = options.lineSpeed;
  const int speedUp = options.speedUp;
  SteadyClock clock;
  std::deque<Pending> pending;
  std::uint8_t buffer[4096];
  while (!stop.load()) {
    int timeoutMs = 200;
    if (!pending.empty()) {
      const Pending& next = pending.front();
      const std::int64_t nextByteUs = next.dueUs + (lineSpeed ? static_cast<std::int64_t>(next.sent) * kLineByteUs : 0);
      const std::int64_t wait = nextByteUs - clock.NowUs();
      timeoutMs = wait <= 0 ? 0 : static_cast<int>((wait + 999) / 1000);
    }
    pollfd pfd{line.fd, POLLIN, 0};
    const int ready = ::poll(&pfd, 1, timeoutMs);
    if (ready > 0 && (pfd.revents & POLLIN)) {
      const ssize_t n = ::read(line.fd, buffer, sizeof buffer);
      if (n > 0) {
        // The echo comes back as soon as the computer can see it, ahead of
        // any answer to the frame it completes.
        if (options.echo) pending.push_back({clock.NowUs() + kSoonestAnswerUs, Bytes(buffer, buffer + n)});
        for (auto& answer : panel.Receive(buffer, static_cast<std::size_t>(n), clock.NowUs())) {
          pending.push_back({AnswerDueUs(answer.frameStartUs, answer.frameSize, speedUp), std::move(answer.bytes)});
        }
      }
    } else if (ready > 0) {
      usleep(20000);  // nobody on the other end yet
    }
    while (!pending.empty()) {
      Pending& next = pending.front();
      const std::size_t due = BytesDue(next, clock.NowUs(), lineSpeed);
      if (due > next.sent) {
        const std::int64_t reached = WriteWithin(line.fd, next.bytes, next.sent, due, clock, stop);
        // Cut short (line full, line gone, or told to stop): the rest is dropped.
        next.sent = reached == static_cast<std::int64_t>(due) ? due : next.bytes.size();
      }
      if (next.sent < next.bytes.size() || stop.load()) break;
      pending.pop_front();
    }
  }
  return 0;
}

int Main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
  }
  Options options;
  if (const std::string problem = ParseOptions(argc, argv, options); !problem.empty()) {
    std::fprintf(stderr, "t16-panel: %s\n%s", problem.c_str(), kUsage);
    return 64;
  }

  PanelEmulator panel(options.settings);
  bool saveImage = false;
  if (!options.imagePath.empty()) {
    switch (LoadImage(options.imagePath, panel.memory())) {
      case ImageLoad::kBad:
        return Fail(options.imagePath + ": not a configuration image of 57344 bytes");
      case ImageLoad::kMissing:
        saveImage = SaveImage(options.imagePath, panel.memory());
        if (!saveImage) return Fail(options.imagePath + ": cannot create the file");
        break;
      case ImageLoad::kLoaded:
        saveImage = options.overwrite;
        if (!saveImage) {
          std::fprintf(stderr, "t16-panel: %s exists; what is written stays in memory (--overwrite keeps it in the file)\n",
                       options.imagePath.c_str());
        }
        break;
    }
  }
  // The changes of a configuration session are saved when the panel returns
  // to working mode, and whatever is left when it ends. Saving after every
  // block would hold each answer for a flush to disk, which on a busy disk
  // outlasts the waits of a sped-up transfer.
  bool saveFailed = false;
  bool unsaved = false;
  const auto saveChanges = [&] {
    if (!unsaved) return;
    unsaved = false;
    if (!SaveImage(options.imagePath, panel.memory()) && !saveFailed) {
      saveFailed = true;
      std::fprintf(stderr, "t16-panel: %s: cannot save the configuration memory\n", options.imagePath.c_str());
    }
  };
  panel.onMemoryChanged = [&] { unsaved = saveImage; };
  // A log nobody reads loses its lines; it never holds up the line or the stop.
  panel.onEvent = [&](const std::string& event) {
    WriteLogLine(event);
    if (event == "working mode") saveChanges();
  };

  const auto line = OpenLine(options.device);
  if (!line) return Fail("cannot open " + (options.device.empty() ? std::string("a pseudo-terminal") : options.device) +
                         ": " + std::strerror(errno));
  // SIGINT, SIGTERM or SIGHUP ends the session at its next step, with the
  // memory saved; a second one ends the program at once.
  std::atomic<bool> stop{false};
  const InterruptRequest interrupt(stop);
  PrepareConsoleOutput();

  // A pseudo-terminal is there to be found by the link's port listing; a
  // device named on the command line is a port the computer lists itself.
  const auto announcement = options.device.empty() ? PanelAnnouncement::Publish(line->path) : nullptr;
  std::printf("%s\n", line->path.c_str());
  std::fflush(stdout);
  const int status = Serve(*line, panel, options, stop);
  saveChanges();
  if (line->slaveFd >= 0) ::close(line->slaveFd);
  ::close(line->fd);
  return saveFailed ? 1 : status;
}

}  // namespace
}  // namespace t16

int main(int argc, char** argv) { return t16::Main(argc, argv); }
