/*
 * Plays the panel's end of the line as a state machine driven by incoming bytes and the caller's
 * clock. Receive collects bytes into frames, Answer picks those meant for this panel, and commands
 * and data frames then go separate ways. A data frame is answered at once with an acceptance
 * status only; what its operation produced waits in result_ until a fetch command collects it
 * after the busy time. Operations run only in configuration mode, which is reached by the enter
 * command followed by a mode query.
 */
#include "link/panel_emulator.h"

#include <algorithm>

namespace t16 {
namespace {

constexpr std::uint8_t MODE_STATUS_WORKING = 0;
constexpr std::uint8_t MODE_STATUS_ENTERING = 1;
constexpr std::uint8_t MODE_STATUS_LEAVING = 2;
constexpr std::uint8_t MODE_STATUS_CONFIG = 3;
constexpr std::uint8_t MODE_STATUS_REFUSED = 5;

constexpr std::uint8_t RESULT_OK = 0x00;
// The operation byte, the block number, two zero bytes and the block: 516 bytes, which makes the
// longest frame 1043.
constexpr std::size_t kWriteBlockDataSize = 4 + kBlockSize;
constexpr std::size_t kLongestFrame = 2 * kWriteBlockDataSize + kDataFrameOverhead;

bool AddressedTo(const Bytes& frame, std::uint32_t address) {
  // Kind 0 leaves only the three carried address bits in field[3], to be compared with the frame's
  // byte 4 without its kind.
  const auto field = AddressField(address, 0);
  return std::equal(field.begin(), field.begin() + 3, frame.begin() + 1) && (frame[4] & 0x07) == field[3];
}

}  // namespace

// Starts out in the same state an erase leaves.
PanelEmulator::PanelEmulator(PanelSettings settings) : settings_(settings) { memory_.fill(0xFF); }

void PanelEmulator::Event(const std::string& text) {
  if (onEvent) onEvent(text);
}

std::uint32_t PanelEmulator::AnswerAddress() const {
  // Wraps within 24 bits: 0xFFFFFF becomes 0. Identify answers bypass this and keep the true
  // address.
  const std::uint32_t other = (settings_.address + 1) & 0xFFFFFF;
  return settings_.faults.wrongAddress ? other : settings_.address;
}

// A frame may be spread over several calls, since partial_ survives between them, and one call may
// complete several frames, answered in order.
std::vector<PanelAnswer> PanelEmulator::Receive(const std::uint8_t* bytes, std::size_t count, std::int64_t nowUs) {
  std::vector<PanelAnswer> answers;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t byte = bytes[i];
    if (byte & 0x80) {
      // Every frame begins here; whatever was half received is lost.
      partial_.assign(1, byte);
      partialStartUs_ = nowUs;
      continue;
    }
    // Bytes outside a frame are skipped until the next start byte.
    if (partial_.empty()) continue;
    partial_.push_back(byte);
    const std::size_t size = ExpectedFrameSize(partial_.data(), partial_.size());
    // Giving up here keeps a damaged length from swallowing the bytes that follow and bounds
    // partial_.
    if (size == SIZE_MAX || size > kLongestFrame) {
      partial_.clear();
      continue;
    }
    if (size == 0 || partial_.size() < size) continue;
    Bytes answer = Answer(partial_, nowUs);
    // The frame's size is taken before partial_ is cleared.
    if (!answer.empty()) answers.push_back({std::move(answer), partialStartUs_, partial_.size()});
    partial_.clear();
  }
  return answers;
}

Bytes PanelEmulator::Answer(const Bytes& frame, std::int64_t nowUs) {
  if (settings_.faults.silent) return {};
  const std::uint8_t kind = frame[4] & kKindMask;
  if (kind == KIND_IDENTIFY) {
    // Only the all-zero request counts; another panel's identify answer has the same kind but is
    // ignored.
    if (frame != IdentifyRequest()) return {};
    Event("identify");
    return IdentifyAnswer(settings_.address);
  }
  if (!AddressedTo(frame, settings_.address)) return {};
  if (kind == KIND_COMMAND) return AnswerCommand(frame[5], nowUs);
  if (kind == KIND_DATA) return AnswerDataFrame(frame, nowUs);
  return {};
}

Bytes PanelEmulator::AnswerCommand(std::uint8_t command, std::int64_t nowUs) {
  const std::uint32_t address = AnswerAddress();
  switch (command) {
    case CMD_ENTER_CONFIG:
      if (settings_.faults.refuseConfig) {
        // The command is echoed even so; the refusal shows only in the mode query, until a leave
        // command clears it.
        refusing_ = true;
        Event("configuration mode refused");
      } else if (mode_ == Mode::kWorking) {
        mode_ = Mode::kEntering;
      } else if (mode_ == Mode::kLeaving) {
        // Entering again before the leave was reported cancels it, with no entering step.
        mode_ = Mode::kConfig;
      }
      return CommandFrame(address, command);
    case CMD_LEAVE_CONFIG:
      refusing_ = false;
      if (settings_.faults.stayInConfig) {
        Event("working mode refused");
      } else if (mode_ == Mode::kConfig || mode_ == Mode::kEntering) {
        mode_ = Mode::kLeaving;
      }
      return CommandFrame(address, command);
    case CMD_QUERY_MODE:
      return StatusAnswer(address, KIND_COMMAND, ModeStatus());
    case CMD_QUERY_BUSY: {
      const bool busy = settings_.faults.busyForever || nowUs < busyUntilUs_;
      return StatusAnswer(address, KIND_COMMAND, busy ? 1 : 0);
    }
    case CMD_FETCH:
      return FetchAnswer(nowUs);
    default:
      return {};
  }
}

// The mode moves on at each query, so the computer sees the request first and
// the mode itself at its next poll, as with a panel that needs a moment.
std::uint8_t PanelEmulator::ModeStatus() {
  // Tested first, so a refusing panel reports 5 whatever its mode, and the mode does not advance.
  if (refusing_) return MODE_STATUS_REFUSED;
  switch (mode_) {
    case Mode::kWorking:
      return MODE_STATUS_WORKING;
    case Mode::kEntering:
      // The answer still says entering, but data frames are accepted from now on.
      mode_ = Mode::kConfig;
      Event("configuration mode");
      return MODE_STATUS_ENTERING;
    case Mode::kConfig:
      return MODE_STATUS_CONFIG;
    case Mode::kLeaving:
      mode_ = Mode::kWorking;
      Event("working mode");
      return MODE_STATUS_LEAVING;
  }
  return MODE_STATUS_WORKING;
}

Bytes PanelEmulator::FetchAnswer(std::int64_t nowUs) {
  const std::uint32_t address = AnswerAddress();
  const bool busy = settings_.faults.busyForever || nowUs < busyUntilUs_;
  // Status 0 stands both for no operation yet and for one still busy. A result is not used up by
  // fetching, so it can be fetched again.
  if (!hasResult_ || busy) return StatusAnswer(address, KIND_COMMAND, 0);
  Bytes frame = DataFrame(address, result_.data(), result_.size());
  if (settings_.faults.corruptCrc > 0) {
    --settings_.faults.corruptCrc;
    // This is the low nibble of the CRC's high byte; flipping bit 0 keeps it within 0 to 0x0F.
    frame[frame.size() - 2] ^= 0x01;  // still a valid pair, no longer the right CRC
  }
  return frame;
}

Bytes PanelEmulator::AnswerDataFrame(const Bytes& frame, std::int64_t nowUs) {
  const std::uint32_t address = AnswerAddress();
  const DecodedData decoded = DecodeDataFrame(frame.data(), frame.size());
  std::uint8_t status = ACCEPT_OK;
  // Damaged frames are sorted out first, so they do not use up the notAccept count.
  if (decoded.check != FrameCheck::kOk) {
    status = ACCEPT_NOT_YET;
  } else if (settings_.faults.refuseData) {
    status = ACCEPT_REFUSED_2;
  } else if (settings_.faults.notAccept > 0) {
    --settings_.faults.notAccept;
    status = ACCEPT_NOT_YET;
  } else if (mode_ != Mode::kConfig) {
    status = ACCEPT_REFUSED;
  } else {
    status = RunOperation(decoded.data, nowUs);
  }
  return StatusAnswer(address, KIND_DATA, status);
}

// Each operation needs its exact data size. A refused one returns early and leaves the memory, the
// previous result and the busy time as they were.
std::uint8_t PanelEmulator::RunOperation(const Bytes& data, std::int64_t nowUs) {
  if (data.size() == 1 && data[0] == OP_ERASE) {
    memory_.fill(0xFF);
    result_.assign(1, RESULT_OK);
    Event("erase");
  } else if (data.size() == kWriteBlockDataSize && data[0] == OP_WRITE_BLOCK && data[1] < kBlockCount &&
             data[2] == 0 && data[3] == 0) {
    std::copy(data.begin() + 4, data.end(), memory_.begin() + data[1] * kBlockSize);
    // The default flipBlock of -1 matches no block number. The change is made after the copy, so
    // it shows only when the block is read back.
    if (data[1] == settings_.faults.flipBlock) memory_[data[1] * kBlockSize + settings_.faults.flipOffset] ^= 0x01;
    result_.assign(1, RESULT_OK);
    Event("write block " + std::to_string(data[1]));
  } else if (data.size() == 2 && data[0] == OP_READ_BLOCK && data[1] < kBlockCount) {
    const auto begin = memory_.begin() + data[1] * kBlockSize;
    result_.assign(begin, begin + kBlockSize);
    Event("read block " + std::to_string(data[1]));
  } else {
    return ACCEPT_REFUSED;
  }
  hasResult_ = true;
  // Widened before multiplying, so a long busyMs cannot overflow an int. With busyMs 0 the result
  // can be fetched at once.
  busyUntilUs_ = nowUs + std::int64_t{settings_.busyMs} * 1000;
  if (data[0] != OP_READ_BLOCK && onMemoryChanged) onMemoryChanged();
  return ACCEPT_OK;
}

}  // namespace t16
