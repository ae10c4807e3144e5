#include "parameter_display.h"

#include <array>
#include <span>

#include "diagnostics.h"

namespace t16::sim {
namespace {

using enum StateIcon;

// Indexed by state code; a loop and an output share the icons of the same meaning.
constexpr std::array kLoopIcons = {kNotUsed, kNorm,      kLoopBreak, kShortCircuit, kTriggered,
                                   kAttention, kNoAnswer, kLowPower, kTesting};
constexpr std::array kKeyIcons = {kNotUsed, kKeyNorm, kKeyPressed, kKeyFaulty};
constexpr std::array kOutputIcons = {kNotUsed, kNorm, kNoAnswer, kShortCircuit, kLowPower};

// The radio buttons of the three state dialogs, by state code.
constexpr std::array<const char*, 9> kLoopNames = {"не используется", "норма",     "обрыв",
                                                   "замыкание",       "сработал",  "внимание",
                                                   "нет связи",       "мало питания", "идет проверка"};
constexpr std::array<const char*, 4> kKeyNames = {"не используется", "норма", "нажата", "не исправна"};
constexpr std::array<const char*, 5> kOutputNames = {"не используется", "норма", "нет связи", "неисправность",
                                                     "питание не в норме"};

template <std::size_t N>
StateIcon At(const std::array<StateIcon, N>& icons, std::uint8_t state) {
  return state < N ? icons[state] : kNone;
}

}  // namespace

StateIcon StateCodeIcon(std::uint8_t paramType, std::uint8_t state) {
  switch (paramType) {
    case kParamLoop: return At(kLoopIcons, state);
    case kParamKey: return At(kKeyIcons, state);
    case kParamOutput: return At(kOutputIcons, state);
    default: return kNone;
  }
}

StateIcon ParameterStateIcon(const SimParameter& parameter) {
  switch (parameter.type) {
    case kParamFlag: return FlagIcon(parameter.state);
    case kParamTime: return kTime;
    default: return StateCodeIcon(parameter.type, parameter.state);
  }
}

StateIcon DeviceKindIcon(std::uint8_t paramType, std::uint8_t deviceKind) {
  switch (paramType) {
    case kParamLoop:
      if (deviceKind == kLoopKm2) return kKm2;
      if (deviceKind == kLoopKm6) return kKm6;
      return kNotUsed;
    case kParamKey:
      switch (deviceKind) {
        case kKeyShlKm2: return kKm2;
        case kKeyShlKm6: return kKm6;
        case kKeyVk: return kVk40;
        case kKeyCode: return kCode;
        default: return kNotUsed;
      }
    case kParamOutput:
      switch (deviceKind) {
        case kOutZr: return kZr1;
        case kOutKm2: return kKm2;
        case kOutKm6: return kKm6;
        case kOutSb: return kSb4;
        case kOutVk: return kVk40;
        default: return kNotUsed;
      }
    case kParamFlag:
      if (deviceKind == FLAG_OFF) return kFlagReset;
      if (deviceKind == FLAG_ON) return kFlagSet;
      return kNotUsed;
    case kParamTime: return kTime;
    default: return kNotUsed;
  }
}

StateIcon BindingIcon(const SimParameter& parameter) {
  // A flag parameter's binding is its value.
  if (parameter.type == kParamFlag) return DeviceKindIcon(kParamFlag, parameter.state);
  return DeviceKindIcon(parameter.type, parameter.deviceKind);
}

std::string DescribeParameter(const SimParameter& p) {
  const int device = p.deviceNumber;
  const int number = static_cast<int>(p.value & 0xFF);
  switch (p.type) {
    case kParamFlag: return p.state == FLAG_ON ? "флаг \"Установлен\"" : "флаг \"Сброшен\"";
    case kParamTime: return FormatText("время= %d секунд", static_cast<int>(p.value & 0xFFFF));
    case kParamLoop:
    case kParamKey:
      // The two blanks before the number on the device are part of the stored layout.
      if (p.deviceKind == kLoopKm2) return FormatText("КМ2 №%d  шлейф №%d", device, number);
      if (p.deviceKind == kLoopKm6) return FormatText("КМ6 №%d  шлейф №%d", device, number);
      if (p.type == kParamKey && p.deviceKind == kKeyVk) return FormatText("ВК40 №%d  кнопка №%d", device, number);
      if (p.type == kParamKey && p.deviceKind == kKeyCode) return FormatText("код= %u", p.value);
      return "не используется";
    case kParamOutput:
      switch (p.deviceKind) {
        case kOutZr: return FormatText("ЗР1 №%d", device);
        case kOutKm2: return FormatText("КМ2 №%d ", device);
        case kOutKm6: return FormatText("КМ6 №%d  выход №%d", device, number);
        case kOutSb: return FormatText("СБ4 №%d  выход №%d", device, number);
        case kOutVk: return FormatText("ВК40 №%d  светодиод №%d", device, number);
        default: return "не используется";
      }
    default: return {};
  }
}

std::string StateName(std::uint8_t paramType, std::uint8_t state) {
  std::span<const char* const> names;
  switch (paramType) {
    case kParamLoop: names = kLoopNames; break;
    case kParamKey: names = kKeyNames; break;
    case kParamOutput: names = kOutputNames; break;
    case kParamFlag: return state != 0 ? "установлен" : "сброшен";
    default: return {};
  }
  return state < names.size() ? names[state] : std::to_string(state);
}

}  // namespace t16::sim
