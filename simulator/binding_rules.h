// What the binding dialogs let a user give a parameter: which fields a device
// kind uses, and the sizes of the panel's devices that every entry is checked
// against before it is accepted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "simulator/system_config.h"

namespace t16::sim {

// The fields of a binding dialog as typed, before they are narrowed into the
// parameter; deviceKind is the parameter's kind (kNotBound for none).
struct BindingFields {
  std::uint8_t deviceKind = kNotBound;
  std::uint32_t deviceNumber = 0;
  std::uint32_t number = 0;  // loop, key or output on the device
  std::uint32_t code = 0;
  std::uint32_t seconds = 0;
  std::uint8_t flagValue = panel::FLAG_OFF;
};

// A loop, key or output parameter is bound to a device; a flag or time
// parameter holds a value of its own.
bool IsBindable(std::uint8_t paramType);

struct EnabledFields {
  bool deviceNumber = false;
  bool number = false;
  bool code = false;
};
EnabledFields FieldsUsedBy(std::uint8_t paramType, std::uint8_t deviceKind);

// A dialog's radio position stands for a device kind, except that position 0
// ("не используется") is kNotBound.
inline std::uint8_t KindOfPosition(int position) {
  return position <= 0 ? std::uint8_t{kNotBound} : static_cast<std::uint8_t>(position);
}
inline int PositionOfKind(std::uint8_t deviceKind) { return deviceKind == kNotBound ? 0 : deviceKind; }

inline constexpr std::uint32_t kMaxSeconds = 65535;

// Runs every check of the fields the kind uses; each failure puts its limit
// into the field and adds its message (UTF-8). Empty: the fields are accepted.
std::vector<std::string> ClampBinding(std::uint8_t paramType, BindingFields& fields);

BindingFields FieldsOf(const SimParameter& parameter);
// The accepted fields as the parameter keeps them.
ParameterSetting SettingFrom(const BindingFields& fields);

}  // namespace t16::sim
