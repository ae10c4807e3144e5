// Pieces the simulator's dialogs are made of.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <QString>

class QDialog;
class QDialogButtonBox;
class QLineEdit;
class QPushButton;
class QWidget;

namespace t16 {
class Dialogs;
}

namespace t16::simui {

// A name from the program (Windows-1251) as the windows show it.
QString FromProgram(std::string_view cp1251);

// A push button that Enter does not press unless it has the focus.
QPushButton* MakeButton(const QString& text, const char* objectName, QWidget* parent);

// "OK" and "Cancel", wired to accept and reject.
QDialogButtonBox* MakeOkCancel(QDialog* dialog, const QString& okText = QStringLiteral("OK"),
                               const QString& cancelText = QStringLiteral("Cancel"));

// An edit field for an unsigned 32-bit number: digits only.
QLineEdit* MakeNumberField(QWidget* parent, const char* objectName);

// The field's number; an entry that is no whole number in range is refused
// with "Введите положительное целое число.", and the field gets the focus.
std::optional<std::uint32_t> ReadNumber(QLineEdit* field, Dialogs& dialogs);
// The field's number when it holds one, else nullopt; asks nothing.
std::optional<std::uint32_t> PeekNumber(const QLineEdit* field);
void ShowNumber(QLineEdit* field, std::uint32_t value);

// Every message box of the simulator's range and input checks.
void Warn(Dialogs& dialogs, QWidget* owner, const QString& text);

}  // namespace t16::simui
