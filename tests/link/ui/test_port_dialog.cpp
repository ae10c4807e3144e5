// The port dialog on its own: which port it offers first, "Обновить" after an
// adapter is plugged in, and a computer with no port at all, where a device
// path can still be typed.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>

#include "tests/app/app_test_support.h"
#include "tests/link/ui/link_ui_test_support.h"
#include "app/main_window.h"
#include "link/ui/port_dialog.h"

using namespace t16;
using namespace t16::test;

Q_DECLARE_METATYPE(std::vector<t16::PortInfo>)

namespace {

const PortInfo kSerial{"/dev/ttyS0", "", false};
const PortInfo kUsb{"/dev/ttyUSB0", "FT232R USB UART", false};

PortInfo Emulator(const char* path) { return {path, "", true}; }

QStringList Items(const QComboBox* list) {
  QStringList items;
  for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
  return items;
}

QPushButton* Button(QWidget* dialog, const char* name) { return dialog->findChild<QPushButton*>(QString::fromLatin1(name)); }

}  // namespace

class PortDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { QSettings().clear(); }

  void preselection_data() {
    QTest::addColumn<std::vector<PortInfo>>("ports");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("emulator");
    QTest::addColumn<int>("preselected");
    const std::vector<PortInfo> withEmulators = {kSerial, kUsb, Emulator("/dev/pts/9"), Emulator("/dev/pts/11")};
    QTest::newRow("the port itself") << withEmulators << "/dev/ttyUSB0" << false << 1;
    QTest::newRow("the same emulator") << withEmulators << "/dev/pts/11" << true << 3;
    QTest::newRow("an emulator restarted elsewhere") << withEmulators << "/dev/pts/4" << true << 2;
    QTest::newRow("no emulator running now") << std::vector<PortInfo>{kSerial, kUsb} << "/dev/pts/4" << true << -1;
    QTest::newRow("an unplugged adapter is no emulator") << withEmulators << "/dev/ttyUSB1" << false << -1;
    QTest::newRow("nothing remembered") << withEmulators << "" << false << -1;
    QTest::newRow("no ports") << std::vector<PortInfo>{} << "/dev/pts/4" << true << -1;
  }
  void preselection() {
    QFETCH(std::vector<PortInfo>, ports);
    QFETCH(QString, name);
    QFETCH(bool, emulator);
    QFETCH(int, preselected);
    QCOMPARE(PreselectedPort(ports, {name, emulator}), preselected);
  }

  // An emulator chosen once is offered again after it was restarted on
  // another pseudo-terminal, not the first serial port.
  void restartedEmulatorIsOfferedThroughTheSettings() {
    std::vector<ShownBox> boxes;
    LinkSeams seams = RecordingSeams(boxes);
    std::vector<PortInfo> ports = {kSerial, Emulator("/dev/pts/3")};
    seams.listPorts = [&] { return ports; };
    WhenShown<PortDialog>([](PortDialog* dialog) {
      dialog->portList()->setCurrentIndex(1);
      Button(dialog, "choose")->click();
    });
    QCOMPARE(ChoosePort(seams, nullptr), std::optional<QString>(QStringLiteral("/dev/pts/3")));

    ports = {kSerial, kUsb, Emulator("/dev/pts/8")};
    QString offered;
    WhenShown<PortDialog>([&](PortDialog* dialog) {
      offered = dialog->portList()->currentText();
      Button(dialog, "choose")->click();
    });
    QCOMPARE(ChoosePort(seams, nullptr), std::optional<QString>(QStringLiteral("/dev/pts/8")));
    QCOMPARE(offered, QStringLiteral("Эмулятор прибора (/dev/pts/8)"));
    QVERIFY(boxes.empty());
  }

  // "Обновить" lists again: a port plugged in after the dialog opened shows,
  // one pulled out goes, and the choice stays where it is still listed.
  void refreshListsAgainKeepingTheChoice() {
    std::vector<PortInfo> ports = {kSerial};
    int listings = 0;
    PortDialog dialog(
        [&] {
          ++listings;
          return ports;
        },
        {}, nullptr);
    QCOMPARE(Items(dialog.portList()), QStringList{"/dev/ttyS0"});
    QVERIFY(dialog.noPortsLabel()->isHidden());
    QCOMPARE(dialog.refreshButton()->text(), QStringLiteral("Обновить"));

    ports = {Emulator("/dev/pts/2"), kSerial, kUsb};
    dialog.refreshButton()->click();
    QCOMPARE(Items(dialog.portList()),
             (QStringList{"Эмулятор прибора (/dev/pts/2)", "/dev/ttyS0", "/dev/ttyUSB0 — FT232R USB UART"}));
    QCOMPARE(dialog.portName(), QStringLiteral("/dev/ttyS0"));

    dialog.portList()->setCurrentIndex(2);
    ports = {kSerial};
    dialog.refreshButton()->click();
    QCOMPARE(Items(dialog.portList()), QStringList{"/dev/ttyS0"});
    QCOMPARE(dialog.portName(), QStringLiteral("/dev/ttyS0"));

    ports = {};
    dialog.refreshButton()->click();
    QCOMPARE(dialog.portList()->count(), 0);
    QVERIFY(!dialog.noPortsLabel()->isHidden());
    QCOMPARE(listings, 4);
  }

  // No port at all: the dialog opens all the same and says so; "Выбрать"
  // with nothing typed does nothing, a typed device path is taken and
  // remembered, and no message box interrupts.
  void noPortsLetsAPathBeTyped() {
    std::vector<ShownBox> boxes;
    LinkSeams seams = RecordingSeams(boxes);
    seams.listPorts = [] { return std::vector<PortInfo>{}; };
    QString said;
    bool openAfterEmptyChoice = false;
    WhenShown<PortDialog>([&](PortDialog* dialog) {
      said = dialog->noPortsLabel()->isVisible() ? dialog->noPortsLabel()->text() : QString();
      Button(dialog, "choose")->click();
      openAfterEmptyChoice = dialog->isVisible();
      QTest::keyClicks(dialog->portList()->lineEdit(), QStringLiteral("/dev/ttyUSB7"));
      Button(dialog, "choose")->click();
    });
    QCOMPARE(ChoosePort(seams, nullptr), std::optional<QString>(QStringLiteral("/dev/ttyUSB7")));
    QCOMPARE(said, QStringLiteral("На компьютере не обнаружено ни одного COM-порта...\n"
                                  "Подключите адаптер и нажмите «Обновить»\n"
                                  "или введите имя порта, например /dev/ttyUSB0."));
    QVERIFY(openAfterEmptyChoice);
    QVERIFY(boxes.empty());
    QCOMPARE(QSettings().value("Link/LastPort").toString(), QStringLiteral("/dev/ttyUSB7"));
    QCOMPARE(QSettings().value("Link/LastPortIsEmulator").toBool(), false);
  }
};

int main(int argc, char** argv) {
  t16::test::IsolateSettings();
  QApplication app(argc, argv);
  t16::SetApplicationIdentity();
  PortDialogTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_port_dialog.moc"
