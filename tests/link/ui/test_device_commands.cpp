// The panel commands of the main window and the port choice, on the real
// windows: the listing of t16-panel's emulators, the port dialog, and Write
// to device, Read from device and Compare with device against the panel's
// model in-process (the transfer window's own tests drive a pseudo-terminal).
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>

#include <fstream>

#include "tests/app/app_test_support.h"
#include "app/editor_view.h"
#include "tests/link/ui/link_ui_test_support.h"
#include "app/main_window.h"
#include "app/message_pane.h"
#include "app/options_dialog.h"
#include "tests/link/panel_process.h"
#include "link/ui/port_dialog.h"
#include "link/ui/transfer_dialog.h"

using namespace t16;
using namespace t16::test;
using t16::testing::PanelProcess;

namespace {

bool Lists(const std::vector<PortInfo>& ports, const std::string& name) {
  return std::any_of(ports.begin(), ports.end(), [&](const PortInfo& p) { return p.name == name && p.emulator; });
}

// Any name: the modelled panel is behind every port.
const QString kPort = QStringLiteral("/dev/ttyUSB0");

QByteArray ImageBytes(const ConfigImage& image) {
  return QByteArray(reinterpret_cast<const char*>(image.bytes.data()), qsizetype(image.bytes.size()));
}

QByteArray MemoryBytes(PanelEmulator& panel) {
  return QByteArray(reinterpret_cast<const char*>(panel.memory().data()), qsizetype(panel.memory().size()));
}

// Chooses port in the port dialog once it shows.
void ChooseInPortDialog(const QString& port) {
  WhenShown<PortDialog>([port](PortDialog* dialog) {
    dialog->portList()->setEditText(port);
    dialog->findChild<QPushButton*>(QStringLiteral("choose"))->click();
  });
}

// A good transfer's end line begins with head; its time is the modelled
// line's (the transfer window's tests pin it), so only its form is checked.
QRegularExpression EndLineOfGoodTransfer(const QString& head) {
  return QRegularExpression(QStringLiteral("^%1: 112 блоков за (\\d+ мин )?\\d+ с$").arg(QRegularExpression::escape(head)));
}

// The last transfer's end line, under the compiler's messages in the shown
// pane and in the status bar alike, where it takes the idle prompt's place.
void VerifyEndLine(const MainWindow& window, const QRegularExpression& line) {
  QVERIFY(window.messagePaneVisible());
  const QListWidget* list = window.messagePane()->list();
  QVERIFY(list->count() > 0);
  const QString last = list->item(list->count() - 1)->text();
  QVERIFY2(line.match(last).hasMatch(), qPrintable(last));
  QVERIFY(!window.transferLine()->isHidden());
  QCOMPARE(window.transferLine()->text(), last);
  QVERIFY(window.idleLabel()->isHidden());
}

}  // namespace

class DeviceCommandsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    QSettings().clear();
    dir_ = std::make_unique<QTemporaryDir>();
    source_ = dir_->filePath(QStringLiteral("guarded_zone.t16"));
    QVERIFY(QFile::copy(QStringLiteral(T16_EXAMPLES_DIR "/guarded_zone.t16"), source_));
    QFile(source_).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    dialogs_ = std::make_unique<ScriptedDialogs>();
    window_ = std::make_unique<MainWindow>(*dialogs_);
    QVERIFY(window_->LoadDocument(source_));
  }
  void cleanup() {
    window_.reset();
    dialogs_.reset();
  }

  void emulatorIsListedWhileItRuns() {
    // A file left by an emulator that died: nobody holds its lock.
    const QString announcements = qEnvironmentVariable("XDG_RUNTIME_DIR") + "/t16-panel";
    QVERIFY(QDir().mkpath(announcements));
    WriteBytes(announcements + "/999999999", "/dev/null\n");
    std::string path;
    {
      PanelProcess panel({});
      QVERIFY(!panel.path.empty());
      path = panel.path;
      const auto ports = ListPorts();
      QVERIFY(Lists(ports, path));
      QVERIFY(!Lists(ports, "/dev/null"));
      // After the real ports.
      QVERIFY(ports.back().emulator);
      PortDialog dialog([&] { return ports; }, {}, nullptr);
      QVERIFY(dialog.portList()->findText(QStringLiteral("Эмулятор прибора (%1)").arg(QString::fromStdString(path))) >= 0);
      const auto names = EnumerateComPorts();
      QVERIFY(std::find(names.begin(), names.end(), path) != names.end());
    }
    QVERIFY(!Lists(ListPorts(), path));
    QVERIFY(!QFileInfo::exists(announcements + "/" + QString::number(getpid())));
  }

  void portLabels() {
    QCOMPARE(PortLabel({"/dev/ttyUSB0", "USB-Serial Controller", false}),
             QStringLiteral("/dev/ttyUSB0 — USB-Serial Controller"));
    QCOMPARE(PortLabel({"/dev/ttyS0", "", false}), QStringLiteral("/dev/ttyS0"));
    QCOMPARE(PortLabel({"/dev/pts/7", "", true}), QStringLiteral("Эмулятор прибора (/dev/pts/7)"));
  }

  // The last port chosen comes first next time; a typed path is taken as it
  // is; "Выход" chooses nothing, also when there is no port at all.
  void portChoice() {
    LinkSeams& seams = window_->linkSeams();
    const std::vector<PortInfo> ports = {{"/dev/ttyS0", "", false}, {"/dev/ttyUSB0", "FT232R USB UART", false}};
    seams.listPorts = [&] { return ports; };
    std::vector<QString> listed;
    WhenShown<PortDialog>([&](PortDialog* dialog) {
      QCOMPARE(dialog->windowTitle(), QStringLiteral("Выбор COM-порта"));
      for (int i = 0; i < dialog->portList()->count(); ++i) listed.push_back(dialog->portList()->itemText(i));
      dialog->portList()->setCurrentIndex(1);
      dialog->findChild<QPushButton*>(QStringLiteral("choose"))->click();
    });
    QCOMPARE(ChoosePort(seams, window_.get()), std::optional<QString>(QStringLiteral("/dev/ttyUSB0")));
    QCOMPARE(listed, (std::vector<QString>{"/dev/ttyS0", "/dev/ttyUSB0 — FT232R USB UART"}));

    QString preselected;
    WhenShown<PortDialog>([&](PortDialog* dialog) {
      preselected = dialog->portName();
      dialog->portList()->setEditText(QStringLiteral("/dev/ttyACM3"));
      dialog->findChild<QPushButton*>(QStringLiteral("choose"))->click();
    });
    QCOMPARE(ChoosePort(seams, window_.get()), std::optional<QString>(QStringLiteral("/dev/ttyACM3")));
    QCOMPARE(preselected, QStringLiteral("/dev/ttyUSB0"));

    WhenShown<PortDialog>([](PortDialog* dialog) { dialog->findChild<QPushButton*>(QStringLiteral("quit"))->click(); });
    QCOMPARE(ChoosePort(seams, window_.get()), std::nullopt);
    QVERIFY(dialogs_->boxes.empty());

    seams.listPorts = [] { return std::vector<PortInfo>{}; };
    WhenShown<PortDialog>([](PortDialog* dialog) { dialog->findChild<QPushButton*>(QStringLiteral("quit"))->click(); });
    QCOMPARE(ChoosePort(seams, window_.get()), std::nullopt);
    QVERIFY(dialogs_->boxes.empty());
  }

  // Each message and stage of the link is explained in both language
  // references, a message of several lines line by line.
  void referencesNameEveryLinkMessage_data() {
    QTest::addColumn<QString>("message");
    for (const char* text : {kStageOpenPort, kStageFindPanel, kStageEnterConfig, kStageErase, kStageWrite, kStageRead,
                             kStageVerify, kStageLeaveConfig, kMessagePortNotOpened, kMessageEnterFailed,
                             kMessageEraseFailed, kMessageWriteFailed, kMessageReadFailed, kMessageNoPanel,
                             kMessagePartlyWritten, kMessageLeaveFailed, kMessageNoThread, kNoPortsMessage,
                             kNoAnswerHint}) {
      QTest::newRow(text) << QString::fromUtf8(text);
    }
  }
  void referencesNameEveryLinkMessage() {
    QFETCH(QString, message);
    for (const char* name : {"language.md", "language.ru.md"}) {
      QFile file(QStringLiteral(T16_SOURCE_DIR "/docs/") + QString::fromLatin1(name));
      QVERIFY(file.open(QIODevice::ReadOnly));
      const QString reference = QString::fromUtf8(file.readAll());
      for (const QString& line : message.split(u'\n')) {
        QVERIFY2(reference.contains(line), qPrintable(QStringLiteral("%1 lacks %2").arg(name, line)));
      }
    }
  }

  void writeOfASourceWithErrorsIsRefused() {
    bool listed = false;
    window_->linkSeams().listPorts = [&] {
      listed = true;
      return std::vector<PortInfo>{};
    };
    window_->editor()->appendPlainText(QStringLiteral("ЕСЛИ ;"));
    window_->findChild<QAction*>("actionWriteToDevice")->trigger();
    dialogs_->VerifyOnlyBox(QStringLiteral("Внимание!"), QStringLiteral("Компиляция не выполнена. Запись не возможна."),
                            BoxIcon::Warning);
    QVERIFY(!listed);
    QVERIFY(window_->messagePaneVisible());
  }

  // Write, compare, read back: what the panel holds is the compiled image,
  // and a panel that differs is said to, at the first byte that does.
  void writeThenCompareAndReadBack() {
    ModelledPanel model;
    Connect(model);
    const QString port = kPort;
    QAction* write = window_->findChild<QAction*>("actionWriteToDevice");
    QVERIFY(write->isEnabled());
    ChooseInPortDialog(port);
    write->trigger();
    QVERIFY(dialogs_->boxes.empty());
    const QByteArray compiled = ImageBytes(window_->compilerState().image);
    QCOMPARE(MemoryBytes(*model.panel), compiled);
    VerifyEndLine(*window_, EndLineOfGoodTransfer(QStringLiteral("Конфигурация записана в прибор (%1)").arg(port)));

    ChooseInPortDialog(port);
    window_->findChild<QAction*>("actionCompareWithDevice")->trigger();
    dialogs_->VerifyOnlyBox(QStringLiteral("Конфигуратор Т16"),
                            QStringLiteral("Конфигурация прибора совпадает с откомпилированной."), BoxIcon::Information);
    VerifyEndLine(*window_, EndLineOfGoodTransfer(QStringLiteral("Конфигурация прибора (%1) сравнена").arg(port)));

    dialogs_->boxes.clear();
    const QString code = dir_->filePath("read.dat");
    dialogs_->fileNames.push_back(code);
    ChooseInPortDialog(port);
    window_->findChild<QAction*>("actionReadFromDevice")->trigger();
    QCOMPARE(ReadBytes(code), compiled);
    dialogs_->VerifyOnlyBox(QStringLiteral("Конфигуратор Т16"),
                            QStringLiteral("Конфигурация прибора сохранена.\nКонтрольная сумма верна."),
                            BoxIcon::Information);
    VerifyEndLine(*window_, EndLineOfGoodTransfer(QStringLiteral("Конфигурация прочитана из прибора (%1)").arg(port)));
    QCOMPARE(dialogs_->fileRequests.back().defaultSuffix, QStringLiteral("dat"));

    // A panel one byte off, in block 5 at offset 17, with its CRC no longer right.
    QByteArray changed = compiled;
    changed[5 * 512 + 17] = char(changed[5 * 512 + 17] ^ 0x01);
    ModelledPanel other;
    std::copy(changed.begin(), changed.end(), other.panel->memory().begin());
    Connect(other);
    dialogs_->boxes.clear();
    ChooseInPortDialog(port);
    window_->findChild<QAction*>("actionCompareWithDevice")->trigger();
    dialogs_->VerifyOnlyBox(QStringLiteral("Конфигуратор Т16"),
                            QStringLiteral("Конфигурация прибора не совпадает с откомпилированной.\n"
                                           "Первое отличие: блок 5, смещение 17."),
                            BoxIcon::Warning);
    dialogs_->boxes.clear();
    dialogs_->fileNames.push_back(code);
    ChooseInPortDialog(port);
    window_->findChild<QAction*>("actionReadFromDevice")->trigger();
    QCOMPARE(ReadBytes(code), changed);
    QCOMPARE(dialogs_->boxes.size(), std::size_t(1));
    QVERIFY(dialogs_->boxes[0].text.contains(QStringLiteral("Контрольная сумма неверна")));
  }

  // "Проверять запись чтением", set in "Параметры": the write is read back
  // block by block before the panel returns to working mode, and the end
  // line says whether the panel holds exactly the image compiled, or the
  // first block that differs; a box comes only with the failure.
  void writeCheckedByReading_data() {
    QTest::addColumn<int>("flipBlock");  // -1: the panel keeps what it is sent
    QTest::addColumn<QString>("endLine");  // empty: a good transfer's
    QTest::addColumn<QStringList>("boxes");
    const QString changed = QStringLiteral(
        "Проверка записи: блок 5 в приборе отличается от записанного. Запишите конфигурацию заново.");
    QTest::newRow("the panel holds the image") << -1 << QString() << QStringList{};
    QTest::newRow("a byte changed after the write") << 5 << changed << QStringList{changed};
  }
  void writeCheckedByReading() {
    QFETCH(int, flipBlock);
    QFETCH(QString, endLine);
    QFETCH(QStringList, boxes);
    WhenShown<OptionsDialog>([](OptionsDialog* dialog) {
      QVERIFY(!dialog->verifyWriteBox()->isChecked());
      dialog->verifyWriteBox()->setChecked(true);
      dialog->accept();
    });
    window_->OptionsCommand();
    QCOMPARE(QSettings().value("Link/VerifyWrite").toBool(), true);

    PanelSettings settings;
    settings.faults.flipBlock = flipBlock;
    settings.faults.flipOffset = 17;
    ModelledPanel model(settings);
    Connect(model);
    const QString port = kPort;
    ChooseInPortDialog(port);
    window_->findChild<QAction*>("actionWriteToDevice")->trigger();
    const std::vector<std::string>& log = *model.log;
    QStringList shown;
    for (const auto& box : dialogs_->boxes) shown << box.text;
    QCOMPARE(shown, boxes);
    VerifyEndLine(*window_,
                  endLine.isEmpty()
                      ? EndLineOfGoodTransfer(QStringLiteral("Конфигурация записана в прибор (%1) и проверена").arg(port))
                      : QRegularExpression(QStringLiteral("^%1$").arg(QRegularExpression::escape(endLine))));
    const auto firstRead = std::find(log.begin(), log.end(), std::string("read block 0"));
    QVERIFY(firstRead != log.end());
    QCOMPARE(t16::testing::CountStarting({log.begin(), firstRead}, "write block"), 112L);
    QCOMPARE(t16::testing::CountStarting(log, "read block"), 112L);
    QCOMPARE(log.back(), std::string("working mode"));
  }

  // "Прочитать из прибора..." asks for the file before the panel: a cancelled
  // choice, or a file that could not be saved, ends the command before the
  // port is chosen, and the panel sees no frame.
  void readAsksForTheFileFirst_data() {
    QTest::addColumn<QString>("name");  // in the test's folder; empty cancels
    QTest::addColumn<QString>("box");
    QTest::newRow("cancelled") << QString() << QString();
    QTest::newRow("no such folder") << "missing/read.dat" << "Не могу создать файл";
    QTest::newRow("a folder") << "." << "Не могу создать файл";
  }
  void readAsksForTheFileFirst() {
    QFETCH(QString, name);
    QFETCH(QString, box);
    ModelledPanel model;
    Connect(model);
    bool listed = false;
    window_->linkSeams().listPorts = [&] {
      listed = true;
      return ListPorts();
    };
    // Should the port dialog show after all, the panel is chosen, and its
    // log tells.
    QTimer chooser;
    chooser.setInterval(5);
    QObject::connect(&chooser, &QTimer::timeout, [&] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<PortDialog*>(widget);
        if (!dialog || !dialog->isVisible()) continue;
        dialog->portList()->setEditText(kPort);
        dialog->findChild<QPushButton*>(QStringLiteral("choose"))->click();
      }
    });
    chooser.start();
    dialogs_->fileNames.push_back(name.isEmpty() ? QString() : dir_->filePath(name));
    window_->findChild<QAction*>("actionReadFromDevice")->trigger();
    chooser.stop();
    QCOMPARE(dialogs_->fileRequests.size(), std::size_t(1));
    QVERIFY(!listed);
    QCOMPARE(*model.log, std::vector<std::string>{});
    dialogs_->VerifyOnlyBox(QStringLiteral("Ошибка"), box, BoxIcon::Warning);
  }

  // A read that fails writes no file: the name asked for first stays unused,
  // and the end line of an earlier transfer is gone from the status bar.
  void failedReadSavesNothing() {
    window_->transferLine()->setText(QStringLiteral("Конфигурация записана в прибор (COM1): 112 блоков за 2 мин 40 с"));
    window_->transferLine()->show();
    window_->idleLabel()->hide();
    PanelSettings settings;
    settings.faults.refuseConfig = true;
    ModelledPanel model(settings);
    Connect(model);
    const QString code = dir_->filePath("read.dat");
    dialogs_->fileNames.push_back(code);
    ChooseInPortDialog(kPort);
    window_->findChild<QAction*>("actionReadFromDevice")->trigger();
    QCOMPARE(dialogs_->fileRequests.size(), std::size_t(1));
    QVERIFY(!QFileInfo::exists(code));
    dialogs_->VerifyOnlyBox(QStringLiteral("Конфигуратор Т16"), QStringLiteral("Не удается перейти\nв режим конфигурирования"),
                            BoxIcon::Warning);
    QVERIFY(window_->transferLine()->isHidden());
    QCOMPARE(window_->transferLine()->text(), QString());
    QVERIFY(!window_->idleLabel()->isHidden());
  }

 private:
  // The window's transfers go to model, whichever port is chosen.
  void Connect(const ModelledPanel& model) {
    const LinkSeams seams = model.Seams();
    window_->linkSeams().clock = seams.clock;
    window_->linkSeams().makePort = seams.makePort;
  }

  std::unique_ptr<QTemporaryDir> dir_;
  QString source_;
  std::unique_ptr<ScriptedDialogs> dialogs_;
  std::unique_ptr<MainWindow> window_;
};

int main(int argc, char** argv) {
  t16::test::IsolateSettings();
  QApplication app(argc, argv);
  t16::SetApplicationIdentity();
  DeviceCommandsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_device_commands.moc"
