// One row per parameter type: what its states are. The group of the named
// constants that spell a state, the highest state code, and for a loop, a
// key or an output the state dialogs' names and the lists' icons by state
// code. The simulator's states, its lists and the scenarios read them here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "simulator/parameter_display.h"

namespace t16::sim {

struct ParameterKind {
  std::uint8_t type;
  std::int32_t stateGroup;               // 0, which no constant has, for a time
  std::optional<std::uint8_t> maxState;  // a flag holds its value; nullopt: a time has no state
  std::span<const char* const> stateNames;  // by state code; empty for a flag and a time
  std::span<const StateIcon> stateIcons;    // by state code; empty for a flag and a time
};

// The row of a parameter type; nullptr for a byte that is no parameter type.
const ParameterKind* ParameterKindOf(std::uint8_t paramType);

}  // namespace t16::sim
