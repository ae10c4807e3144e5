// Parameter kinds, device kinds and state codes of the simulated panel. The
// codes are the values of the language's state constants, so a compiled
// comparison tests exactly these numbers; the interpreter, the model and the
// dialogs all use the names below instead of bare numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace t16::sim {

// Element type codes of a parameter (the symbol table's `type`).
enum ParamType : std::uint8_t {
  kParamLoop = 1,    // SHL
  kParamKey = 2,     // KEY
  kParamOutput = 3,  // OUT
  kParamFlag = 4,    // FLAG
  kParamTime = 5,    // TIME
};

// Element type codes of local and global variables.
enum VariableType : std::uint8_t {
  kVariableFlag = 4,
  kVariableTimer = 10,
  kVariableSavedFlag = 13,
};

// What a loop, key or output parameter is bound to. One byte whose meaning
// depends on the parameter's type; 255 is "not bound" for all three.
enum DeviceKind : std::uint8_t {
  kDeviceNone = 0,  // flag and time parameters
  kLoopKm2 = 1,
  kLoopKm6 = 2,
  kKeyShlKm2 = 1,  // KEY_TYPE_SHL_KM2
  kKeyShlKm6 = 2,  // KEY_TYPE_SHL_KM6
  kKeyVk = 3,      // KEY_TYPE_VK
  kKeyCode = 4,    // KEY_TYPE_CODE
  kOutZr = 1,      // RAY_OUT_TYPE_ZR
  kOutKm2 = 2,     // RAY_OUT_TYPE_KM2
  kOutKm6 = 3,     // RAY_OUT_TYPE_KM6
  kOutSb = 4,      // RAY_OUT_TYPE_SB
  kOutVk = 5,      // RAY_OUT_TYPE_VK
  kNotBound = 255,
};

enum LoopState : std::uint8_t {
  SHL_NOT_USED = 0,
  SHL_NORMA = 1,
  SHL_OBRYV = 2,
  SHL_ZAM = 3,
  SHL_SRABOTAL = 4,
  SHL_VNIMANIE = 5,
  SHL_NO_ANSWER = 6,
  SHL_LOW_POWER = 7,
  SHL_TEST_DATCH = 8,
};

enum KeyState : std::uint8_t {
  KEY_NOT_USED = 0,
  KEY_NORMA = 1,
  KEY_PRESSED = 2,
  KEY_NEISPRAV = 3,
};

enum OutState : std::uint8_t {
  OUT_NOT_USED = 0,
  OUT_NORMA = 1,
  OUT_NO_CONNECTION = 2,
  OUT_STATE_BAD_NET = 3,
  OUT_STATE_BAD_POWER = 4,
};

enum FlagValue : std::uint8_t { FLAG_OFF = 0, FLAG_ON = 1 };
enum TimerValue : std::uint8_t { TIMER_OFF = 0, TIMER_ON = 1 };

// The output mode a program commands (group 20).
enum OutSelected : std::uint8_t {
  OUT_SELECTED_OFF = 0,
  OUT_SELECTED_ON = 1,
  OUT_SELECTED_GENER = 2,
  OUT_SELECTED_GENER_SLOW = 3,
  OUT_SELECTED_NOTHING = 4,
};

enum VkSound : std::uint8_t { VKSOUND_OFF = 0, VKSOUND_PISK = 1, VKSOUND_HORN = 2 };

// Indices of a ray's eight state flags.
enum RayFlag : std::uint8_t {
  FLAG_ALARM = 0,
  FLAG_BAD = 1,
  FLAG_VNIMANIE = 2,
  FLAG_AUTOMATIC_ON = 3,
  FLAG_STATE_1 = 4,
  FLAG_STATE_2 = 5,
  FLAG_STATE_3 = 6,
  FLAG_RAY_USED = 7,
};

// Ray and terminal bytes of the event and message commands.
inline constexpr std::uint8_t kCurrentRay = 255;   // CURRENT_RAY
inline constexpr std::uint8_t kNotRay = 254;       // NOT_RAY
inline constexpr std::uint8_t kAllTerminals = 255;  // ALL_TERMINALS
inline constexpr std::uint8_t kKeyTerminalBase = 128;

// The highest state code a parameter of this type can hold (a flag parameter
// holds its value); nullopt for a time parameter, which has no state.
std::optional<std::uint8_t> MaxStateOf(std::uint8_t paramType);

// A state constant of the language that applies to a parameter of this type,
// in either spelling (UTF-8), or a decimal number within the type's codes.
std::optional<std::uint8_t> ParseStateName(std::uint8_t paramType, std::string_view text);

}  // namespace t16::sim
