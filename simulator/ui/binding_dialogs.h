// The five dialogs in which the system configuration binds a parameter to a
// device of the simulated panel, or sets a flag's or a time's value. One
// class: they differ only in their rows, and the rules are the core's.
#pragma once

#include <QDialog>

#include "simulator/binding_rules.h"

class QButtonGroup;
class QLineEdit;

namespace t16 {
class Dialogs;
}

namespace t16::simui {

class BindingDialog : public QDialog {
  Q_OBJECT

 public:
  BindingDialog(std::uint8_t paramType, Dialogs& dialogs, QWidget* parent = nullptr);

  std::uint8_t paramType() const { return paramType_; }
  // Sets the fields this parameter presets; the others keep their last values.
  void Preset(const sim::SimParameter& parameter);
  const sim::BindingFields& fields() const { return fields_; }

  QButtonGroup* kinds() const { return kinds_; }
  QLineEdit* deviceField() const { return device_; }
  QLineEdit* numberField() const { return number_; }
  QLineEdit* codeField() const { return code_; }
  QLineEdit* secondsField() const { return seconds_; }

  // Every check runs; the dialog closes only when none failed.
  void accept() override;

 private:
  void ShowFields();
  void EnableFields();

  std::uint8_t paramType_;
  Dialogs& dialogs_;
  sim::BindingFields fields_;
  QButtonGroup* kinds_ = nullptr;
  QLineEdit* device_ = nullptr;
  QLineEdit* number_ = nullptr;
  QLineEdit* code_ = nullptr;
  QLineEdit* seconds_ = nullptr;
};

}  // namespace t16::simui
