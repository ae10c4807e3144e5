#include "simulator/sim_states.h"

#include <charconv>

#include "compiler/frontend/vocabulary.h"
#include "simulator/parameter_kinds.h"

namespace t16::sim {
namespace {

// The group of the state constants that apply to a parameter of this type;
// 0, which no constant has, for a time parameter.
std::int32_t StateGroupOf(std::uint8_t paramType) {
  const ParameterKind* kind = ParameterKindOf(paramType);
  return kind ? kind->stateGroup : 0;
}

std::optional<std::uint8_t> ParseStateNumber(std::uint8_t paramType, std::string_view text) {
  const auto max = MaxStateOf(paramType);
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // An empty max, as for a time parameter, is tested first, so *max is read only when set. The end
  // test refuses trailing characters: "3x" parses as 3 but stops early.
  if (!max || text.empty() || error != std::errc() || end != text.data() + text.size() || value > *max) {
    return std::nullopt;
  }
  return static_cast<std::uint8_t>(value);
}

}  // namespace

std::optional<std::uint8_t> MaxStateOf(std::uint8_t paramType) {
  const ParameterKind* kind = ParameterKindOf(paramType);
  return kind ? kind->maxState : std::nullopt;
}

std::optional<std::uint8_t> ParseStateName(std::uint8_t paramType, std::string_view text) {
  const VocabularyEntry* constant = FindNamedConstantUtf8(text);
  // A constant of another type's group is not accepted here; its text goes on to the number
  // parser.
  if (constant && constant->group == StateGroupOf(paramType)) return static_cast<std::uint8_t>(constant->value);
  return ParseStateNumber(paramType, text);
}

}  // namespace t16::sim
