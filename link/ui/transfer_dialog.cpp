#include "link/ui/transfer_dialog.h"

#include <chrono>
#include <system_error>

#include <QCoreApplication>

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/application_title.h"
#include "link/ui/percent_progress_bar.h"

namespace t16 {

TransferDialog::TransferDialog(const LinkSeams& seams, const QString& portName, std::uint8_t* image,
                               TransferMode mode, bool verify, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      seams_(seams),
      portName_(portName),
      port_(seams.makePort()) {
  setObjectName(QStringLiteral("transferDialog"));
  setWindowTitle(QString::fromUtf8(kApplicationTitle));
  setModal(true);

  auto* frame = new QFrame(this);
  frame->setFrameShape(QFrame::Box);
  stage_ = new QLineEdit(frame);
  stage_->setObjectName(QStringLiteral("stage"));
  stage_->setReadOnly(true);
  stage_->setAlignment(Qt::AlignCenter);
  stage_->setFocusPolicy(Qt::NoFocus);
  bar_ = new PercentProgressBar(frame);
  bar_->setObjectName(QStringLiteral("progress"));
  bar_->setRange(0, kTransferProgressRange);
  auto* barFrame = new QFrame(frame);
  barFrame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  auto* barLayout = new QHBoxLayout(barFrame);
  barLayout->setContentsMargins(1, 1, 1, 1);
  barLayout->addWidget(bar_);
  timeLeft_ = new QLabel(frame);
  timeLeft_->setObjectName(QStringLiteral("timeLeft"));
  timeLeft_->setAlignment(Qt::AlignCenter);
  // Room for the line from the start, so that the window keeps its size
  // when the estimate appears.
  timeLeft_->setMinimumHeight(fontMetrics().height());
  cancel_ = new QPushButton(QStringLiteral("Отмена"), frame);
  cancel_->setObjectName(QStringLiteral("cancel"));
  // Enter must not reach the only button.
  cancel_->setAutoDefault(false);
  cancel_->setDefault(false);
  connect(cancel_, &QPushButton::clicked, this, &TransferDialog::reject);

  // Wide enough for the longest stage line: the search with its hint.
  const QString longest = SearchStageText(QString::fromUtf8(kStageFindPanel), 999);
  const int textWidth = fontMetrics().horizontalAdvance(longest) + 24;
  stage_->setMinimumWidth(textWidth);

  auto* inner = new QVBoxLayout(frame);
  inner->addWidget(stage_);
  inner->addWidget(barFrame);
  inner->addWidget(timeLeft_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancel_);
  buttons->addStretch();
  inner->addLayout(buttons);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame);
  outer->setSizeConstraint(QLayout::SetFixedSize);

  searchTicker_.setInterval(1000);
  searchTicker_.setTimerType(Qt::PreciseTimer);
  connect(&searchTicker_, &QTimer::timeout, this, &TransferDialog::searchTick);

  TransferRequest request;
  request.portName = portName.toStdString();
  request.mode = mode;
  request.image = image;
  request.verify = verify && mode == TransferMode::kWrite;
  transfer_ = std::make_unique<TransferWorker>(*port_, *seams_.clock, request, Callbacks());
}

TransferDialog::~TransferDialog() {
  transfer_->cancel = true;
  if (!worker_.joinable()) return;
  // The window goes before the worker's closing command only when its loop
  // was ended from outside (the application quitting). A box the worker
  // waits on is then never shown: dropping the calls it posted here
  // releases it, until it has ended.
  closing_ = true;
  while (!workerEnded_.try_acquire_for(std::chrono::milliseconds(10))) {
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
  }
  worker_.join();
}

TransferCallbacks TransferDialog::Callbacks() {
  TransferCallbacks callbacks;
  // The pace is timed where the blocks go, on the transfer's clock, so that
  // the window's own delays do not enter the estimate.
  callbacks.stage = [this](TransferStage stage) {
    stageBeganUs_ = seams_.clock->NowUs();
    QMetaObject::invokeMethod(this, [this, stage] { ShowStage(stage); }, Qt::QueuedConnection);
  };
  callbacks.progress = [this](int position, int range) {
    const std::int64_t stageElapsedMs = (seams_.clock->NowUs() - stageBeganUs_) / 1000;
    QMetaObject::invokeMethod(
        this, [this, position, range, stageElapsedMs] { showProgress(position, range, stageElapsedMs); },
        Qt::QueuedConnection);
  };
  callbacks.message = [this](const std::string& text) { MessageFromWorker(text); };
  callbacks.finished = [this](int result) {
    QMetaObject::invokeMethod(this, [this, result] { Finish(result); }, Qt::QueuedConnection);
  };
  return callbacks;
}

void TransferDialog::MessageFromWorker(const std::string& text) {
  QMetaObject::invokeMethod(
      this, [this, box = QString::fromStdString(text)] { ShowMessage(box); }, Qt::BlockingQueuedConnection);
}

void TransferDialog::ShowMessage(const QString& text) {
  if (!closing_) seams_.dialogs->Message(this, QString::fromUtf8(kApplicationTitle), text, BoxIcon::Warning, BoxButtons::Ok);
}

void TransferDialog::showProgress(int position, int range, std::int64_t stageElapsedMs) {
  bar_->setPosition(position);
  bar_->setRange(0, range);
  timeLeft_->setText(
      QString::fromStdString(FormatTimeLeft(position, stageElapsedMs, static_cast<int>(kBlockCount))));
  emit blockShown(position);
}

namespace {

// The stages that send or fetch the blocks, each counting them from 0.
bool CountsBlocks(TransferStage stage) {
  return stage == TransferStage::kWrite || stage == TransferStage::kRead || stage == TransferStage::kVerify;
}

}  // namespace

void TransferDialog::ShowStage(TransferStage stage) {
  stageText_ = QString::fromUtf8(StageText(stage));
  stage_->setText(stageText_);
  // The check by reading goes over the 112 blocks again: its bar starts
  // anew rather than standing at 96 % while it runs, and the time left is
  // of the stage the line names, at its own pace.
  if (CountsBlocks(stage)) bar_->setPosition(0);
  timeLeft_->clear();
  if (stage == TransferStage::kFindPanel) {
    searchSeconds_ = 0;
    searchTicker_.start();
  } else {
    searchTicker_.stop();
  }
  emit stageShown(stageText_);
}

// While no panel answers, the seconds spent looking for one say that the
// window is still at work; after a while the likely causes are named, as an
// installer facing a silent panel first needs them.
QString SearchStageText(const QString& stage, int seconds) {
  const QString counted = QStringLiteral("%1 (%2 с)").arg(stage).arg(seconds);
  if (seconds < kNoAnswerHintSeconds) return counted;
  return QStringLiteral("%1: %2").arg(counted, QString::fromUtf8(kNoAnswerHint));
}

void TransferDialog::searchTick() { stage_->setText(SearchStageText(stageText_, ++searchSeconds_)); }

void TransferDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!workerStarted_) StartWorker();
}

// The worker begins once the window that shows its stages and boxes is on
// the screen, and never waits for it.
void TransferDialog::StartWorker() {
  workerStarted_ = true;
  transfer_->started = true;
  try {
    worker_ = std::thread([this] {
      transfer_->Run();
      workerEnded_.release();
    });
  } catch (const std::system_error&) {
    // No thread, no closing command from it: the window ends itself.
    QTimer::singleShot(0, this, [this] {
      ShowMessage(QString::fromUtf8(kMessageNoThread));
      Finish(LINK_IO_ERROR);
    });
  }
}

void TransferDialog::reject() { transfer_->cancel = true; }

void TransferDialog::closeEvent(QCloseEvent* event) {
  if (finished_) {
    QDialog::closeEvent(event);
    return;
  }
  reject();
  event->ignore();
}

void TransferDialog::done(int result) {
  if (finished_) QDialog::done(result);
}

void TransferDialog::Finish(int result) {
  searchTicker_.stop();
  linkResult_ = result;
  finished_ = true;
  QDialog::done(result == LINK_OK ? QDialog::Accepted : QDialog::Rejected);
}

QString TransferEndLine(const TransferDialog& dialog, TransferSummaryKind kind) {
  if (dialog.linkResult() == LINK_OK) {
    return QString::fromStdString(
        FormatTransferSummary(kind, dialog.portName().toStdString(), dialog.blocksDone(), dialog.elapsedMs()));
  }
  if (dialog.firstDifferingBlock() >= 0) return QString::fromStdString(VerifyFailedText(dialog.firstDifferingBlock()));
  return {};
}

}  // namespace t16
