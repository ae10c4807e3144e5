/*
 * Builds the dialog for one parameter type and carries values between its widgets and fields_. The
 * constructor makes the widgets the type needs and leaves the other pointers null; the later
 * methods test those pointers to learn which fields exist. Preset copies a parameter into fields_
 * and ShowFields paints fields_ into the widgets. accept goes the other way: it reads the widgets
 * into a copy, has sim::ClampBinding check it, then stores and shows the result before it closes
 * the dialog.
 */
#include "simulator/ui/binding_dialogs.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <vector>

#include "simulator/ui/dialog_parts.h"
#include "simulator/parameter_display.h"
#include "simulator/ui/state_icon.h"

namespace t16::simui {
namespace {

// The window title and radio button texts of one dialog, as UTF-8 literals. A text's position in
// radios becomes its button id, so reordering the texts changes which kind or flag value a button
// stands for.
struct DialogRows {
  const char* caption;
  std::vector<const char*> radios;  // by position
};

DialogRows RowsOf(std::uint8_t paramType) {
  switch (paramType) {
    case sim::kParamLoop:
      // "шлейфКМ-2" without its blank is how installers know the dialog.
      return {"Конфигурирование параметров: шлейф", {"не используется", "шлейфКМ-2", "шлейф КМ-6"}};
    case sim::kParamKey:
      return {"Конфигурирование параметров: кнопка",
              {"не используется", "шлейф КМ-2", "шлейф КМ-6", "кнопка на ВК-40", "код:"}};
    case sim::kParamOutput:
      return {"Конфигурирование параметров: выход",
              {"не используется", "выход ЗР-1", "выход КМ-2", "выход КМ-6", "выход СБ-4", "выход ВК-40"}};
    // Here the position is the flag's value itself: button 0 clears the flag, button 1 sets it.
    case sim::kParamFlag: return {"Конфигурирование параметров: флаг", {"сброшен", "установлен"}};
    default: return {"Конфигурирование параметров: время", {}};
  }
}

}  // namespace

BindingDialog::BindingDialog(std::uint8_t paramType, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), paramType_(paramType), dialogs_(dialogs) {
  const DialogRows rows = RowsOf(paramType);
  setWindowTitle(QString::fromUtf8(rows.caption));
  auto* layout = new QVBoxLayout(this);

  // A time has no kinds to choose from, so kinds_, device_, number_ and code_ stay null in this
  // branch.
  if (paramType == sim::kParamTime) {
    seconds_ = MakeNumberField(this, "secondsField");
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Время:"), this);
    label->setBuddy(seconds_);
    row->addWidget(label);
    row->addWidget(seconds_, 1);
    row->addWidget(new QLabel(QStringLiteral(", секунд"), this));
    layout->addLayout(row);
  } else {
    auto* box = new QGroupBox(QStringLiteral("Тип параметра"), this);
    auto* grid = new QGridLayout(box);
    kinds_ = new QButtonGroup(this);
    int position = 0;
    for (const char* text : rows.radios) {
      auto* radio = new QRadioButton(QString::fromUtf8(text), box);
      radio->setObjectName(QStringLiteral("kind%1").arg(position));
      const std::uint8_t kind = paramType == sim::kParamFlag ? static_cast<std::uint8_t>(position)
                                                             : sim::KindOfPosition(position);
      radio->setIcon(StateIconOf(sim::DeviceKindIcon(paramType, kind)));
      // With the explicit id, checkedId() and button() work in row positions; QButtonGroup would
      // otherwise hand out negative ids of its own.
      kinds_->addButton(radio, position);
      grid->addWidget(radio, position, 0);
      ++position;
    }
    if (paramType == sim::kParamKey) {
      code_ = MakeNumberField(box, "codeField");
      // The loop has moved position past the last radio, so position - 1 is that radio's row. With
      // the five key rows this is row 4, which puts the field beside "код:".
      grid->addWidget(code_, position - 1, 1);
    }
    layout->addWidget(box);
    // A flag gets no number fields: device_ and number_ stay null, and EnableFields has nothing to
    // do for it.
    if (sim::IsBindable(paramType)) {
      device_ = MakeNumberField(this, "deviceField");
      number_ = MakeNumberField(this, "numberField");
      auto* row = new QHBoxLayout;
      auto* label = new QLabel(QStringLiteral("№ устройства:"), this);
      label->setBuddy(device_);
      row->addWidget(label);
      row->addWidget(device_, 1);
      row->addWidget(new QLabel(QStringLiteral("."), this));
      row->addWidget(number_, 1);
      layout->addLayout(row);
      connect(kinds_, &QButtonGroup::idClicked, this, [this] { EnableFields(); });
    }
  }
  layout->addWidget(MakeOkCancel(this));
  layout->setSizeConstraint(QLayout::SetFixedSize);
  // Must come after all widgets are made, since it fills and enables whichever pointers are set.
  ShowFields();
}

void BindingDialog::Preset(const sim::SimParameter& parameter) {
  const sim::BindingFields preset = sim::FieldsOf(parameter);
  switch (paramType_) {
    case sim::kParamFlag: fields_.flagValue = parameter.state; break;
    case sim::kParamTime: fields_.seconds = preset.seconds; break;
    case sim::kParamKey:
      fields_.deviceKind = preset.deviceKind;
      // A key bound by code takes over the code alone, so the device and number shown for an
      // earlier parameter stay in their fields. For the other key kinds it is the reverse: the
      // code goes back to 0, and device and number are taken.
      if (preset.deviceKind == sim::kKeyCode) {
        fields_.code = preset.code;
        break;
      }
      fields_.code = 0;
      fields_.deviceNumber = preset.deviceNumber;
      fields_.number = preset.number;
      break;
    default:
      fields_.deviceKind = preset.deviceKind;
      fields_.deviceNumber = preset.deviceNumber;
      fields_.number = preset.number;
      break;
  }
  ShowFields();
}

void BindingDialog::ShowFields() {
  if (kinds_) {
    // A flag value of 2 or more has no button, as the flag rows have ids 0 and 1; button() then
    // returns null and the choice is cleared below.
    const int position = paramType_ == sim::kParamFlag ? fields_.flagValue : sim::PositionOfKind(fields_.deviceKind);
    if (QAbstractButton* radio = kinds_->button(position)) {
      radio->setChecked(true);
    } else if (QAbstractButton* checked = kinds_->checkedButton()) {
      // A value outside the rows shows no choice.
      kinds_->setExclusive(false);
      // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
      // around this one call.
      checked->setChecked(false);
      kinds_->setExclusive(true);
    }
  }
  if (device_) ShowNumber(device_, fields_.deviceNumber);
  if (number_) ShowNumber(number_, fields_.number);
  if (code_) ShowNumber(code_, fields_.code);
  if (seconds_) ShowNumber(seconds_, fields_.seconds);
  // Checking a button from code does not emit idClicked, so the enabled state has to be brought up
  // to date here.
  EnableFields();
}

void BindingDialog::EnableFields() {
  // device_ exists just for bindable types, which also have kinds_, so this test guards the use of
  // kinds_ below as well.
  if (!device_) return;
  const sim::EnabledFields enabled = sim::FieldsUsedBy(paramType_, sim::KindOfPosition(kinds_->checkedId()));
  device_->setEnabled(enabled.deviceNumber);
  number_->setEnabled(enabled.number);
  if (code_) code_->setEnabled(enabled.code);
}

void BindingDialog::accept() {
  // The entries are read into a copy, so that a refused number leaves fields_ as it was.
  sim::BindingFields typed = fields_;
  if (kinds_) {
    if (paramType_ == sim::kParamFlag) {
      // checkedId() is -1 when no button is checked, as after a preset outside the rows; the
      // preset value is then kept.
      if (kinds_->checkedId() >= 0) typed.flagValue = static_cast<std::uint8_t>(kinds_->checkedId());
    } else {
      typed.deviceKind = sim::KindOfPosition(kinds_->checkedId());
    }
  }
  // Fields the kind does not use are neither read nor checked.
  const sim::EnabledFields used = sim::FieldsUsedBy(paramType_, typed.deviceKind);
  // Ties an edit field to whether it is to be read and to the member of typed that receives its
  // number.
  struct Entry {
    QLineEdit* field;
    bool used;
    std::uint32_t* value;
  };
  // Fields this dialog lacks are null and get skipped. The seconds field is used whenever it
  // exists, as a time has no kind that could rule it out.
  const Entry entries[] = {{device_, used.deviceNumber, &typed.deviceNumber},
                           {number_, used.number, &typed.number},
                           {code_, used.code, &typed.code},
                           {seconds_, seconds_ != nullptr, &typed.seconds}};
  for (const Entry& entry : entries) {
    if (!entry.field || !entry.used) continue;
    const auto value = ReadNumber(entry.field, dialogs_);
    // ReadNumber has already told the user and put the focus on the field, so the dialog just
    // stays open.
    if (!value) return;
    *entry.value = *value;
  }
  // The result is stored and shown even when there are messages, but the dialog then stays open,
  // and the next OK checks what the fields show by then.
  const std::vector<std::string> messages = sim::ClampBinding(paramType_, typed);
  for (const std::string& message : messages) Warn(dialogs_, this, QString::fromStdString(message));
  fields_ = typed;
  ShowFields();
  if (messages.empty()) QDialog::accept();
}

}  // namespace t16::simui
