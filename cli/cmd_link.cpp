// t16c ports | write | read: transfers to and from the panel over a serial port.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "cli/commands.h"
#include "image/text_forms.h"
#include "platform/console.h"
#include "platform/safe_write.h"
#include "compiler/parser/driver.h"
#include "platform/file_read.h"
#include "link/frames.h"
#include "image/image.h"
#include "link/serial_port.h"
#include "link/sped_up_link.h"
#include "link/transfer.h"
#include "link/transfer_report.h"
#include "platform/utf8_path.h"

namespace t16::cli {
namespace {

constexpr int kExitCompileFailed = 3;
constexpr int kExitBadCrc = LINK_CRC_ERROR;  // the image was saved, and its own CRC does not hold
constexpr int kDefaultFindTimeoutS = 10;

// The command line of write and read: each option's every use, checked by
// CheckLinkOptions.
struct LinkArgs {
  std::vector<std::string> ports, findTimeouts, speedUps, outputs, files;
  bool verify = false;
};

struct LinkOptions {
  std::string port;
  std::string file;
  bool verify = false;
  int findTimeoutMs = kDefaultFindTimeoutS * 1000;
  // For the tests only, against a t16-panel sped up as much: every wait of
  // the link and its read time-outs cut by this factor.
  int speedUp = 1;
};

// nullopt after a usage error (status set).
std::optional<LinkOptions> CheckLinkOptions(const CLI::App& sub, const LinkArgs& args, bool isWrite, int& status) {
  auto fail = [&](const std::string& problem) {
    status = UsageError(problem);
    return std::nullopt;
  };
  const Leftovers left = LeftoverArgs(sub);
  if (!left.options.empty()) return fail("unexpected argument " + QuotedInput(left.options[0]));
  if (!left.others.empty()) return fail("unexpected argument " + QuotedInput(left.others[0]));
  // One given last without its value.
  if (!args.ports.empty() && args.ports.back().empty()) return fail("unexpected argument '--port'");
  if (isWrite && args.files.size() > 1) return fail("unexpected argument " + QuotedInput(args.files[1]));
  if (!isWrite && (args.outputs.size() > 1 || (!args.outputs.empty() && args.outputs[0].empty()))) {
    return fail("unexpected argument '-o'");
  }
  LinkOptions options;
  options.verify = args.verify;
  for (const std::string& value : args.findTimeouts) {
    char* end = nullptr;
    const double seconds = std::strtod(value.c_str(), &end);
    if (end == value.c_str() || *end != '\0' || !(seconds >= 0) || seconds > 86400) {
      return fail("--find-timeout needs a number of seconds");
    }
    // 0 means no limit: a limit too short to count is still a limit.
    options.findTimeoutMs = static_cast<int>(std::lround(seconds * 1000));
    if (seconds > 0 && options.findTimeoutMs == 0) options.findTimeoutMs = 1;
  }
  for (const std::string& value : args.speedUps) {
    char* end = nullptr;
    const long factor = std::strtol(value.c_str(), &end, 10);
    if (end == value.c_str() || *end != '\0' || factor < 1 || factor > kMaxSpeedUp) {
      return fail("--speed-up needs a whole number from 1 to " + std::to_string(kMaxSpeedUp));
    }
    options.speedUp = static_cast<int>(factor);
  }
  if (!args.ports.empty()) options.port = args.ports.back();
  if (options.port.empty()) return fail("--port PORT is required");
  const std::vector<std::string>& files = isWrite ? args.files : args.outputs;
  if (!files.empty()) options.file = files[0];
  if (options.file.empty()) return fail(isWrite ? "no FILE given" : "-o FILE is required");
  return options;
}

// The options both share; write adds --verify and FILE, read -o FILE.
std::shared_ptr<LinkArgs> AddLinkOptions(CLI::App& sub) {
  auto args = std::make_shared<LinkArgs>();
  AddValueOption(sub, "--port", args->ports);
  AddValueOption(sub, "--find-timeout", args->findTimeouts);
  AddValueOption(sub, "--speed-up", args->speedUps);
  return args;
}

// Stage lines, a progress bar redrawn in place, and the worker's messages,
// all on standard error.
class Console {
 public:
  void Stage(const std::string& text) {
    EndBar();
    PrintText(stderr, "%s\n", text.c_str());
  }
  void Progress(int blocks) {
    constexpr int kWidth = 40;
    const int filled = blocks * kWidth / static_cast<int>(kBlockCount);
    PrintText(stderr, "\r[%.*s%*s] %3d/%zu", filled, "========================================", kWidth - filled, "",
                 blocks, kBlockCount);
    std::fflush(stderr);
    barShown_ = true;
  }
  void Message(const std::string& text) {
    EndBar();
    PrintText(stderr, "%s\n", text.c_str());
  }
  void EndBar() {
    if (barShown_) WriteText(stderr, "\n");
    barShown_ = false;
  }

 private:
  bool barShown_ = false;
};

struct TransferOutcome {
  int status;  // the exit status
  std::int64_t elapsedMs;
  int firstDifferingBlock;  // after --verify, -1 when the panel holds the image written
};

TransferOutcome RunTransfer(const LinkOptions& options, TransferMode mode, ConfigImage& image) {
  Console console;
  TransferCallbacks callbacks;
  callbacks.stage = [&](TransferStage stage) { console.Stage(StageText(stage)); };
  callbacks.progress = [&](int position, int) { console.Progress(position); };
  callbacks.message = [&](const std::string& m) { console.Message(m); };
  TransferRequest request{.portName = options.port,
                          .mode = mode,
                          .image = image.bytes.data(),
                          .verify = mode == TransferMode::kWrite && options.verify,
                          .findTimeoutMs = options.findTimeoutMs};
  const bool spedUp = options.speedUp > 1;
  const auto port = spedUp ? MakeSpedUpSerialPort(options.speedUp) : MakeSystemSerialPort();
  SteadyClock lineClock;
  ScaledClock spedUpClock(options.speedUp);
  TransferWorker worker(*port, spedUp ? static_cast<Clock&>(spedUpClock) : lineClock, request, callbacks);

  // Ctrl-C asks the worker to stop at its next cancel point; a second Ctrl-C
  // ends the program at once.
  const InterruptRequest interrupt(worker.cancel);
  worker.started = true;
  const LinkResult result = worker.Run();
  console.EndBar();
  return {result == LINK_CRC_ERROR ? LINK_TRANSFER_CRC_ERROR : result, worker.elapsedMs(), worker.firstDifferingBlock()};
}

// The last line of a good transfer.
void SayItWorked(TransferSummaryKind kind, const LinkOptions& options, std::int64_t elapsedMs) {
  PrintText(stderr, "%s\n",
               FormatTransferSummary(kind, options.port, static_cast<int>(kBlockCount), elapsedMs).c_str());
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
    PrintText(stderr, "%s\n", kWriteRefusedUncompiled);
    status = kExitCompileFailed;
    return std::nullopt;
  }
  return state->image;
}

int RunPorts(const CLI::App& sub) {
  const Leftovers left = LeftoverArgs(sub);
  if (!left.options.empty() || !left.others.empty()) return UsageError("ports takes no arguments");
  const auto ports = EnumerateComPorts();
  if (ports.empty()) {
    PrintText(stderr, "%s\n", kNoPortsMessage);
    return 1;
  }
  for (const auto& port : ports) PrintText(stdout, "%s\n", port.c_str());
  return 0;
}

int RunWrite(const CLI::App& sub, const LinkArgs& args) {
  int status = kExitUsage;
  const auto options = CheckLinkOptions(sub, args, true, status);
  if (!options) return status;
  auto image = ImageToWrite(options->file, status);
  if (!image) return status;
  const TransferOutcome outcome = RunTransfer(*options, TransferMode::kWrite, *image);
  if (outcome.firstDifferingBlock >= 0) {
    PrintText(stderr, "t16c: verify: block %d differs from what was written\n", outcome.firstDifferingBlock);
    return kExitDataError;
  }
  if (outcome.status != LINK_OK) return outcome.status;
  if (options->verify) PrintText(stderr, "t16c: verify: the panel holds the image written\n");
  SayItWorked(options->verify ? TransferSummaryKind::kWriteVerified : TransferSummaryKind::kWrite, *options,
              outcome.elapsedMs);
  return LINK_OK;
}

int RunRead(const CLI::App& sub, const LinkArgs& args) {
  int status = kExitUsage;
  const auto options = CheckLinkOptions(sub, args, false, status);
  if (!options) return status;
  // Minutes of transfer are not spent on a file that cannot be saved.
  if (const WriteResult target = CheckReplaceable(options->file); !target.ok) {
    PrintText(stderr, "t16c: cannot write '%s': %s\n", PrintableText(options->file).c_str(), target.error.c_str());
    return kExitCantCreate;
  }
  ConfigImage image;
  const TransferOutcome outcome = RunTransfer(*options, TransferMode::kRead, image);
  if (outcome.status != LINK_OK) return outcome.status;
  const WriteResult written = WriteFileReplacing(options->file, image.bytes.data(), image.bytes.size());
  if (!written.ok) {
    PrintText(stderr, "t16c: cannot write '%s': %s\n", PrintableText(options->file).c_str(), written.error.c_str());
    return kExitCantCreate;
  }
  if (!image.HasValidCrc()) {
    PrintText(stderr, "t16c: the configuration read has a bad CRC (stored %04X, computed %04X)\n",
                 image.StoredCrc(), image.ComputedCrc());
  } else {
    PrintText(stderr, "t16c: the configuration read has a valid CRC (%04X)\n", image.StoredCrc());
  }
  SayItWorked(TransferSummaryKind::kRead, *options, outcome.elapsedMs);
  return image.HasValidCrc() ? LINK_OK : kExitBadCrc;
}

}  // namespace

Command AddPorts(CLI::App& sub) {
  return [&sub] { return RunPorts(sub); };
}

Command AddWrite(CLI::App& sub) {
  const auto args = AddLinkOptions(sub);
  sub.add_flag("--verify", args->verify);
  sub.add_option("FILE", args->files);
  return [&sub, args] { return RunWrite(sub, *args); };
}

Command AddRead(CLI::App& sub) {
  const auto args = AddLinkOptions(sub);
  AddValueOption(sub, "-o", args->outputs);
  return [&sub, args] { return RunRead(sub, *args); };
}

}  // namespace t16::cli
