/*
 * Turns the text of a signal's value into a one-byte code, and a code back into text. Both
 * directions ask the same lookup which constant groups fit the signal, and parsing also takes the
 * highest allowed number from it. Parsing reports the spelling and group it met, and a caller that
 * passes these two back gets another code written in the same form.
 */
#include "simulator/scenario/scenario_values.h"

#include <array>
#include <charconv>

#include "image/cp1251.h"
#include "image/panel_codes.h"
#include "simulator/parameter_kinds.h"
#include "compiler/frontend/vocabulary.h"

namespace t16::sim::scenario {
namespace {

using namespace t16::panel;

constexpr std::string_view kRunning = "RUNNING";
constexpr std::string_view kStopped = "STOPPED";

// The constants that name a signal's values, by what the signal is; the
// first group is the one a found value is spelled in when either fits.
struct ValueSet {
  // A group of -1 marks an empty place, which both loops over the groups skip.
  std::array<std::int32_t, 2> groups;
  std::uint8_t max;
};

bool IsTimer(const TraceSignal& signal) {
  return signal.kind == SignalKind::kLocalTimer || signal.kind == SignalKind::kGlobalTimer;
}

ValueSet ValuesOf(const TraceSignal& signal) {
  if (IsTimer(signal)) return {{kGroupTimerOn, kGroupTimerOff}, 1};
  if (signal.kind != SignalKind::kParameter) return {{kGroupFlagValue, -1}, 1};
  switch (signal.paramType) {
    case kParamLoop:
    case kParamKey: {
      // Both dereferences are unchecked, so the kind table must keep a row with a highest state
      // for loops and keys.
      const ParameterKind& kind = *ParameterKindOf(signal.paramType);
      return {{kind.stateGroup, -1}, *kind.maxState};
    }
    // What a program commands an output, not the state of its circuit.
    case kParamOutput: return {{kGroupOutputState, kGroupSelectedOutput}, OUT_SELECTED_GENER_SLOW};
    default: return {{kGroupFlagValue, -1}, FLAG_ON};
  }
}

std::optional<std::uint8_t> ParseNumber(std::string_view text, std::uint8_t max) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be digits: 1x stops early and is refused. The range test comes before the
  // narrowing, or 257 would turn into 1.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > max) return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

}  // namespace

std::optional<SignalValue> ParseSignalValue(const TraceSignal& signal, std::string_view text) {
  const ValueSet values = ValuesOf(signal);
  if (IsTimer(signal) && (text == kRunning || text == kStopped)) {
    return SignalValue{static_cast<std::uint8_t>(text == kRunning ? 1 : 0), Spelling::kTimerWord};
  }
  if (const auto number = ParseNumber(text, values.max)) return SignalValue{*number, Spelling::kNumber};
  const VocabularyEntry* constant = FindNamedConstantUtf8(text);
  if (!constant) return std::nullopt;
  for (const std::int32_t group : values.groups) {
    if (group >= 0 && constant->group == group) {
      // The lookup accepts both spellings, so the row's identity tells them apart: if it is the
      // English row for this code, the text was English.
      const bool english = EnglishNamedConstant(group, constant->value) == constant;
      return SignalValue{static_cast<std::uint8_t>(constant->value), english ? Spelling::kEnglish : Spelling::kRussian,
                         group};
    }
  }
  return std::nullopt;
}

std::string SpellSignalValue(const TraceSignal& signal, std::uint8_t code, Spelling spelling,
                             std::int32_t preferredGroup) {
  if (spelling == Spelling::kTimerWord) return std::string(code ? kRunning : kStopped);
  if (spelling == Spelling::kNumber) return std::to_string(code);
  // The caller's group goes first: an output expected as a kGroupSelectedOutput constant is
  // spelled from that group before kGroupOutputState. With the default -1 the signal's own order
  // decides.
  std::array<std::int32_t, 3> groups{preferredGroup, ValuesOf(signal).groups[0], ValuesOf(signal).groups[1]};
  for (const std::int32_t group : groups) {
    if (group < 0) continue;
    const VocabularyEntry* row = spelling == Spelling::kEnglish ? EnglishNamedConstant(group, code)
                                                                : RussianNamedConstant(group, code);
    if (row) return Cp1251ToUtf8(row->code);
  }
  return std::to_string(code);
}

std::string SpellParameterState(std::uint8_t paramType, std::uint8_t state) {
  // A time has no state constants: its byte is spelled as a flag's value.
  const ParameterKind* kind = ParameterKindOf(paramType);
  const std::int32_t group = kind && kind->stateGroup != 0 ? kind->stateGroup : kGroupFlagValue;
  // The empty signal only supplies fallback groups, since the group passed here is tried first.
  return SpellSignalValue({}, state, Spelling::kEnglish, group);
}

}  // namespace t16::sim::scenario
