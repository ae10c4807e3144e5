// The panel's codes: the groups of the language's named constants, the state
// codes those constants stand for, the special ray and terminal bytes of the
// event and message commands, and the sizes of the panel's interpreter. The
// compiler writes these numbers into the image and the simulator reads them
// back, so both take them from here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/image_layout.h"

namespace t16::panel {

// The groups of the named-constant table: what kind of state or option a
// constant denotes. The checks of assignments, comparisons and actions decide
// by them.
enum ConstantGroup : std::int32_t {
  kGroupFlagValue = 14,        // FLAG_ON, FLAG_OFF
  kGroupKeyState = 15,         // KEY_…
  kGroupLoopState = 16,        // SHL_…
  kGroupOutputCommand = 17,    // OUT_SET_…, МИГАТЬ
  kGroupVkSound = 19,          // VKSOUND_…
  kGroupSelectedOutput = 20,   // OUT_SELECTED_…
  kGroupTerminalState = 21,    // TERM_…
  kGroupKeyType = 22,          // KEY_TYPE_…
  kGroupOutputType = 23,       // RAY_OUT_TYPE_…
  kGroupTermLedType = 25,      // TERMLEDTYPE_…
  kGroupTermLedState = 26,     // TERMLEDSTATE_…
  kGroupPcnLineType = 27,      // PCN_TYPE_…
  kGroupPcnLineState = 28,     // PCN_ON, PCN_OFF
  kGroupTerminalSound = 29,    // TERM_SOUND_… (a message's sound)
  kGroupMessageType = 30,      // MSG_TYPE_…
  kGroupTimerOn = 31,          // TIMER_ON
  kGroupTimerOff = 32,         // TIMER_OFF
  kGroupOutputCondition = 33,  // OUT_NORMA, OUT_NO_CONNECTION…
  kGroupOutputState = 34,      // OUTSTATE_ON, OUTSTATE_OFF
  kGroupRayFlag = 35,          // FLAG_ALARM … FLAG_RAY_USED
};

// State codes: the values of the state constants, so a compiled comparison
// tests exactly these numbers.
enum LoopState : std::uint8_t {  // kGroupLoopState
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

enum KeyState : std::uint8_t {  // kGroupKeyState
  KEY_NOT_USED = 0,
  KEY_NORMA = 1,
  KEY_PRESSED = 2,
  KEY_NEISPRAV = 3,
};

enum OutState : std::uint8_t {  // kGroupOutputCondition
  OUT_NOT_USED = 0,
  OUT_NORMA = 1,
  OUT_NO_CONNECTION = 2,
  OUT_STATE_BAD_NET = 3,
  OUT_STATE_BAD_POWER = 4,
};

enum TerminalState : std::uint8_t {  // kGroupTerminalState
  TERM_NOT_USED = 0,
  TERM_NORMA = 1,
  TERM_NO_CONNECTION = 2,
};

enum FlagValue : std::uint8_t { FLAG_OFF = 0, FLAG_ON = 1 };      // kGroupFlagValue
enum TimerValue : std::uint8_t { TIMER_OFF = 0, TIMER_ON = 1 };  // kGroupTimerOff, kGroupTimerOn

// The output mode a program commands (kGroupSelectedOutput).
enum OutSelected : std::uint8_t {
  OUT_SELECTED_OFF = 0,
  OUT_SELECTED_ON = 1,
  OUT_SELECTED_GENER = 2,
  OUT_SELECTED_GENER_SLOW = 3,
  OUT_SELECTED_NOTHING = 4,
};

enum VkSound : std::uint8_t { VKSOUND_OFF = 0, VKSOUND_PISK = 1, VKSOUND_HORN = 2 };  // kGroupVkSound

// What a key or output is wired to (kGroupKeyType, kGroupOutputType); 255
// is "not used" for both.
enum KeyTypeCode : std::uint8_t {
  KEY_TYPE_SHL_KM2 = 1,
  KEY_TYPE_SHL_KM6 = 2,
  KEY_TYPE_VK = 3,
  KEY_TYPE_CODE = 4,
  KEY_TYPE_NOT_USED = 255,
};

enum OutTypeCode : std::uint8_t {
  RAY_OUT_TYPE_ZR = 1,
  RAY_OUT_TYPE_KM2 = 2,
  RAY_OUT_TYPE_KM6 = 3,
  RAY_OUT_TYPE_SB = 4,
  RAY_OUT_TYPE_VK = 5,
  RAY_OUT_TYPE_NOT_USED = 255,
};

// Indices of a ray's eight state flags (kGroupRayFlag).
enum RayFlag : std::uint8_t {
  FLAG_ALARM = 0,
  FLAG_BAD = 1,
  FLAG_VNIMANIE = 2,
  FLAG_AUTOMATIC_ON = 3,
  FLAG_STATE_1 = 4,
  FLAG_STATE_2 = 5,
  FLAG_STATE_3 = 6,
  FLAG_RAY_USED = 7,  // can be read but never set
};
inline constexpr std::size_t kRayFlagCount = 8;

// Ray and terminal bytes of the event and message commands.
inline constexpr std::uint32_t kRayCount = 128;
inline constexpr std::uint32_t kTerminalCount = 8;
inline constexpr std::uint8_t kCurrentRay = 255;       // CURRENT_RAY
inline constexpr std::uint8_t kNotRay = 254;           // NOT_RAY
inline constexpr std::uint8_t kAllTerminals = 255;     // ALL_TERMINALS
inline constexpr std::uint8_t kKeyTerminalBase = 128;  // + the key parameter's number
static_assert(kRayCount <= kNotRay && kTerminalCount <= kKeyTerminalBase);

// The entries of the evaluation stack of the panel's interpreter: a
// condition that would need more cannot run there.
inline constexpr int kEvaluationStackCapacity = 200;

// What one program can declare; the image has room for exactly these.
inline constexpr std::size_t kRayFunctionCount = 10;
inline constexpr std::size_t kParameterCount = 40;  // per ray function
inline constexpr std::size_t kVariableCount = 20;   // flags, timers and saved flags per scope
inline constexpr std::size_t kMessageCount = 16;
inline constexpr std::size_t kEventCount = 4;
static_assert(kRayFunctionCount == layout::RAY_FUNCTION_COUNT);
static_assert(kParameterCount == layout::PARAMETER_COUNT);
static_assert(kMessageCount == layout::MESSAGE_COUNT);
static_assert(kEventCount == layout::EVENT_COUNT);

}  // namespace t16::panel
