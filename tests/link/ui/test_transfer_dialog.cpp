// The transfer window against t16-panel on a pseudo-terminal, both sped up
// alike: a whole write, the cancels, Enter and "Отмена", a refusal, and the
// event loop serving the window throughout.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <semaphore>
#include <fstream>

#include "tests/link/fake_link.h"
#include "tests/link/ui/link_ui_test_support.h"
#include "tests/link/panel_process.h"
#include "link/ui/percent_progress_bar.h"
#include "link/ui/transfer_dialog.h"

using namespace t16;
using namespace t16::test;
using t16::testing::PanelProcess;
using t16::testing::RandomImage;
using t16::testing::SpedUp;

namespace {

const QString kTitle = QStringLiteral("Конфигуратор Т16");

QStringList Q(std::initializer_list<const char*> texts) {
  QStringList list;
  for (const char* text : texts) list << QString::fromUtf8(text);
  return list;
}

// One run of the window, with what it showed and how well its loop kept up.
struct Run {
  // Set before Go: the port and clock (the system's, sped up, when unset),
  // whether a write is checked by reading, and the end line's kind.
  std::optional<LinkSeams> seams;
  bool verify = false;
  TransferSummaryKind kind = TransferSummaryKind::kWrite;

  QStringList stages;
  std::vector<int> blocks;
  QStringList timeLeft;  // as each block was shown
  QString endLine;
  int dialogResult = -2;
  int linkResult = -2;
  std::vector<ShownBox> boxes;
  QString barText;  // as the window was left
  qint64 longestTickGapMs = 0;
  int ticks = 0;

  // act runs on the window as each stage and block is shown.
  void Go(const QString& port, std::uint8_t* image, TransferMode mode,
          const std::function<void(TransferDialog&, Run&)>& act = {},
          const std::function<void(TransferDialog&)>& beforeExec = {}) {
    LinkSeams used = RecordingSeams(boxes);
    if (seams) {
      used.makePort = seams->makePort;
      used.clock = seams->clock;
    }
    TransferDialog dialog(used, port, image, mode, verify);
    QObject::connect(&dialog, &TransferDialog::stageShown, [&](const QString& stage) {
      stages << stage;
      if (act) act(dialog, *this);
    });
    QObject::connect(&dialog, &TransferDialog::blockShown, [&](int position) {
      blocks.push_back(position);
      timeLeft << dialog.timeLeftLine()->text();
      if (act) act(dialog, *this);
    });
    // A timer that the user interface thread serves while the transfer runs.
    QTimer ticker;
    QElapsedTimer sinceTick;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      if (sinceTick.isValid()) longestTickGapMs = std::max(longestTickGapMs, sinceTick.elapsed());
      sinceTick.start();
      ++ticks;
    });
    ticker.start();
    if (beforeExec) beforeExec(dialog);
    dialogResult = dialog.exec();
    linkResult = dialog.linkResult();
    barText = dialog.progressBar()->shownText();
    endLine = TransferEndLine(dialog, kind);
  }
};

std::vector<std::uint8_t> ReadFile(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A port that never opens, and says when the worker has tried it.
class UnopenablePort : public SerialPort {
 public:
  explicit UnopenablePort(std::binary_semaphore& tried) : tried_(tried) {}
  bool Open(const std::string&) override {
    tried_.release();
    return false;
  }
  void Close() override {}
  bool IsOpen() const override { return false; }
  PortOpenError openError() const override { return PortOpenError::kNoSuchPort; }
  std::size_t Write(const std::uint8_t*, std::size_t) override { return 0; }
  std::size_t Read(std::uint8_t*, std::size_t) override { return 0; }
  void DiscardInput() override {}
  void DrainOutput() override {}

 private:
  std::binary_semaphore& tried_;
};

}  // namespace

class TransferDialogTest : public QObject {
  Q_OBJECT

 private slots:
  // The window over the whole transfer, on the transfer's own clock: the
  // stages, the time left once three blocks of a stage have gone (timed from
  // that stage's start: a check by reading goes about ten times faster than
  // the write before it), and the end line the window's owner shows.
  void endLineAndTimeLeft_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("verify");
    QTest::addColumn<int>("flipBlock");  // -1: the panel keeps what it is sent
    QTest::addColumn<int>("linkResult");
    QTest::addColumn<QStringList>("stages");
    QTest::addColumn<QStringList>("timeLeftAtThirdBlocks");
    QTest::addColumn<QString>("endLine");
    QTest::addColumn<QStringList>("boxes");
    const int write = int(TransferMode::kWrite), read = int(TransferMode::kRead);
    const QStringList written = Q({kStageOpenPort, kStageFindPanel, kStageEnterConfig, kStageErase, kStageWrite,
                                   kStageLeaveConfig});
    const QStringList checked = Q({kStageOpenPort, kStageFindPanel, kStageEnterConfig, kStageErase, kStageWrite,
                                   kStageVerify, kStageLeaveConfig});
    const QString verifyFailed = QStringLiteral(
        "Проверка записи: блок 5 в приборе отличается от записанного. Запишите конфигурацию заново.");
    QTest::newRow("write") << write << false << -1 << int(LINK_OK) << written
                           << QStringList{"осталось около 2 мин 34 с"}
                           << "Конфигурация записана в прибор (COM3): 112 блоков за 2 мин 39 с" << QStringList{};
    QTest::newRow("write checked by reading")
        << write << true << -1 << int(LINK_OK) << checked
        << QStringList{"осталось около 2 мин 34 с", "осталось около 15 с"}
        << "Конфигурация записана в прибор (COM3) и проверена: 112 блоков за 2 мин 54 с" << QStringList{};
    QTest::newRow("a byte changed after the write")
        << write << true << 5 << int(LINK_FAILED) << checked
        << QStringList{"осталось около 2 мин 34 с", "осталось около 15 с"} << verifyFailed
        << QStringList{verifyFailed};
    QTest::newRow("read") << read << false << -1 << int(LINK_OK)
                          << Q({kStageOpenPort, kStageFindPanel, kStageEnterConfig, kStageRead, kStageLeaveConfig})
                          << QStringList{"осталось около 15 с"}
                          << "Конфигурация прочитана из прибора (COM3): 112 блоков за 16 с" << QStringList{};
  }
  void endLineAndTimeLeft() {
    QFETCH(int, mode);
    QFETCH(bool, verify);
    QFETCH(int, flipBlock);
    QFETCH(int, linkResult);
    QFETCH(QStringList, stages);
    QFETCH(QStringList, timeLeftAtThirdBlocks);
    QFETCH(QString, endLine);
    QFETCH(QStringList, boxes);
    PanelSettings settings;
    settings.faults.flipBlock = flipBlock;
    settings.faults.flipOffset = 17;
    ModelledPanel model(settings);
    ConfigImage image = RandomImage(31);
    Run run;
    run.seams = model.Seams();
    run.verify = verify;
    run.kind = mode == int(TransferMode::kRead) ? TransferSummaryKind::kRead
               : verify                         ? TransferSummaryKind::kWriteVerified
                                                : TransferSummaryKind::kWrite;
    run.Go(QStringLiteral("COM3"), image.bytes.data(), TransferMode(mode));

    QCOMPARE(run.linkResult, linkResult);
    QCOMPARE(run.stages, stages);
    QStringList atThird;
    for (std::size_t i = 0; i < run.blocks.size(); ++i) {
      // None before a pace can be told, none once the stage's blocks are done.
      if (run.blocks[i] < kBlocksBeforeEstimate || run.blocks[i] == 112) QCOMPARE(run.timeLeft[i], QString());
      if (run.blocks[i] == kBlocksBeforeEstimate) atThird << run.timeLeft[i];
    }
    QCOMPARE(atThird, timeLeftAtThirdBlocks);
    QVERIFY2(run.endLine == endLine, qPrintable(run.endLine));
    QStringList shown;
    for (const ShownBox& box : run.boxes) shown << box.text;
    QCOMPARE(shown, boxes);
  }

  // The time left as the bar moves, from a pace given directly: none for
  // the first blocks nor after the last, else the rest of the 112 at the
  // pace so far; the bar itself goes on to 96 %.
  void timeLeftFromAScriptedPace_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<qint64>("stageElapsedMs");
    QTest::addColumn<QString>("timeLeft");
    QTest::addColumn<QString>("bar");
    QTest::newRow("first block") << 1 << qint64(1430) << QString() << "0%";
    QTest::newRow("too few to tell") << 2 << qint64(2860) << QString() << "1%";
    QTest::newRow("third block") << 3 << qint64(4290) << "осталось около 2 мин 36 с" << "2%";
    QTest::newRow("half way") << 56 << qint64(80080) << "осталось около 1 мин 20 с" << "48%";
    QTest::newRow("a slower line") << 56 << qint64(168000) << "осталось около 2 мин 48 с" << "48%";
    QTest::newRow("last but one") << 111 << qint64(158730) << "осталось около 1 с" << "95%";
    QTest::newRow("done") << 112 << qint64(160160) << QString() << "96%";
  }
  void timeLeftFromAScriptedPace() {
    QFETCH(int, position);
    QFETCH(qint64, stageElapsedMs);
    QFETCH(QString, timeLeft);
    QFETCH(QString, bar);
    std::vector<ShownBox> boxes;
    ConfigImage image = RandomImage(32);
    TransferDialog dialog(RecordingSeams(boxes), QStringLiteral("COM3"), image.bytes.data(), TransferMode::kWrite);
    dialog.showProgress(position, kTransferProgressRange, stageElapsedMs);
    QCOMPARE(dialog.timeLeftLine()->text(), timeLeft);
    QCOMPARE(dialog.progressBar()->shownText(), bar);
  }

  void wholeWriteLandsInThePanel() {
    QTemporaryDir dir;
    const QString file = dir.filePath("panel.dat");
    PanelProcess panel(SpedUp({"--image", file.toStdString()}));
    QVERIFY(!panel.path.empty());
    ConfigImage image = RandomImage(21);
    Run run;
    run.Go(QString::fromStdString(panel.path), image.bytes.data(), TransferMode::kWrite);
    const auto log = panel.Stop();

    QStringList shown;
    for (const ShownBox& box : run.boxes) shown << box.text;
    QVERIFY2(run.linkResult == LINK_OK && run.boxes.empty(),
             qPrintable(QStringLiteral("result %1, stages %2, boxes %3")
                            .arg(run.linkResult).arg(run.stages.join(u'/'), shown.join(u'/'))));
    QCOMPARE(run.dialogResult, int(QDialog::Accepted));
    QCOMPARE(run.stages, Q({kStageOpenPort, kStageFindPanel, kStageEnterConfig, kStageErase, kStageWrite,
                            kStageLeaveConfig}));
    QCOMPARE(run.blocks.size(), std::size_t(112));
    QCOMPARE(run.blocks.back(), 112);
    QCOMPARE(run.barText, QStringLiteral("96%"));
    QVERIFY(ReadFile(file) == std::vector<std::uint8_t>(image.bytes.begin(), image.bytes.end()));
    QCOMPARE(log.back(), std::string("working mode"));

    // The user-interface thread never waited on the port: its 5 ms timer
    // kept ticking through the whole write, never stopping for as long as a
    // user would notice (a transfer on that thread would stop it throughout).
    qInfo("whole write: %d ticks, the longest gap %lld ms", run.ticks, run.longestTickGapMs);
    QVERIFY2(run.longestTickGapMs < 250, qPrintable(QString::number(run.longestTickGapMs)));
  }

  void cancelWhileNoPanelAnswers() {
    PanelProcess panel(SpedUp({"--silent"}));
    QVERIFY(!panel.path.empty());
    ConfigImage image = RandomImage(23);
    QString searching;
    Run run;
    run.Go(QString::fromStdString(panel.path), image.bytes.data(), TransferMode::kWrite,
           [&](TransferDialog& dialog, Run&) {
             if (dialog.stageLine()->text() != QString::fromUtf8(kStageFindPanel)) return;
             // The seconds of the search tick on the stage line (the window's
             // own tick, given here at once), then the user gives up.
             dialog.searchTick();
             searching = dialog.stageLine()->text();
             dialog.cancelButton()->click();
           });
    const auto log = panel.Stop();
    QCOMPARE(searching, QStringLiteral("Установка связи с прибором (1 с)"));
    QCOMPARE(run.dialogResult, int(QDialog::Rejected));
    QCOMPARE(run.linkResult, int(LINK_CANCELLED));
    QVERIFY(run.boxes.empty());
    QCOMPARE(run.stages, Q({kStageOpenPort, kStageFindPanel}));
  }

  // The ticks are the window's own seconds, given here one after another
  // without waiting for them: the count goes on, and from the tenth second
  // the stage line names what to check.
  void hintWhileNoPanelAnswers() {
    PanelProcess panel(SpedUp({"--silent"}));
    QVERIFY(!panel.path.empty());
    ConfigImage image = RandomImage(29);
    QStringList shown;
    Run run;
    run.Go(QString::fromStdString(panel.path), image.bytes.data(), TransferMode::kWrite,
           [&](TransferDialog& dialog, Run&) {
             if (dialog.stageLine()->text() != QString::fromUtf8(kStageFindPanel)) return;
             for (int second = 1; second <= 11; ++second) {
               dialog.searchTick();
               if (second >= 9) shown << dialog.stageLine()->text();
             }
             dialog.cancelButton()->click();
           });
    panel.Stop();
    QCOMPARE(shown, (QStringList{
                        "Установка связи с прибором (9 с)",
                        "Установка связи с прибором (10 с): проверьте кабель, питание и адрес прибора",
                        "Установка связи с прибором (11 с): проверьте кабель, питание и адрес прибора",
                    }));
    QCOMPARE(run.linkResult, int(LINK_CANCELLED));
    QVERIFY(run.boxes.empty());
  }

  void cancelDuringTheBlocks() {
    PanelProcess panel(SpedUp());
    QVERIFY(!panel.path.empty());
    ConfigImage image = RandomImage(24);
    Run run;
    run.Go(QString::fromStdString(panel.path), image.bytes.data(), TransferMode::kWrite,
           [](TransferDialog& dialog, Run& self) {
             if (!self.blocks.empty() && self.blocks.back() == 2 && !dialog.cancelRequested()) {
               dialog.cancelButton()->click();
             }
           });
    const auto log = panel.Stop();
    QCOMPARE(run.dialogResult, int(QDialog::Rejected));
    QCOMPARE(run.linkResult, int(LINK_CANCELLED));
    QCOMPARE(run.stages.last(), QString::fromUtf8(kStageLeaveConfig));
    // The block under way when the cancel came, if any, and none after it.
    QVERIFY(run.blocks.back() <= 3);
    const long written = t16::testing::CountStarting(log, "write block");
    QVERIFY2(written >= 3 && written <= 4, qPrintable(QString::number(written)));
    QCOMPARE(log.back(), std::string("working mode"));
    const std::vector<ShownBox> expected = {{kTitle, QString::fromUtf8(kMessagePartlyWritten)}};
    QVERIFY(run.boxes == expected);
  }

  void cancelBeforeTheWorkerStarts() {
    PanelProcess panel(SpedUp());
    QVERIFY(!panel.path.empty());
    ConfigImage image = RandomImage(25);
    Run run;
    run.Go(QString::fromStdString(panel.path), image.bytes.data(), TransferMode::kWrite, {},
           [](TransferDialog& dialog) { dialog.cancelButton()->click(); });
    const auto log = panel.Stop();
    QCOMPARE(run.dialogResult, int(QDialog::Rejected));
    QCOMPARE(run.linkResult, int(LINK_CANCELLED));
    QVERIFY(run.stages.isEmpty());
    QVERIFY(run.boxes.empty());
    QVERIFY(log.empty());
  }

  // Enter, Esc and "Отмена" leave the window open; only the transfer's end
  // closes it, and only "Отмена" and Esc ask for that end.
  void keysAndCancelDoNotCloseTheWindow() {
    PanelProcess panel(SpedUp());
    QVERIFY(!panel.path.empty());
    ConfigImage image = RandomImage(26);
    bool openAfterEnter = false, cancelAfterEnter = true, openAfterEsc = false, openAfterCancel = false;
    Run run;
    run.Go(QString::fromStdString(panel.path), image.bytes.data(), TransferMode::kWrite,
           [&, tried = false](TransferDialog& dialog, Run& self) mutable {
             if (self.blocks.size() != 1 || tried) return;
             tried = true;
             QTest::keyClick(&dialog, Qt::Key_Return);
             QTest::keyClick(&dialog, Qt::Key_Enter);
             openAfterEnter = dialog.isVisible();
             cancelAfterEnter = dialog.cancelRequested();
             QTest::keyClick(&dialog, Qt::Key_Escape);
             openAfterEsc = dialog.isVisible() && dialog.cancelRequested();
             dialog.cancelButton()->click();
             dialog.close();
             openAfterCancel = dialog.isVisible();
           });
    panel.Stop();
    QVERIFY(openAfterEnter);
    QVERIFY(!cancelAfterEnter);
    QVERIFY(openAfterEsc);
    QVERIFY(openAfterCancel);
    QCOMPARE(run.linkResult, int(LINK_CANCELLED));
  }

  void refusalOfConfigurationMode() {
    PanelProcess panel(SpedUp({"--refuse-config"}));
    QVERIFY(!panel.path.empty());
    ConfigImage image = RandomImage(27);
    Run run;
    run.Go(QString::fromStdString(panel.path), image.bytes.data(), TransferMode::kWrite);
    const auto log = panel.Stop();
    QCOMPARE(run.dialogResult, int(QDialog::Rejected));
    QCOMPARE(run.linkResult, int(LINK_REFUSED));
    QCOMPARE(run.stages, Q({kStageOpenPort, kStageFindPanel, kStageEnterConfig}));
    const std::vector<ShownBox> expected = {{kTitle, QStringLiteral("Не удается перейти\nв режим конфигурирования")}};
    QVERIFY(run.boxes == expected);
    QCOMPARE(t16::testing::CountStarting(log, "erase"), 0L);
  }

  // A window whose loop is ended from outside goes while its worker is
  // about to wait on a box ("Не могу открыть порт"): it goes at once, the
  // box unshown, instead of each side waiting for the other.
  void windowGoingWhileTheWorkerWaitsOnABox() {
    std::vector<ShownBox> boxes;
    std::binary_semaphore tried{0};
    LinkSeams seams = RecordingSeams(boxes);
    seams.makePort = [&] { return std::make_unique<UnopenablePort>(tried); };
    ConfigImage image = RandomImage(30);
    auto dialog = std::make_unique<TransferDialog>(seams, QStringLiteral("/dev/ttyS0"), image.bytes.data(),
                                                   TransferMode::kRead);
    dialog->show();
    tried.acquire();
    dialog.reset();
    QVERIFY(boxes.empty());
  }

  void portThatDoesNotOpen() {
    ConfigImage image = RandomImage(28);
    Run run;
    run.Go(QStringLiteral("/nonexistent/tty"), image.bytes.data(), TransferMode::kRead);
    QCOMPARE(run.linkResult, int(LINK_NO_ANSWER));
    QCOMPARE(run.stages, Q({kStageOpenPort}));
    const std::vector<ShownBox> expected = {{kTitle, QStringLiteral("Не могу открыть порт\nТакого порта нет")}};
    QVERIFY(run.boxes == expected);
  }
};

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TransferDialogTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_transfer_dialog.moc"
