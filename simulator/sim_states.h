// Parameter kinds and device kinds of the simulated panel, and the state
// codes a user can give a parameter. The interpreter, the model and the
// dialogs all use these names instead of bare numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "image/panel_codes.h"
#include "compiler/frontend/symbol_table.h"

namespace t16::sim {

// A parameter's type is its element type in the symbol table.
inline constexpr ElementType kParamLoop = kLoop;      // SHL
inline constexpr ElementType kParamKey = kKey;        // KEY
inline constexpr ElementType kParamOutput = kOutput;  // OUT
inline constexpr ElementType kParamFlag = kFlag;      // FLAG
inline constexpr ElementType kParamTime = kTime;      // TIME

// What a loop, key or output parameter is bound to. One byte whose meaning
// depends on the parameter's type; 255 is "not bound" for all three.
enum DeviceKind : std::uint8_t {
  kDeviceNone = 0,  // flag and time parameters
  kLoopKm2 = 1,
  kLoopKm6 = 2,
  kKeyShlKm2 = panel::KEY_TYPE_SHL_KM2,
  kKeyShlKm6 = panel::KEY_TYPE_SHL_KM6,
  kKeyVk = panel::KEY_TYPE_VK,
  kKeyCode = panel::KEY_TYPE_CODE,
  kOutZr = panel::RAY_OUT_TYPE_ZR,
  kOutKm2 = panel::RAY_OUT_TYPE_KM2,
  kOutKm6 = panel::RAY_OUT_TYPE_KM6,
  kOutSb = panel::RAY_OUT_TYPE_SB,
  kOutVk = panel::RAY_OUT_TYPE_VK,
  kNotBound = panel::KEY_TYPE_NOT_USED,
};
static_assert(int{panel::KEY_TYPE_NOT_USED} == int{panel::RAY_OUT_TYPE_NOT_USED});

// The highest state code a parameter of this type can hold (a flag parameter
// holds its value); nullopt for a time parameter, which has no state.
std::optional<std::uint8_t> MaxStateOf(std::uint8_t paramType);

// A state constant of the language that applies to a parameter of this type,
// in either spelling (UTF-8), or a decimal number within the type's codes.
std::optional<std::uint8_t> ParseStateName(std::uint8_t paramType, std::string_view text);

}  // namespace t16::sim
