// The transfer window against t16-panel on a pseudo-terminal, both sped up
// alike: a whole write, the cancels, Enter and "Отмена", a refusal, and the
// event loop serving the window throughout.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <semaphore>
#include <fstream>

#include "fake_link.h"
#include "link_ui_test_support.h"
#include "panel_process.h"
#include "percent_progress_bar.h"
#include "transfer_dialog.h"

using namespace t16;
using namespace t16::test;
using t16::testing::PanelProcess;
using t16::testing::RandomImage;

namespace {

const QString kTitle = QStringLiteral("Конфигуратор Т16");

std::vector<std::string> PanelOptions(std::vector<std::string> more = {}) {
  std::vector<std::string> options = {"--speed-up", std::to_string(t16::testing::kSpeedUp)};
  options.insert(options.end(), more.begin(), more.end());
  return options;
}

QStringList Q(std::initializer_list<const char*> texts) {
  QStringList list;
  for (const char* text : texts) list << QString::fromUtf8(text);
  return list;
}

// One run of the window, with what it showed and how well its loop kept up.
struct Run {
  QStringList stages;
  std::vector<int> blocks;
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
    TransferDialog dialog(RecordingSeams(boxes), port, image, mode);
    QObject::connect(&dialog, &TransferDialog::stageShown, [&](const QString& stage) {
      stages << stage;
      if (act) act(dialog, *this);
    });
    QObject::connect(&dialog, &TransferDialog::blockShown, [&](int position) {
      blocks.push_back(position);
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
  void wholeWriteLandsInThePanel() {
    QTemporaryDir dir;
    const QString file = dir.filePath("panel.dat");
    PanelProcess panel(PanelOptions({"--image", file.toStdString()}));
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
    PanelProcess panel(PanelOptions({"--silent"}));
    QVERIFY(!panel.path.empty());
    ConfigImage image = RandomImage(23);
    QString searching;
    Run run;
    run.Go(QString::fromStdString(panel.path), image.bytes.data(), TransferMode::kWrite,
           [&](TransferDialog& dialog, Run&) {
             if (dialog.stageLine()->text() != QString::fromUtf8(kStageFindPanel)) return;
             // The seconds of the search tick on the stage line, then the user gives up.
             QTimer::singleShot(1400, &dialog, [&] {
               searching = dialog.stageLine()->text();
               dialog.cancelButton()->click();
             });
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
    PanelProcess panel(PanelOptions({"--silent"}));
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
    PanelProcess panel(PanelOptions());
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
    PanelProcess panel(PanelOptions());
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
    PanelProcess panel(PanelOptions());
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
    PanelProcess panel(PanelOptions({"--refuse-config"}));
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
