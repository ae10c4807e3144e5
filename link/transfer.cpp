/*
 * Runs one transfer on the calling thread: Run holds until it is started or cancelled, then
 * RunStages opens the port and takes the panel through search, configuration mode, Transfer and
 * the way back. Steps hand a LinkResult upwards, and the step that fails usually reports its own
 * message first. The cancel flag is polled between steps and after each block, so a cancel takes
 * effect only when the step under way returns. The incomplete and entered flags outlive an early
 * return and decide what is done and said at the end.
 */
#include "link/transfer.h"

#include "image/image.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <vector>
#include <thread>

namespace t16 {

namespace {

// In the order of TransferStage.
constexpr const char* kStageTexts[] = {kStageOpenPort, kStageFindPanel, kStageEnterConfig, kStageErase,
                                       kStageWrite,    kStageRead,      kStageVerify,      kStageLeaveConfig};
// Catches a stage added without its text, as long as kLeaveConfig stays the last enumerator; two
// texts swapped would still pass.
static_assert(std::size(kStageTexts) == static_cast<std::size_t>(TransferStage::kLeaveConfig) + 1);

}  // namespace

const char* StageText(TransferStage stage) { return kStageTexts[static_cast<std::size_t>(stage)]; }

int FirstDifferingBlock(const std::uint8_t* a, const std::uint8_t* b) {
  const std::optional<std::size_t> offset = FirstDifference(a, b);
  // Integer division turns a byte offset into a block index: 57 344 bytes in 112 blocks make 512 a
  // block, so offset 1300 lies in block 2.
  return offset ? static_cast<int>(*offset / kBlockSize) : -1;
}

const char* PortOpenErrorText(PortOpenError error) {
  switch (error) {
    case PortOpenError::kNone:
      return "";
    case PortOpenError::kNoSuchPort:
      return "Такого порта нет";
    case PortOpenError::kBusy:
      return "Порт занят другой программой";
    case PortOpenError::kNoPermission:
#ifdef _WIN32
      return "Нет прав на доступ к порту";
#else
      return "Нет прав на доступ к порту: пользователь должен входить в группу dialout";
#endif
    case PortOpenError::kNotSerial:
      return "Это не последовательный порт";
    case PortOpenError::kSettingsRefused:
      return "Порт не принимает настройки линии";
    case PortOpenError::kTerminal:
      return "Это терминал пользователя, а не порт прибора";
    case PortOpenError::kOther:
      break;
  }
  // Reached by kOther and by a value outside the enumeration.
  return "Ошибка работы с портом";
}

std::string VerifyFailedText(int block) {
  char text[256];
  std::snprintf(text, sizeof text, kMessageVerifyFailed, block);
  return text;
}

TransferWorker::TransferWorker(SerialPort& port, Clock& clock, TransferRequest request, TransferCallbacks callbacks)
    : link_{port, clock}, request_(std::move(request)), callbacks_(std::move(callbacks)) {}

void TransferWorker::Stage(TransferStage stage) {
  if (callbacks_.stage) callbacks_.stage(stage);
}

// The dialog's callback returns only once its box is closed, so the worker stands still here
// meanwhile.
void TransferWorker::Message(const std::string& text) {
  if (callbacks_.message) callbacks_.message(text);
}

// Returning true stops the block transfer; the block after which a cancel is noticed is neither
// counted nor shown.
bool TransferWorker::OnBlockDone() {
  if (cancel.load()) return true;
  ++blockCounter_;
  if (callbacks_.progress) callbacks_.progress(blockCounter_, kTransferProgressRange);
  return false;
}

LinkResult TransferWorker::Run() {
  while (!started.load() && !cancel.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  LinkResult result = LINK_CANCELLED;
  if (!cancel.load()) {
    const std::int64_t beginUs = link_.clock.NowUs();
    result = RunStages();
    elapsedMs_ = (link_.clock.NowUs() - beginUs) / 1000;
  }
  // Also called after a cancel before the start. The result members are not atomic, but are final
  // by now, so a receiver may read them from here on.
  if (callbacks_.finished) callbacks_.finished(result);
  return result;
}

LinkResult TransferWorker::FindPanel() {
  const std::int64_t begin = link_.clock.NowUs();
  for (;;) {
    if (cancel.load()) return LINK_CANCELLED;
    // Widened before multiplying: as a 32-bit int, a timeout above 2 147 483 ms would overflow.
    // The limit is checked between attempts, so the last one may run past it.
    if (request_.findTimeoutMs > 0 && link_.clock.NowUs() - begin >= std::int64_t{request_.findTimeoutMs} * 1000) {
      Message(kMessageNoPanel);
      return LINK_NO_ANSWER;
    }
    bool echoed = false;
    if (IdentifyPanel(link_, &echoed) != 0) return LINK_OK;
    // Every frame would come back ahead of its answer: the long frames of the
    // blocks would fail only after the erase.
    if (echoed) {
      Message(kMessageLineEchoes);
      return LINK_FAILED;
    }
  }
}

LinkResult TransferWorker::Transfer() {
  const ProgressCallback onBlock = [this] { return OnBlockDone(); };
  if (request_.mode == TransferMode::kRead) {
    Stage(TransferStage::kRead);
    const LinkResult result = ReadConfiguration(link_, request_.image, onBlock);
    if (result != LINK_OK && result != LINK_CANCELLED) Message(kMessageReadFailed);
    return result;
  }
  Stage(TransferStage::kErase);
  bool eraseDeclined = false;
  if (const LinkResult result = EraseConfiguration(link_, &eraseDeclined); result != LINK_OK) {
    // Only an erase frame the panel said it did not take left its memory as
    // it was; after anything else it may well be erased.
    incomplete_ = !eraseDeclined;
    Message(kMessageEraseFailed);
    return result;
  }
  // Set before the first block, so that a cancel or failure anywhere in the write leaves it
  // standing.
  incomplete_ = true;
  Stage(TransferStage::kWrite);
  const LinkResult result = WriteConfiguration(link_, request_.image, onBlock);
  if (result != LINK_OK) {
    if (result != LINK_CANCELLED) Message(kMessageWriteFailed);
    return result;
  }
  // The whole image has gone out; a check that fails or is cancelled later does not set the flag
  // again.
  incomplete_ = false;
  if (!request_.verify) return LINK_OK;
  if (cancel.load()) return LINK_CANCELLED;
  return Verify();
}

// Reads the panel back with a bar of its own and compares it with what was
// written, before the panel leaves configuration mode.
LinkResult TransferWorker::Verify() {
  Stage(TransferStage::kVerify);
  // The write left the counter at its own total; without the reset the check would go on from 112
  // to 224.
  blockCounter_ = 0;
  std::vector<std::uint8_t> readBack(kBlockCount * kBlockSize);
  const LinkResult result = ReadConfiguration(link_, readBack.data(), [this] { return OnBlockDone(); });
  if (result != LINK_OK) {
    if (result != LINK_CANCELLED) Message(kMessageReadFailed);
    return result;
  }
  firstDifferingBlock_ = FirstDifferingBlock(request_.image, readBack.data());
  if (firstDifferingBlock_ < 0) return LINK_OK;
  Message(VerifyFailedText(firstDifferingBlock_));
  return LINK_FAILED;
}

LinkResult TransferWorker::RunStages() {
  Stage(TransferStage::kOpenPort);
  if (OpenPort(link_, request_.portName) != LINK_OK) {
    Message(std::string(kMessagePortNotOpened) + "\n" + PortOpenErrorText(link_.port.openError()));
    return LINK_NO_ANSWER;
  }
  Stage(TransferStage::kFindPanel);
  LinkResult result = FindPanel();
  if (result == LINK_OK) {
    Stage(TransferStage::kEnterConfig);
    result = EnterConfigMode(link_);
    if (result == LINK_OK) {
      // Recorded before the cancel check below, so that a cancel at this point still takes the
      // panel out of configuration mode.
      enteredConfig_ = true;
    } else {
      Message(kMessageEnterFailed);
    }
    if (cancel.load()) result = LINK_CANCELLED;
    if (result == LINK_OK) result = Transfer();
  }
  bool left = true;
  if (enteredConfig_) {
    Stage(TransferStage::kLeaveConfig);
    left = LeaveConfigMode(link_) == LINK_OK;
  }
  if (incomplete_) Message(kMessagePartlyWritten);
  if (!left && result != LINK_OK) Message(kMessageLeaveFailed);
  ClosePort(link_);
  return result;
}

}  // namespace t16
