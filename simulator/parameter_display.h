// How a parameter, a variable or a binding looks in the simulator's and the
// system configuration's lists: the state icon it carries and the text that
// describes its binding. The windows and t16c share these rules.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "simulator/sim_model.h"

namespace t16::sim {

// The 25 state icons, numbered as the resources the stored layouts name.
enum class StateIcon : int {
  kNone = 0,
  kTime = 141,
  kFlagSet = 142,
  kFlagReset = 143,
  kKm2 = 144,
  kKm6 = 145,
  kCode = 146,
  kVk40 = 147,
  kZr1 = 148,
  kSb4 = 149,
  kNotUsed = 150,
  kNorm = 151,
  kLoopBreak = 152,
  kShortCircuit = 153,  // also an output's faulty circuit
  kTriggered = 154,
  kAttention = 155,
  kNoAnswer = 156,  // also an output without connection
  kLowPower = 157,  // also an output whose power is not normal
  kTesting = 158,
  kKeyNorm = 159,
  kKeyPressed = 160,
  kTimerRunning = 161,
  kTimerStopped = 162,
  kOutputOff = 163,
  kOutputOn = 164,
  kKeyFaulty = 165,
};
inline constexpr int kFirstStateIcon = 141;
inline constexpr int kStateIconCount = 25;

// The icon of a state code of a loop, key or output; kNone outside its codes.
StateIcon StateCodeIcon(std::uint8_t paramType, std::uint8_t state);
// A parameter in the simulator's list: its state, a flag's value, a time.
StateIcon ParameterStateIcon(const SimParameter& parameter);
// A parameter in the system configuration's list: what it is bound to.
StateIcon BindingIcon(const SimParameter& parameter);
// The icon beside a device kind's radio button in a binding dialog.
StateIcon DeviceKindIcon(std::uint8_t paramType, std::uint8_t deviceKind);

inline StateIcon FlagIcon(std::uint8_t value) { return value != 0 ? StateIcon::kFlagSet : StateIcon::kFlagReset; }
inline StateIcon TimerIcon(const SimVariable& timer) {
  return timer.remaining > 0 ? StateIcon::kTimerRunning : StateIcon::kTimerStopped;
}
// On, flashing and slow flashing all show a lit lamp.
inline StateIcon OutputIcon(const SimParameter& output) {
  return output.selected != panel::OUT_SELECTED_OFF ? StateIcon::kOutputOn : StateIcon::kOutputOff;
}

// The "Сконфигурировано:" text of a parameter, UTF-8.
std::string DescribeParameter(const SimParameter& parameter);

// The state names of the three state dialogs and of the traces, by code (UTF-8).
std::string StateName(std::uint8_t paramType, std::uint8_t state);
// What the program commands an output to do, and the sounder of a ВК-40 (UTF-8).
std::string OutputModeName(std::uint8_t selected);
std::string SoundName(std::uint8_t sound);

// ---- The lists of the simulator window ----
//
// Each list shows items of the shown ray (or the globals); an item names a
// variable, flag or parameter by its number, so that a list looks its value
// up in the model every time it is shown rather than keeping rows in it.

enum class SimList : std::uint8_t { kParameters, kGlobals, kLocals, kOutputs };

enum class ListItemKind : std::uint8_t {
  kGlobalFlag,
  kGlobalTimer,
  kLocalFlag,
  kSavedFlag,
  kLocalTimer,
  kRayFlag,
  kParameter,  // in the parameter list: its state
  kOutput,     // in the output list: its commanded mode
};

struct ListItem {
  ListItemKind kind;
  std::uint8_t index;  // variable, flag or parameter number
  friend bool operator==(ListItem, ListItem) = default;
};

// The items of one list for a ray (-1: none, every list empty), in the order
// the window shows them: globals flag and timer alternating by number; locals
// flag, saved flag and timer by number, then the eight ray state flags;
// parameters in number order; outputs bound to a device.
std::vector<ListItem> ListItems(const SimModel& model, SimList list, int ray);
StateIcon ItemIcon(const SimModel& model, int ray, ListItem item);
// The item's name (UTF-8).
std::string ItemName(const SimModel& model, int ray, ListItem item);
// What the icon alone does not tell (UTF-8): an output's mode, a ВК-40's sound.
std::string ItemDetail(const SimModel& model, int ray, ListItem item);

}  // namespace t16::sim
