/*
 * Builds a dialog of radio buttons from the states that a parameter type has and keeps the user's
 * choice. The state codes serve as button ids in the group, so accept reads the choice straight
 * back into value_. Until then value_ holds the opening state, so a cancelled dialog reports no
 * change.
 */
#include "simulator/ui/state_dialogs.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "simulator/ui/dialog_parts.h"
#include "simulator/parameter_display.h"
#include "simulator/sim_states.h"
#include "simulator/ui/state_icon.h"

namespace t16::simui {
namespace {

const char* CaptionOf(std::uint8_t paramType) {
  switch (paramType) {
    case sim::kParamLoop: return "Изменение значения параметра: шлейф";
    case sim::kParamKey: return "Изменение значения параметра: кнопка";
    default: return "Изменение значения параметра: выход";
  }
}

}  // namespace

StateDialog::StateDialog(std::uint8_t paramType, std::uint8_t state, QWidget* parent)
    : QDialog(parent), value_(state) {
  setWindowTitle(QString::fromUtf8(CaptionOf(paramType)));
  auto* box = new QGroupBox(QStringLiteral("Значение параметра"), this);
  auto* column = new QVBoxLayout(box);
  group_ = new QButtonGroup(this);
  // A type without states of its own still gets the button for code 0.
  const int last = sim::MaxStateOf(paramType).value_or(0);
  for (int code = 0; code <= last; ++code) {
    auto* radio = new QRadioButton(QString::fromStdString(sim::StateName(paramType, code)), box);
    radio->setIcon(StateIconOf(sim::StateCodeIcon(paramType, code)));
    radio->setObjectName(QStringLiteral("state%1").arg(code));
    // Not used is not a state a user can give: it follows from the binding.
    radio->setEnabled(state == 0 ? code == 0 : code != 0);
    group_->addButton(radio, code);
    column->addWidget(radio);
  }
  // A state above the last code has no button, so nothing is checked at first.
  if (QAbstractButton* current = group_->button(state)) current->setChecked(true);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(box);
  layout->addWidget(MakeOkCancel(this));
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void StateDialog::accept() {
  // The id is -1 while no button is checked; the opening state is then kept.
  if (group_->checkedId() >= 0) value_ = static_cast<std::uint8_t>(group_->checkedId());
  QDialog::accept();
}

}  // namespace t16::simui
