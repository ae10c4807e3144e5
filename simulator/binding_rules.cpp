/*
 * Checks and converts what a user enters when binding a parameter. One table of limits drives the
 * checking: ClampBinding walks it, picks the rows for the parameter's type and device kind, and
 * reaches the field each row names through FieldOf. FieldsUsedBy answers separately which fields a
 * kind has, so a new device kind needs its case there as well as its rows in the table. FieldsOf
 * and SettingFrom carry values between a parameter's setting and the wider dialog fields;
 * ClampBinding belongs before SettingFrom, which narrows them.
 */
#include "simulator/binding_rules.h"

#include "image/format_text.h"

namespace t16::sim {
namespace {

// Names a member of BindingFields, so that a table row can say which value it limits; FieldOf
// turns it into the member itself.
enum class Field { kDevice, kNumber, kCode, kSeconds };

// One upper limit for one field of one device kind. A kind with two limited fields has two rows,
// and a combination without a row is accepted as it is.
struct RangeCheck {
  std::uint8_t paramType;
  std::uint8_t deviceKind;  // ignored for a time parameter
  Field field;
  // Inclusive: a value equal to it passes.
  std::uint32_t max;
  // Takes exactly one %d, filled with max as an int, so max has to fit in an int.
  const char* format;
};

// In the order the checks run: the device number before the number on it, so
// that both messages of one entry come in reading order.
constexpr RangeCheck kChecks[] = {
    {kParamLoop, kLoopKm2, Field::kDevice, 63, "Номер КМ-2 должен быть в диапазоне от 0 до %d"},
    {kParamLoop, kLoopKm6, Field::kDevice, 63, "Номер КМ-6 должен быть в диапазоне от 0 до %d"},
    {kParamLoop, kLoopKm2, Field::kNumber, 1, "Для КМ-2 номер шлейфа должен быть в диапазоне от 0 до %d"},
    {kParamLoop, kLoopKm6, Field::kNumber, 5, "Для КМ-6 номер шлейфа должен быть в диапазоне от 0 до %d"},
    {kParamKey, kKeyShlKm2, Field::kDevice, 63, "Номер КМ-2 должен быть в диапазоне от 0 до %d"},
    {kParamKey, kKeyShlKm6, Field::kDevice, 63, "Номер КМ-6 должен быть в диапазоне от 0 до %d"},
    {kParamKey, kKeyVk, Field::kDevice, 7, "Номер ВК-40 должен быть в диапазоне от 0 до %d"},
    {kParamKey, kKeyCode, Field::kCode, 999999, "Значение кода должно быть в диапазоне от 0 до %d"},
    {kParamKey, kKeyShlKm2, Field::kNumber, 1, "Для КМ-2 номер шлейфа (кнопки) должен быть в диапазоне от 0 до %d"},
    {kParamKey, kKeyShlKm6, Field::kNumber, 5, "Для КМ-6 номер шлейфа (кнопки) должен быть в диапазоне от 0 до %d"},
    {kParamKey, kKeyVk, Field::kNumber, 16, "Для ВК-40 номер кнопки должен быть в диапазоне от 0 до %d"},
    {kParamOutput, kOutZr, Field::kDevice, 127, "Номер ЗР должен быть в диапазоне от 0 до %d"},
    {kParamOutput, kOutKm2, Field::kDevice, 63, "Номер КМ-2 должен быть в диапазоне от 0 до %d"},
    {kParamOutput, kOutKm6, Field::kDevice, 63, "Номер КМ-6 должен быть в диапазоне от 0 до %d"},
    {kParamOutput, kOutSb, Field::kDevice, 31, "Номер СБ-4 должен быть в диапазоне от 0 до %d"},
    {kParamOutput, kOutVk, Field::kDevice, 7, "Номер ВК-40 должен быть в диапазоне от 0 до %d"},
    {kParamOutput, kOutKm6, Field::kNumber, 1, "Для КМ-6 номер выхода должен быть в диапазоне от 0 до %d"},
    {kParamOutput, kOutSb, Field::kNumber, 3, "Для СБ-4 номер выхода должен быть в диапазоне от 0 до %d"},
    {kParamOutput, kOutVk, Field::kNumber, 31, "Для ВК-40 номер выхода должен быть в диапазоне от 0 до %d"},
    {kParamTime, 0, Field::kSeconds, kMaxSeconds, "Время должно быть в диапазоне от 0 до %d"},
};

// Gives a reference, not a copy, because ClampBinding writes the limit back through it.
std::uint32_t& FieldOf(BindingFields& fields, Field field) {
  switch (field) {
    case Field::kDevice: return fields.deviceNumber;
    case Field::kNumber: return fields.number;
    case Field::kCode: return fields.code;
    // Leaves the switch for the return below, which gives the function a result on every path.
    case Field::kSeconds: break;
  }
  return fields.seconds;
}

}  // namespace

// ResetSimulation also relies on this: it resets the state of bindable parameters only, so flag
// and time parameters keep theirs.
bool IsBindable(std::uint8_t paramType) {
  return paramType == kParamLoop || paramType == kParamKey || paramType == kParamOutput;
}

// The braces fill deviceNumber, number and code in that order; an unbound or unknown kind gets all
// three false.
EnabledFields FieldsUsedBy(std::uint8_t paramType, std::uint8_t deviceKind) {
  switch (paramType) {
    case kParamLoop:
      if (deviceKind == kLoopKm2 || deviceKind == kLoopKm6) return {true, true, false};
      return {};
    case kParamKey:
      if (deviceKind == kKeyShlKm2 || deviceKind == kKeyShlKm6 || deviceKind == kKeyVk) return {true, true, false};
      if (deviceKind == kKeyCode) return {false, false, true};
      return {};
    case kParamOutput:
      // A ЗР-1 and a КМ-2 have one output: only the device is named.
      if (deviceKind == kOutZr || deviceKind == kOutKm2) return {true, false, false};
      if (deviceKind == kOutKm6 || deviceKind == kOutSb || deviceKind == kOutVk) return {true, true, false};
      return {};
    default: return {};
  }
}

// A loop on a КМ-2 entered as device 70, number 3 becomes device 63, number 1, with two messages
// in that order. A second call with the same fields then returns an empty list.
std::vector<std::string> ClampBinding(std::uint8_t paramType, BindingFields& fields) {
  std::vector<std::string> messages;
  for (const RangeCheck& check : kChecks) {
    if (check.paramType != paramType) continue;
    // The time row applies whatever deviceKind the fields hold.
    if (paramType != kParamTime && check.deviceKind != fields.deviceKind) continue;
    std::uint32_t& value = FieldOf(fields, check.field);
    // The fields are unsigned, so the lower bound of 0 needs no test.
    if (value <= check.max) continue;
    value = check.max;
    messages.push_back(FormatText(check.format, static_cast<int>(check.max)));
  }
  return messages;
}

BindingFields FieldsOf(const SimParameter& parameter) {
  const ParameterSetting setting = SettingOf(parameter);
  BindingFields fields;
  fields.deviceKind = setting.deviceKind;
  fields.deviceNumber = setting.deviceNumber;
  fields.number = setting.number;
  fields.code = setting.code;
  fields.seconds = setting.seconds;
  fields.flagValue = setting.flagValue;
  return fields;
}

// The casts drop high bits silently: an unchecked device number of 300 would be kept as 44, and
// 65536 seconds as 0. The table's limits for these fields all fit the narrower types.
ParameterSetting SettingFrom(const BindingFields& fields) {
  ParameterSetting setting;
  setting.deviceKind = fields.deviceKind;
  setting.deviceNumber = static_cast<std::uint8_t>(fields.deviceNumber);
  setting.number = static_cast<std::uint8_t>(fields.number);
  setting.code = fields.code;
  setting.seconds = static_cast<std::uint16_t>(fields.seconds);
  setting.flagValue = fields.flagValue;
  return setting;
}

}  // namespace t16::sim
