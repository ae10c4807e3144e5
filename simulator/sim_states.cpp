#include "sim_states.h"

#include <charconv>

namespace t16::sim {
namespace {

struct StateName {
  std::uint8_t paramType;
  std::uint8_t code;
  std::string_view english;
  std::string_view russian;
};

// The language's state constants that a user can give a parameter, by the
// parameter type they apply to.
constexpr StateName kStateNames[] = {
    {kParamLoop, SHL_NOT_USED, "SHL_NOT_USED", "ШС_НЕИСПОЛЬЗУЕТСЯ"},
    {kParamLoop, SHL_NORMA, "SHL_NORMA", "ШС_НОРМА"},
    {kParamLoop, SHL_OBRYV, "SHL_OBRYV", "ШС_ОБРЫВ"},
    {kParamLoop, SHL_ZAM, "SHL_ZAM", "ШС_ЗАМЫКАНИЕ"},
    {kParamLoop, SHL_SRABOTAL, "SHL_SRABOTAL", "ШС_СРАБОТАЛ"},
    {kParamLoop, SHL_VNIMANIE, "SHL_VNIMANIE", "ШС_ВНИМАНИЕ"},
    {kParamLoop, SHL_NO_ANSWER, "SHL_NO_ANSWER", "ШС_НЕТ_СВЯЗИ"},
    {kParamLoop, SHL_LOW_POWER, "SHL_LOW_POWER", "ШС_МАЛО_ПИТАНИЯ"},
    {kParamLoop, SHL_TEST_DATCH, "SHL_TEST_DATCH", "ШС_ИДЕТ_ПРОВЕРКА"},
    {kParamKey, KEY_NOT_USED, "KEY_NOT_USED", "КНОПКА_НЕИСПОЛЬЗУЕТСЯ"},
    {kParamKey, KEY_NORMA, "KEY_NORMA", "КНОПКА_НОРМА"},
    {kParamKey, KEY_PRESSED, "KEY_PRESSED", "КНОПКА_НАЖАТА"},
    {kParamKey, KEY_NEISPRAV, "KEY_NEISPRAV", "КНОПКА_НЕИСПРАВ"},
    {kParamOutput, OUT_NOT_USED, "OUT_NOT_USED", "ВЫХОД_НЕИСПОЛЬЗУЕТСЯ"},
    {kParamOutput, OUT_NORMA, "OUT_NORMA", "ВЫХОД_НОРМА"},
    {kParamOutput, OUT_NO_CONNECTION, "OUT_NO_CONNECTION", "ВЫХОД_НЕТ_СВЯЗИ"},
    {kParamOutput, OUT_STATE_BAD_NET, "OUT_STATE_BAD_NET", "ВЫХОД_НЕИСПРАВ_ЦЕПЬ"},
    {kParamOutput, OUT_STATE_BAD_POWER, "OUT_STATE_BAD_POWER", "ВЫХОД_ПИТАНИЕ_НЕ_В_НОРМЕ"},
    {kParamFlag, FLAG_OFF, "FLAG_OFF", "ФЛАГ_0"},
    {kParamFlag, FLAG_ON, "FLAG_ON", "ФЛАГ_1"},
};

}  // namespace

std::optional<std::uint8_t> MaxStateOf(std::uint8_t paramType) {
  switch (paramType) {
    case kParamLoop: return SHL_TEST_DATCH;
    case kParamKey: return KEY_NEISPRAV;
    case kParamOutput: return OUT_STATE_BAD_POWER;
    case kParamFlag: return FLAG_ON;
    default: return std::nullopt;
  }
}

std::optional<std::uint8_t> ParseStateName(std::uint8_t paramType, std::string_view text) {
  for (const auto& row : kStateNames) {
    if (row.paramType == paramType && (row.english == text || row.russian == text)) return row.code;
  }
  const auto max = MaxStateOf(paramType);
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (!max || text.empty() || error != std::errc() || end != text.data() + text.size() || value > *max) {
    return std::nullopt;
  }
  return static_cast<std::uint8_t>(value);
}

}  // namespace t16::sim
