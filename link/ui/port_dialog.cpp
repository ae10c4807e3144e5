#include "port_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace t16 {
namespace {

constexpr const char* kLastPortKey = "Link/LastPort";

}  // namespace

QString PortLabel(const PortInfo& port) {
  const QString name = QString::fromStdString(port.name);
  if (port.emulator) return QStringLiteral("Эмулятор прибора (%1)").arg(name);
  if (port.description.empty()) return name;
  return QStringLiteral("%1 — %2").arg(name, QString::fromStdString(port.description));
}

PortDialog::PortDialog(const std::vector<PortInfo>& ports, const QString& preselected, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("portDialog"));
  setWindowTitle(QStringLiteral("Выбор COM-порта"));
  auto* label = new QLabel(QStringLiteral("Номер порта для связи с прибором:"), this);
  list_ = new QComboBox(this);
  list_->setObjectName(QStringLiteral("portList"));
  // A port the listing missed can be typed as its device path.
  list_->setEditable(true);
  list_->setInsertPolicy(QComboBox::NoInsert);
  list_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  list_->setMinimumContentsLength(24);
  label->setBuddy(list_);
  for (const PortInfo& port : ports) list_->addItem(PortLabel(port), QString::fromStdString(port.name));
  const int remembered = list_->findData(preselected);
  if (remembered >= 0) {
    list_->setCurrentIndex(remembered);
  } else if (!preselected.startsWith(QStringLiteral("/dev/pts/")) && QFileInfo::exists(preselected)) {
    // A path typed last time; an emulator's pseudo-terminal is gone with it.
    list_->setEditText(preselected);
  }

  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QStringLiteral("Выбрать"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("choose"));
  buttons->addButton(QStringLiteral("Выход"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("quit"));
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    if (!portName().isEmpty()) accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(list_);
  layout->addSpacing(6);
  layout->addWidget(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString PortDialog::portName() const {
  const QString typed = list_->currentText().trimmed();
  // The text of a listed item stands for its device path.
  const int index = list_->findText(typed);
  if (index >= 0) return list_->itemData(index).toString();
  return typed;
}

std::optional<QString> ChoosePort(const LinkSeams& seams, QWidget* parent) {
  const std::vector<PortInfo> ports = seams.listPorts();
  if (ports.empty()) {
    seams.dialogs->Message(parent, QString::fromUtf8(kNoPortsCaption), QString::fromUtf8(kNoPortsMessage),
                           BoxIcon::Warning, BoxButtons::Ok);
    return std::nullopt;
  }
  QSettings settings;
  PortDialog dialog(ports, settings.value(QString::fromLatin1(kLastPortKey)).toString(), parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QString port = dialog.portName();
  settings.setValue(QString::fromLatin1(kLastPortKey), port);
  return port;
}

}  // namespace t16
