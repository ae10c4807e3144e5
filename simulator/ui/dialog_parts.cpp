/*
 * Makes the widgets the simulator's dialogs share and turns field text into 32-bit numbers.
 * PeekNumber does the parsing silently; ReadNumber puts the prompt and the focus on top of it, so
 * both accept the same entries.
 */
#include "simulator/ui/dialog_parts.h"

#include <limits>

#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "image/cp1251.h"
#include "dialogs/dialogs.h"

namespace t16::simui {

QString FromProgram(std::string_view cp1251) { return QString::fromStdString(Cp1251ToUtf8(cp1251)); }

QPushButton* MakeButton(const QString& text, const char* objectName, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(objectName));
  button->setAutoDefault(false);
  return button;
}

QDialogButtonBox* MakeOkCancel(QDialog* dialog, const QString& okText, const QString& cancelText) {
  auto* buttons = new QDialogButtonBox(dialog);
  QPushButton* ok = buttons->addButton(okText, QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("okButton"));
  // The button Enter presses from an edit field.
  ok->setDefault(true);
  buttons->addButton(cancelText, QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("cancelButton"));
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

QLineEdit* MakeNumberField(QWidget* parent, const char* objectName) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(QString::fromLatin1(objectName));
  // Ten digits are enough for 4294967295 but also let 9999999999 through, and an empty field
  // passes too, so the value is checked again in PeekNumber.
  field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), field));
  return field;
}

std::optional<std::uint32_t> PeekNumber(const QLineEdit* field) {
  bool ok = false;
  // Ten digits cannot overflow 64 bits, so 4294967296 parses and is then refused by the range
  // check, while empty text leaves ok false.
  const qulonglong value = field->text().trimmed().toULongLong(&ok);
  if (!ok || value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

std::optional<std::uint32_t> ReadNumber(QLineEdit* field, Dialogs& dialogs) {
  if (const auto value = PeekNumber(field)) return value;
  // The framework's own prompt as it reads on a Russian system.
  dialogs.Message(field->window(), field->window()->windowTitle(), QStringLiteral("Введите положительное целое число."),
                  BoxIcon::Warning, BoxButtons::Ok);
  // After the message, so that the focus ends on the field with its text selected and the next key
  // replaces the refused entry.
  field->setFocus();
  field->selectAll();
  return std::nullopt;
}

void ShowNumber(QLineEdit* field, std::uint32_t value) { field->setText(QString::number(value)); }

void Warn(Dialogs& dialogs, QWidget* owner, const QString& text) {
  dialogs.Message(owner, QStringLiteral("Внимание!"), text, BoxIcon::Warning, BoxButtons::Ok);
}

}  // namespace t16::simui
