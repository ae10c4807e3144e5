// The window of a transfer: the stage line, the bar, the time left and
// "Отмена". The
// transfer runs on a thread of its own, started when the window shows, and
// reaches the window only through queued calls (a box through a blocking
// one, as the worker waits for it to be closed); the window closes only when
// the transfer says it has ended, and joins its thread when it goes.
#pragma once

#include <cstdint>
#include <memory>
#include <semaphore>
#include <thread>

#include <QDialog>
#include <QString>
#include <QTimer>

#include "link/ui/link_seams.h"
#include "link/transfer.h"
#include "link/transfer_report.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace t16 {

class PercentProgressBar;

inline constexpr const char* kMessageNoThread = "Не удается начать обмен с прибором";
// What the stage line adds once the panel has been looked for this long.
inline constexpr int kNoAnswerHintSeconds = 10;
inline constexpr const char* kNoAnswerHint = "проверьте кабель, питание и адрес прибора";

// The stage line while the panel is looked for, after seconds of it.
QString SearchStageText(const QString& stage, int seconds);

class TransferDialog : public QDialog {
  Q_OBJECT

 public:
  // image: 57 344 bytes, the source of a write or the destination of a read,
  // which must outlive the dialog; verify: a write is read back and
  // compared before the panel leaves configuration mode. The transfer
  // starts when the window is shown.
  TransferDialog(const LinkSeams& seams, const QString& portName, std::uint8_t* image, TransferMode mode,
                 bool verify = false, QWidget* parent = nullptr);
  ~TransferDialog() override;

  // The transfer's link result; -1 until it has ended.
  int linkResult() const { return linkResult_; }
  bool cancelRequested() const { return transfer_->cancel.load(); }

  QLineEdit* stageLine() const { return stage_; }
  PercentProgressBar* progressBar() const { return bar_; }
  QLabel* timeLeftLine() const { return timeLeft_; }
  QPushButton* cancelButton() const { return cancel_; }

  // What the transfer did, once it has ended: for the end line.
  const QString& portName() const { return portName_; }
  int blocksDone() const { return transfer_->blockCounter(); }
  std::int64_t elapsedMs() const { return transfer_->elapsedMs(); }
  int firstDifferingBlock() const { return transfer_->firstDifferingBlock(); }

  // A block of the stage under way is done, stageElapsedMs after the stage
  // began on the transfer's clock: the bar moves and, once the pace can be
  // told, the time left is shown.
  void showProgress(int position, int range, std::int64_t stageElapsedMs);

  // One second more of looking for the panel: the window's ticker calls it
  // once a second while no panel answers.
  void searchTick();

  // Enter does nothing; "Отмена", Esc and the window's close only ask the
  // transfer to stop.
  void accept() override {}
  void reject() override;
  void done(int result) override;

 signals:
  void stageShown(const QString& stage);
  void blockShown(int position);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  TransferCallbacks Callbacks();
  void ShowStage(TransferStage stage);
  void ShowMessage(const QString& text);
  void Finish(int result);
  void StartWorker();
  // On the worker's thread: shows the box and waits until it is closed.
  void MessageFromWorker(const std::string& text);

  LinkSeams seams_;
  QString portName_;
  std::unique_ptr<SerialPort> port_;
  std::unique_ptr<TransferWorker> transfer_;
  std::thread worker_;
  int linkResult_ = -1;
  bool finished_ = false;

  bool workerStarted_ = false;
  std::binary_semaphore workerEnded_{0};
  // The window is going: the worker's boxes are no longer shown.
  bool closing_ = false;

  // When the stage under way began, on the transfer's clock; the worker's
  // thread alone reads and writes it.
  std::int64_t stageBeganUs_ = 0;

  QString stageText_;
  int searchSeconds_ = 0;
  QTimer searchTicker_;

  QLineEdit* stage_ = nullptr;
  PercentProgressBar* bar_ = nullptr;
  QLabel* timeLeft_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

// The line the window's owner shows when the transfer has ended: kind's
// summary after a good transfer, the first block that differs after a
// write its check by reading found changed, else empty (the transfer's
// boxes said what went wrong).
QString TransferEndLine(const TransferDialog& dialog, TransferSummaryKind kind);

}  // namespace t16
