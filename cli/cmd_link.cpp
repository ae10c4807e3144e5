// t16c ports | write | read: transfers to and from the panel over a serial port.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "commands.h"
#include "console.h"
#include "safe_write.h"
#include "driver.h"
#include "file_read.h"
#include "frames.h"
#include "image.h"
#include "serial_port.h"
#include "transfer.h"
#include "utf8_path.h"

namespace t16::cli {
namespace {

constexpr const char* kWriteUsage = "usage: t16c write --port PORT [--verify] [--find-timeout S] FILE\n";
constexpr const char* kReadUsage = "usage: t16c read --port PORT [--find-timeout S] -o FILE\n";
constexpr const char* kNoPorts = "На компьютере не обнаружено ни одного COM-порта...";
constexpr const char* kCompileRefused = "Компиляция не выполнена. Запись не возможна.";
constexpr int kExitCompileFailed = 3;
constexpr int kExitBadCrc = LINK_CRC_ERROR;  // the image was saved, and its own CRC does not hold
constexpr int kExitTransferCrc = 6;          // a frame failed its CRC: the transfer broke off
constexpr const char* kPanelIncomplete =
    "t16c: the transfer stopped after the erase: the panel holds an erased or partial configuration and must be "
    "written again";
constexpr int kDefaultFindTimeoutS = 10;

struct LinkOptions {
  std::string port;
  std::string file;
  bool verify = false;
  int findTimeoutMs = kDefaultFindTimeoutS * 1000;
};

// nullopt after a usage error (status set) or --help (status 0).
std::optional<LinkOptions> ParseLinkArgs(const Args& args, bool isWrite, int& status) {
  const char* usage = isWrite ? kWriteUsage : kReadUsage;
  LinkOptions options;
  bool haveFile = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool hasValue = i + 1 < args.size();
    if (arg == "--help" || arg == "-h") {
      std::fputs(usage, stdout);
      status = 0;
      return std::nullopt;
    } else if (arg == "--port" && hasValue) {
      options.port = args[++i];
    } else if (arg == "--find-timeout" && hasValue) {
      const std::string& value = args[++i];
      char* end = nullptr;
      const double seconds = std::strtod(value.c_str(), &end);
      if (end == value.c_str() || *end != '\0' || !(seconds >= 0) || seconds > 86400) {
        status = UsageError("--find-timeout needs a number of seconds");
        return std::nullopt;
      }
      // 0 means no limit: a limit too short to count is still a limit.
      options.findTimeoutMs = static_cast<int>(std::lround(seconds * 1000));
      if (seconds > 0 && options.findTimeoutMs == 0) options.findTimeoutMs = 1;
    } else if (isWrite && arg == "--verify") {
      options.verify = true;
    } else if (!isWrite && arg == "-o" && hasValue && !haveFile) {
      options.file = args[++i];
      haveFile = true;
    } else if (isWrite && !haveFile && !arg.empty() && arg[0] != '-') {
      options.file = arg;
      haveFile = true;
    } else {
      status = UsageError("unexpected argument '" + arg + "'");
      return std::nullopt;
    }
  }
  if (options.port.empty()) {
    status = UsageError("--port PORT is required");
    return std::nullopt;
  }
  if (!haveFile || options.file.empty()) {
    status = UsageError(isWrite ? "no FILE given" : "-o FILE is required");
    return std::nullopt;
  }
  return options;
}

// Stage lines, a progress bar redrawn in place, and the worker's messages,
// all on standard error.
class Console {
 public:
  void Stage(const std::string& text) {
    if (text == kStageErase) erased = true;
    if (text == kStageRead) written = true;  // the read-back of --verify comes after the last block
    EndBar();
    std::fprintf(stderr, "%s\n", text.c_str());
  }
  void Progress(int blocks) {
    constexpr int kWidth = 40;
    const int filled = blocks * kWidth / static_cast<int>(kBlockCount);
    std::fprintf(stderr, "\r[%.*s%*s] %3d/%zu", filled, "========================================", kWidth - filled, "",
                 blocks, kBlockCount);
    std::fflush(stderr);
    barShown_ = true;
  }
  void Message(const std::string& text) {
    EndBar();
    std::fprintf(stderr, "%s\n", text.c_str());
  }
  void EndBar() {
    if (barShown_) std::fputc('\n', stderr);
    barShown_ = false;
  }

  bool erased = false;
  bool written = false;

 private:
  bool barShown_ = false;
};

int RunTransfer(const LinkOptions& options, TransferMode mode, ConfigImage& image, ConfigImage* verify) {
  Console console;
  TransferCallbacks callbacks;
  callbacks.stage = [&](const std::string& s) { console.Stage(s); };
  callbacks.progress = [&](int position, int) { console.Progress(position); };
  callbacks.message = [&](const std::string& m) { console.Message(m); };
  TransferRequest request{.portName = options.port,
                          .mode = mode,
                          .image = image.bytes.data(),
                          .verifyImage = verify ? verify->bytes.data() : nullptr,
                          .findTimeoutMs = options.findTimeoutMs};
  const auto port = MakeSystemSerialPort();
  SteadyClock clock;
  TransferWorker worker(*port, clock, request, callbacks);

  // Ctrl-C asks the worker to stop at its next cancel point; a second Ctrl-C
  // ends the program at once.
  const InterruptRequest interrupt(worker.cancel);
  worker.started = true;
  const int result = worker.Run();
  console.EndBar();
  if (mode == TransferMode::kWrite && result != LINK_OK && console.erased && !console.written) {
    std::fprintf(stderr, "%s\n", kPanelIncomplete);
  }
  return result == LINK_CRC_ERROR ? kExitTransferCrc : result;
}

// The image to send: a file of a code file's size as it is, once its
// checksum holds; anything else is a source, compiled as Write to device
// does. nullopt when there is nothing to send (status set).
std::optional<ConfigImage> ImageToWrite(const std::string& file, int& status) {
  ConfigImage image;
  // Only as much is read as tells a code file from a source.
  const ReadResult read = ReadFileWhole(file, layout::CONFIG_IMAGE_SIZE);
  if (read.status != ReadStatus::kOk && read.status != ReadStatus::kTooLarge) {
    status = InputError(file, read);
    return std::nullopt;
  }
  if (read.status == ReadStatus::kOk && read.bytes.size() == layout::CONFIG_IMAGE_SIZE) {
    status = LoadCodeFile(file, read, image);
    if (status != 0) return std::nullopt;
    return image;
  }
  const std::string sourcePath = AbsolutePathUtf8(file);
  auto state = std::make_unique<CompilerState>();  // too large for the stack
  const int code = Compile(*state, sourcePath, false);
  PrintMessageList(state->messages, stdout);
  std::fflush(stdout);
  if (code != kCompiledOk) {
    std::fprintf(stderr, "%s\n", kCompileRefused);
    status = kExitCompileFailed;
    return std::nullopt;
  }
  return state->image;
}

int FirstDifferingBlock(const ConfigImage& a, const ConfigImage& b) {
  for (std::size_t block = 0; block < kBlockCount; ++block) {
    const auto begin = block * kBlockSize;
    if (!std::equal(a.bytes.begin() + begin, a.bytes.begin() + begin + kBlockSize, b.bytes.begin() + begin)) {
      return static_cast<int>(block);
    }
  }
  return -1;
}

}  // namespace

int RunPorts(const Args& args) {
  if (!args.empty()) return UsageError("ports takes no arguments");
  const auto ports = EnumerateComPorts();
  if (ports.empty()) {
    std::fprintf(stderr, "%s\n", kNoPorts);
    return 1;
  }
  for (const auto& port : ports) std::printf("%s\n", port.c_str());
  return 0;
}

int RunWrite(const Args& args) {
  int status = kExitUsage;
  const auto options = ParseLinkArgs(args, true, status);
  if (!options) return status;
  auto image = ImageToWrite(options->file, status);
  if (!image) return status;
  auto readBack = options->verify ? std::make_unique<ConfigImage>() : nullptr;
  const int result = RunTransfer(*options, TransferMode::kWrite, *image, readBack.get());
  if (result != LINK_OK || !readBack) return result;
  if (const int block = FirstDifferingBlock(*image, *readBack); block >= 0) {
    std::fprintf(stderr, "t16c: verify: block %d differs from what was written\n", block);
    return kExitDataError;
  }
  std::fprintf(stderr, "t16c: verify: the panel holds the image written\n");
  return LINK_OK;
}

int RunRead(const Args& args) {
  int status = kExitUsage;
  const auto options = ParseLinkArgs(args, false, status);
  if (!options) return status;
  // Minutes of transfer are not spent on a file that cannot be saved.
  if (const WriteResult target = CheckReplaceable(options->file); !target.ok) {
    std::fprintf(stderr, "t16c: cannot write '%s': %s\n", options->file.c_str(), target.error.c_str());
    return kExitCantCreate;
  }
  ConfigImage image;
  const int result = RunTransfer(*options, TransferMode::kRead, image, nullptr);
  if (result != LINK_OK) return result;
  const WriteResult written = WriteFileReplacing(options->file, image.bytes.data(), image.bytes.size());
  if (!written.ok) {
    std::fprintf(stderr, "t16c: cannot write '%s': %s\n", options->file.c_str(), written.error.c_str());
    return kExitCantCreate;
  }
  if (!image.HasValidCrc()) {
    std::fprintf(stderr, "t16c: the configuration read has a bad CRC (stored %04X, computed %04X)\n",
                 image.StoredCrc(), image.ComputedCrc());
    return kExitBadCrc;
  }
  std::fprintf(stderr, "t16c: the configuration read has a valid CRC (%04X)\n", image.StoredCrc());
  return LINK_OK;
}

}  // namespace t16::cli
