// How a scenario spells the value of a traced signal: a state constant of
// the language in either spelling, a number, or RUNNING/STOPPED for a timer.
// Found values are spelled the way the expected one was, so that a message
// compares like with like. Private to the scenario files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "simulator/trace.h"

namespace t16::sim::scenario {

enum class Spelling { kEnglish, kRussian, kNumber, kTimerWord };

struct SignalValue {
  std::uint8_t code = 0;
  Spelling spelling = Spelling::kEnglish;
  std::int32_t group = -1;  // the constant's group, when it is a constant
};

std::optional<SignalValue> ParseSignalValue(const TraceSignal& signal, std::string_view text);
std::string SpellSignalValue(const TraceSignal& signal, std::uint8_t code, Spelling spelling,
                             std::int32_t preferredGroup = -1);
// A parameter's state as `set` records it: its English constant.
std::string SpellParameterState(std::uint8_t paramType, std::uint8_t state);

}  // namespace t16::sim::scenario
