/*
 * Turns parameters, variables and their bindings into the icons and Russian texts that lists show,
 * and builds those lists. The first half works on a single parameter or on bare type and state
 * codes, taking state icons and names from the table behind ParameterKindOf. The second half works
 * in two steps: ListItems picks the items for a ray, then ItemIcon, ItemName and ItemDetail look
 * each one up in the model again. An item holds just a kind and an index, so the caller has to
 * pass the same ray to both steps. Nothing here changes the model.
 */
#include "simulator/parameter_display.h"

#include "image/cp1251.h"
#include "image/format_text.h"
#include "simulator/parameter_kinds.h"

namespace t16::sim {

using namespace panel;
namespace {

using enum StateIcon;

}  // namespace

// The state is an index into the kind's icon table, so the size check guards the read. For a loop,
// state 8 gives kTesting and state 9 gives kNone. Flags and times have empty tables and therefore
// give kNone for every state.
StateIcon StateCodeIcon(std::uint8_t paramType, std::uint8_t state) {
  const ParameterKind* kind = ParameterKindOf(paramType);
  return kind && state < kind->stateIcons.size() ? kind->stateIcons[state] : kNone;
}

// Flags and times are answered before the table lookup because their kinds carry no icons there.
StateIcon ParameterStateIcon(const SimParameter& parameter) {
  switch (parameter.type) {
    case kParamFlag: return FlagIcon(parameter.state);
    case kParamTime: return kTime;
    default: return StateCodeIcon(parameter.type, parameter.state);
  }
}

// A device kind means something only together with its parameter type, hence the nested switches.
// An unknown kind or type falls back to kNotUsed rather than kNone, so the caller still gets an
// icon to draw. For a flag the second argument is the flag's value, and a time ignores it.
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
  // Only the low byte of the value is the number on the device: 0x0105 gives 5. A time reads the
  // low 16 bits instead, and a key code uses the whole value.
  const int number = static_cast<int>(p.value & 0xFF);
  switch (p.type) {
    case kParamFlag: return p.state == FLAG_ON ? "флаг \"Установлен\"" : "флаг \"Сброшен\"";
    case kParamTime: return FormatText("время= %d секунд", static_cast<int>(p.value & 0xFFFF));
    // The two blanks before the number on the device are part of the stored layout.
    case kParamLoop:
      switch (p.deviceKind) {
        case kLoopKm2: return FormatText("КМ2 №%d  шлейф №%d", device, number);
        case kLoopKm6: return FormatText("КМ6 №%d  шлейф №%d", device, number);
        default: return "не используется";
      }
    case kParamKey:
      switch (p.deviceKind) {
        case kKeyShlKm2: return FormatText("КМ2 №%d  шлейф №%d", device, number);
        case kKeyShlKm6: return FormatText("КМ6 №%d  шлейф №%d", device, number);
        case kKeyVk: return FormatText("ВК40 №%d  кнопка №%d", device, number);
        case kKeyCode: return FormatText("код= %u", p.value);
        default: return "не используется";
      }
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

// Flags are named first because their kind has no name table. A type without names, such as a
// time, gives an empty text, while a code beyond a table is shown as its number: key state 3 reads
// "не исправна", key state 7 reads "7".
std::string StateName(std::uint8_t paramType, std::uint8_t state) {
  if (paramType == kParamFlag) return state != 0 ? "установлен" : "сброшен";
  const ParameterKind* kind = ParameterKindOf(paramType);
  if (!kind || kind->stateNames.empty()) return {};
  return state < kind->stateNames.size() ? kind->stateNames[state] : std::to_string(state);
}

}  // namespace t16::sim

namespace t16::sim {
namespace {

void AddItem(std::vector<ListItem>& items, const SimVariable& variable, ListItemKind kind, std::size_t index) {
  // The index stored is the slot number in the model's array, not the position in the list. With
  // slots 0 and 2 used, the list holds indexes 0 and 2.
  if (variable.used) items.push_back({kind, static_cast<std::uint8_t>(index)});
}

std::vector<ListItem> GlobalItems(const SimModel& model) {
  std::vector<ListItem> items;
  for (std::size_t j = 0; j < kVariableCount; ++j) {
    // Both arrays are walked in one loop because the window shows flag and timer of the same
    // number next to each other.
    AddItem(items, model.globalFlags[j], ListItemKind::kGlobalFlag, j);
    AddItem(items, model.globalTimers[j], ListItemKind::kGlobalTimer, j);
  }
  return items;
}

std::vector<ListItem> LocalItems(const RayFunctionTemplate& function) {
  std::vector<ListItem> items;
  for (std::size_t k = 0; k < kVariableCount; ++k) {
    AddItem(items, function.localFlags[k], ListItemKind::kLocalFlag, k);
    AddItem(items, function.localSavedFlags[k], ListItemKind::kSavedFlag, k);
    AddItem(items, function.localTimers[k], ListItemKind::kLocalTimer, k);
  }
  // Ray flags are listed without a check for use, so a registered ray's list of locals is never
  // empty while kRayFlagCount is above zero.
  for (std::size_t k = 0; k < kRayFlagCount; ++k) items.push_back({ListItemKind::kRayFlag, static_cast<std::uint8_t>(k)});
  return items;
}

bool IsBoundOutput(const SimParameter& p) { return p.type == kParamOutput && p.deviceKind != kNotBound; }

std::vector<ListItem> ParameterItems(const RayFunctionTemplate& function, bool outputsOnly) {
  std::vector<ListItem> items;
  for (std::size_t k = 0; k < kParameterCount; ++k) {
    const SimParameter& p = function.parameters[k];
    if (!p.used || (outputsOnly && !IsBoundOutput(p))) continue;
    // The same parameter can stand in both lists under the same index; the kind alone decides
    // whether ItemIcon shows its state or its commanded mode.
    items.push_back({outputsOnly ? ListItemKind::kOutput : ListItemKind::kParameter, static_cast<std::uint8_t>(k)});
  }
  return items;
}

// A ray outside the panel reads as ray 0, whose items a list of it never holds.
const RaySlot& SlotOf(const SimModel& model, int ray) {
  return model.rays[ray >= 0 && static_cast<std::size_t>(ray) < kRayCount ? static_cast<std::size_t>(ray) : 0];
}
const RayFunctionTemplate& FunctionOf(const SimModel& model, int ray) { return SlotOf(model, ray).function; }

}  // namespace

// A mode outside the four known codes is shown as its number, so an unexpected value stays visible
// in the list.
std::string OutputModeName(std::uint8_t selected) {
  switch (selected) {
    case OUT_SELECTED_OFF: return "выключен";
    case OUT_SELECTED_ON: return "включен";
    case OUT_SELECTED_GENER: return "мигает";
    case OUT_SELECTED_GENER_SLOW: return "мигает медленно";
    default: return std::to_string(selected);
  }
}

std::string SoundName(std::uint8_t sound) {
  switch (sound) {
    case VKSOUND_OFF: return "звук выключен";
    case VKSOUND_PISK: return "писк";
    case VKSOUND_HORN: return "сирена";
    default: return std::to_string(sound);
  }
}

std::vector<ListItem> ListItems(const SimModel& model, SimList list, int ray) {
  // The range tests must come before the registered test, which indexes the array with the ray.
  // The globals do not depend on a ray, yet they too are listed only for a registered one.
  if (ray < 0 || static_cast<std::size_t>(ray) >= kRayCount || !model.rays[ray].registered) return {};
  const RayFunctionTemplate& function = model.rays[ray].function;
  switch (list) {
    case SimList::kGlobals: return GlobalItems(model);
    case SimList::kLocals: return LocalItems(function);
    case SimList::kParameters: return ParameterItems(function, false);
    case SimList::kOutputs: return ParameterItems(function, true);
  }
  return {};
}

// The index is used unchecked, so an item should come from ListItems.
StateIcon ItemIcon(const SimModel& model, int ray, ListItem item) {
  const RayFunctionTemplate& function = FunctionOf(model, ray);
  switch (item.kind) {
    case ListItemKind::kGlobalFlag: return FlagIcon(model.globalFlags[item.index].value);
    case ListItemKind::kGlobalTimer: return TimerIcon(model.globalTimers[item.index]);
    case ListItemKind::kLocalFlag: return FlagIcon(function.localFlags[item.index].value);
    case ListItemKind::kSavedFlag: return FlagIcon(function.localSavedFlags[item.index].value);
    case ListItemKind::kLocalTimer: return TimerIcon(function.localTimers[item.index]);
    // Ray flags are kept in the ray's slot, outside its function, so this case goes through
    // SlotOf.
    case ListItemKind::kRayFlag: return FlagIcon(SlotOf(model, ray).rayFlags[item.index].value);
    case ListItemKind::kParameter: return ParameterStateIcon(function.parameters[item.index]);
    case ListItemKind::kOutput: return OutputIcon(function.parameters[item.index]);
  }
  return StateIcon::kNone;
}

// Names are stored in CP1251 and converted on each call. A ray flag's label is built from its
// number instead: index 3 gives "сохр.флаг[3]".
std::string ItemName(const SimModel& model, int ray, ListItem item) {
  const RayFunctionTemplate& function = FunctionOf(model, ray);
  switch (item.kind) {
    case ListItemKind::kGlobalFlag: return Cp1251ToUtf8(model.globalFlags[item.index].name.view());
    case ListItemKind::kGlobalTimer: return Cp1251ToUtf8(model.globalTimers[item.index].name.view());
    case ListItemKind::kLocalFlag: return Cp1251ToUtf8(function.localFlags[item.index].name.view());
    case ListItemKind::kSavedFlag: return Cp1251ToUtf8(function.localSavedFlags[item.index].name.view());
    case ListItemKind::kLocalTimer: return Cp1251ToUtf8(function.localTimers[item.index].name.view());
    case ListItemKind::kRayFlag: return FormatText("сохр.флаг[%d]", static_cast<int>(item.index));
    case ListItemKind::kParameter:
    case ListItemKind::kOutput: return Cp1251ToUtf8(function.parameters[item.index].name.view());
  }
  return {};
}

std::string ItemDetail(const SimModel& model, int ray, ListItem item) {
  if (item.kind != ListItemKind::kOutput) return {};
  const SimParameter& p = FunctionOf(model, ray).parameters[item.index];
  std::string detail = OutputModeName(p.selected);
  // The sound is added for a ВК-40 output only. Flashing with a beep reads "мигает, писк"; any
  // other device shows the mode alone.
  if (p.deviceKind == kOutVk) detail += ", " + SoundName(p.sound);
  return detail;
}

}  // namespace t16::sim
