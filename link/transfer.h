// A transfer to or from the panel, run on a thread of its own: the stages
// open the port, find the panel, enter configuration mode, erase and write
// (or read) the image, and return the panel to working mode. The user
// interface sees it through callbacks and stops it through the cancel flag,
// which the worker looks at between steps.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/clock.h"
#include "link/protocol.h"
#include "link/serial_port.h"

namespace t16 {

enum class TransferMode : int { kRead = 0, kWrite = 1 };

// The bar's range: 112 blocks leave it at 96 %.
inline constexpr int kTransferProgressRange = 116;

// The stages a transfer goes through, in their order.
enum class TransferStage { kOpenPort, kFindPanel, kEnterConfig, kErase, kWrite, kRead, kVerify, kLeaveConfig };

inline constexpr const char* kStageOpenPort = "Открытие порта";
inline constexpr const char* kStageFindPanel = "Установка связи с прибором";
inline constexpr const char* kStageEnterConfig = "Переход в режим конфигурирования";
inline constexpr const char* kStageErase = "Стирание конфигурации";
inline constexpr const char* kStageWrite = "Запись конфигурации";
inline constexpr const char* kStageRead = "Чтение конфигурации";
inline constexpr const char* kStageVerify = "Проверка записи";
inline constexpr const char* kStageLeaveConfig = "Переход в рабочий режим";

// The stage as the window and t16c show it (UTF-8).
const char* StageText(TransferStage stage);

// Followed by the system's reason on a second line.
inline constexpr const char* kMessagePortNotOpened = "Не могу открыть порт";
inline constexpr const char* kMessageEnterFailed = "Не удается перейти\nв режим конфигурирования";
inline constexpr const char* kMessageEraseFailed = "Ошибка при стирании\nконфигурации";
inline constexpr const char* kMessageWriteFailed = "Ошибка записи";
inline constexpr const char* kMessageReadFailed = "Ошибка чтения";
inline constexpr const char* kMessageNoPanel = "Прибор не отвечает";
// Found while looking for the panel, before anything is asked of it.
inline constexpr const char* kMessageLineEchoes =
    "Линия связи возвращает отправленные данные (эхо): вероятно, двухпроводный адаптер без подавления эха. "
    "Обмен с прибором не начат, конфигурация прибора не изменена.";
// Once the erase has gone through, a write that stops short leaves the panel
// without a working configuration; the user must hear of it.
inline constexpr const char* kMessagePartlyWritten =
    "Конфигурация прибора стерта или записана не полностью. Запишите конфигурацию заново.";
// After a failure or a cancel, a panel that did not return to working mode
// may be left in configuration mode, not guarding anything.
inline constexpr const char* kMessageLeaveFailed =
    "Прибор не вернулся в рабочий режим и может оставаться в режиме конфигурирования: перезапустите прибор "
    "или запишите конфигурацию заново.";

// The panel read back after a write holds something else; %d is the block.
inline constexpr const char* kMessageVerifyFailed =
    "Проверка записи: блок %d в приборе отличается от записанного. Запишите конфигурацию заново.";
// kMessageVerifyFailed for block: the box the worker shows and the window's end line.
std::string VerifyFailedText(int block);

// The reason a port did not open, as the installer can act on it.
const char* PortOpenErrorText(PortOpenError error);

// Every callback runs on the worker's thread; a window hands them on to its own.
struct TransferCallbacks {
  std::function<void(TransferStage stage)> stage;                 // StageText gives its text
  std::function<void(int position, int range)> progress;           // blocks done, kTransferProgressRange
  std::function<void(const std::string& message)> message;         // UTF-8; the dialog's message boxes
  std::function<void(LinkResult result)> finished;                 // the worker's last act
};

struct TransferRequest {
  std::string portName;
  TransferMode mode = TransferMode::kWrite;
  std::uint8_t* image = nullptr;  // 57 344 bytes: the source of a write, the destination of a read
  // After a good write, read the panel back before it leaves configuration
  // mode and compare it with the image written.
  bool verify = false;
  // Give up finding the panel after this long (LINK_NO_ANSWER); 0 waits
  // until cancelled, as the dialog does.
  int findTimeoutMs = 0;
};

class TransferWorker {
 public:
  TransferWorker(SerialPort& port, Clock& clock, TransferRequest request, TransferCallbacks callbacks);

  // Set by the user-interface side, read by the worker without a lock.
  std::atomic<bool> started{false};
  std::atomic<bool> cancel{false};

  // The thread function: waits for started or cancel, runs the stages and
  // returns the transfer's result (a link result code).
  LinkResult Run();

  // The progress callback of the block transfers.
  bool OnBlockDone();

  int blockCounter() const { return blockCounter_; }
  // How long the stages took, on the transfer's clock: for the end line.
  std::int64_t elapsedMs() const { return elapsedMs_; }
  bool enteredConfigMode() const { return enteredConfig_; }
  // The panel's configuration was (or may have been) erased and not written whole.
  bool leftIncomplete() const { return incomplete_; }
  // After a write with verify read back whole: -1 when the panel holds
  // exactly the image written, else the first block that differs.
  int firstDifferingBlock() const { return firstDifferingBlock_; }

 private:
  LinkResult RunStages();
  LinkResult FindPanel();
  LinkResult Transfer();
  LinkResult Verify();
  void Stage(TransferStage stage);
  void Message(const std::string& text);

  LinkState link_;
  TransferRequest request_;
  TransferCallbacks callbacks_;
  int blockCounter_ = 0;
  std::int64_t elapsedMs_ = 0;
  bool enteredConfig_ = false;
  bool incomplete_ = false;
  int firstDifferingBlock_ = -1;
};

// The first of the 112 blocks in which two images differ; -1 when none does.
int FirstDifferingBlock(const std::uint8_t* a, const std::uint8_t* b);

}  // namespace t16
