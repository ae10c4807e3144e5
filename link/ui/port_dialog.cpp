/*
 * Lets the user pick a serial port from a list or type its path, and keeps the choice in QSettings
 * for the next time. ChoosePort reads the remembered port, runs the dialog and stores the result
 * only if it was accepted. The constructor and refresh both take a fresh listing into ports_ and
 * then call Fill, which rebuilds the combo box and restores a selection. What the box shows is a
 * label, so portName translates it back to a device path, and choice adds whether that path
 * belongs to an emulator.
 */
#include "link/ui/port_dialog.h"

#include <algorithm>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace t16 {
namespace {

constexpr const char* kLastPortKey = "Link/LastPort";
constexpr const char* kLastPortIsEmulatorKey = "Link/LastPortIsEmulator";

#ifdef Q_OS_WIN
constexpr const char* kPortExample = "COM3";
#else
constexpr const char* kPortExample = "/dev/ttyUSB0";
#endif

// With nothing stored yet, this gives an empty name and no emulator.
RememberedPort ReadRememberedPort(const QSettings& settings) {
  return {settings.value(QString::fromLatin1(kLastPortKey)).toString(),
          settings.value(QString::fromLatin1(kLastPortIsEmulatorKey), false).toBool()};
}

void StoreRememberedPort(QSettings& settings, const RememberedPort& port) {
  settings.setValue(QString::fromLatin1(kLastPortKey), port.name);
  settings.setValue(QString::fromLatin1(kLastPortIsEmulatorKey), port.emulator);
}

}  // namespace

QString PortLabel(const PortInfo& port) {
  const QString name = QString::fromStdString(port.name);
  if (port.emulator) return QStringLiteral("Эмулятор прибора (%1)").arg(name);
  if (port.description.empty()) return name;
  return QStringLiteral("%1 — %2").arg(name, QString::fromStdString(port.description));
}

// An exact name wins over the emulator fallback. If emulator /dev/pts/3 is remembered and the list
// holds /dev/ttyUSB0 and then an emulator at /dev/pts/5, the result is 1; a remembered ordinary
// port that is absent gives -1.
int PreselectedPort(const std::vector<PortInfo>& ports, const RememberedPort& remembered) {
  const std::string name = remembered.name.toStdString();
  auto found = std::find_if(ports.begin(), ports.end(), [&](const PortInfo& port) { return port.name == name; });
  if (found == ports.end() && remembered.emulator) {
    found = std::find_if(ports.begin(), ports.end(), [](const PortInfo& port) { return port.emulator; });
  }
  return found == ports.end() ? -1 : static_cast<int>(found - ports.begin());
}

PortDialog::PortDialog(PortLister listPorts, const RememberedPort& remembered, QWidget* parent)
    : QDialog(parent), listPorts_(std::move(listPorts)) {
  setObjectName(QStringLiteral("portDialog"));
  setWindowTitle(QStringLiteral("Выбор COM-порта"));
  auto* label = new QLabel(QStringLiteral("Номер порта для связи с прибором:"), this);
  list_ = new QComboBox(this);
  list_->setObjectName(QStringLiteral("portList"));
  // A port the listing missed can be typed as its device path.
  list_->setEditable(true);
  // Typed text never becomes an item, so every item in the list comes from ports_ and carries its
  // device path as data.
  list_->setInsertPolicy(QComboBox::NoInsert);
  list_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  list_->setMinimumContentsLength(24);
  label->setBuddy(list_);
  refresh_ = new QPushButton(QStringLiteral("Обновить"), this);
  refresh_->setObjectName(QStringLiteral("refresh"));
  // Keeps Enter in the port field from triggering a new listing.
  refresh_->setAutoDefault(false);
  refresh_->setToolTip(QStringLiteral("Найти порты заново, например после подключения адаптера"));
  connect(refresh_, &QPushButton::clicked, this, &PortDialog::refresh);
  noPorts_ = new QLabel(QStringLiteral("%1\nПодключите адаптер и нажмите «Обновить»\nили введите имя порта, например %2.")
                            .arg(QString::fromUtf8(kNoPortsMessage), QString::fromLatin1(kPortExample)),
                        this);
  noPorts_->setObjectName(QStringLiteral("noPorts"));

  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QStringLiteral("Выбрать"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("choose"));
  buttons->addButton(QStringLiteral("Выход"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("quit"));
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    // An empty or blank name leaves the dialog open, so an accepted dialog has a name to return.
    if (!portName().isEmpty()) accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* row = new QHBoxLayout;
  row->addWidget(list_, 1);
  row->addWidget(refresh_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addLayout(row);
  layout->addWidget(noPorts_);
  layout->addSpacing(6);
  layout->addWidget(buttons);
  // The window follows its layout's size hint, growing or shrinking as the hint about missing
  // ports appears or goes.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Fill reads ports_ and touches the list and the hint label, so it comes after the listing and
  // after the widgets are built.
  ports_ = listPorts_();
  Fill(remembered);
}

void PortDialog::refresh() {
  // Taken before the new listing: choice() looks in the old ports_ to tell whether the current
  // name is an emulator, and Fill clears the text it reads.
  const RememberedPort current = choice();
  ports_ = listPorts_();
  Fill(current);
}

void PortDialog::Fill(const RememberedPort& remembered) {
  list_->clear();
  // The label is for display; the path goes along as item data, where portName finds it.
  for (const PortInfo& port : ports_) list_->addItem(PortLabel(port), QString::fromStdString(port.name));
  noPorts_->setVisible(ports_.empty());
  // When neither branch applies, the combo box stays on the first listed port, or empty if there
  // are none.
  if (const int preselected = PreselectedPort(ports_, remembered); preselected >= 0) {
    list_->setCurrentIndex(preselected);
  } else if (!remembered.emulator && QFileInfo::exists(remembered.name)) {
    // A path typed last time; an emulator's pseudo-terminal is gone with it.
    list_->setEditText(remembered.name);
  }
  list_->lineEdit()->setFocus();
}

QString PortDialog::portName() const {
  // With "COM3 — USB" listed, that full text finds the item and yields its stored "COM3"; typing
  // just "COM3" matches no label and is returned as it is.
  const QString typed = list_->currentText().trimmed();
  // The text of a listed item stands for its device path.
  const int index = list_->findText(typed);
  if (index >= 0) return list_->itemData(index).toString();
  return typed;
}

RememberedPort PortDialog::choice() const {
  const QString name = portName();
  // Compared by path, so an emulator's path typed by hand is remembered as an emulator too.
  const bool emulator = std::any_of(ports_.begin(), ports_.end(), [&](const PortInfo& port) {
    return port.emulator && QString::fromStdString(port.name) == name;
  });
  return {name, emulator};
}

std::optional<QString> ChoosePort(const LinkSeams& seams, QWidget* parent) {
  QSettings settings;
  PortDialog dialog(seams.listPorts, ReadRememberedPort(settings), parent);
  // Cancelling leaves the previously remembered port in the settings.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  StoreRememberedPort(settings, dialog.choice());
  return dialog.portName();
}

}  // namespace t16
