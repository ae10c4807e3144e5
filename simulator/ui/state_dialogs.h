// The three small dialogs in which the user sets the state of a loop, a key
// or an output while the simulation runs.
#pragma once

#include <QDialog>

class QButtonGroup;

namespace t16::simui {

class StateDialog : public QDialog {
  Q_OBJECT

 public:
  // paramType: loop, key or output. An unbound parameter (state 0) can be
  // given no state; a bound one cannot be made "не используется".
  StateDialog(std::uint8_t paramType, std::uint8_t state, QWidget* parent = nullptr);

  // The chosen state; the opening state until OK is pressed.
  std::uint8_t value() const { return value_; }
  QButtonGroup* buttons() const { return group_; }

  void accept() override;

 private:
  QButtonGroup* group_ = nullptr;
  std::uint8_t value_;
};

}  // namespace t16::simui
