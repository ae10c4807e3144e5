#include "simulator/parameter_kinds.h"

#include <array>

namespace t16::sim {

using namespace panel;
namespace {

using enum StateIcon;

// Indexed by state code; a loop and an output share the icons of the same meaning.
constexpr std::array kLoopIcons = {kNotUsed, kNorm,      kLoopBreak, kShortCircuit, kTriggered,
                                   kAttention, kNoAnswer, kLowPower, kTesting};
constexpr std::array kKeyIcons = {kNotUsed, kKeyNorm, kKeyPressed, kKeyFaulty};
constexpr std::array kOutputIcons = {kNotUsed, kNorm, kNoAnswer, kShortCircuit, kLowPower};

// The radio buttons of the three state dialogs, by state code.
constexpr std::array<const char*, 9> kLoopNames = {"не используется", "норма",     "обрыв",
                                                   "замыкание",       "сработал",  "внимание",
                                                   "нет связи",       "мало питания", "идет проверка"};
constexpr std::array<const char*, 4> kKeyNames = {"не используется", "норма", "нажата", "не исправна"};
constexpr std::array<const char*, 5> kOutputNames = {"не используется", "норма", "нет связи", "неисправность",
                                                     "питание не в норме"};

// Every state code up to the highest has its name and its icon.
static_assert(kLoopNames.size() == SHL_TEST_DATCH + 1 && kLoopIcons.size() == kLoopNames.size());
static_assert(kKeyNames.size() == KEY_NEISPRAV + 1 && kKeyIcons.size() == kKeyNames.size());
static_assert(kOutputNames.size() == OUT_STATE_BAD_POWER + 1 && kOutputIcons.size() == kOutputNames.size());

constexpr ParameterKind kKinds[] = {
    {kParamLoop, kGroupLoopState, SHL_TEST_DATCH, kLoopNames, kLoopIcons},
    {kParamKey, kGroupKeyState, KEY_NEISPRAV, kKeyNames, kKeyIcons},
    {kParamOutput, kGroupOutputCondition, OUT_STATE_BAD_POWER, kOutputNames, kOutputIcons},
    {kParamFlag, kGroupFlagValue, FLAG_ON, {}, {}},
    {kParamTime, 0, std::nullopt, {}, {}},
};

}  // namespace

const ParameterKind* ParameterKindOf(std::uint8_t paramType) {
  for (const ParameterKind& kind : kKinds) {
    if (kind.type == paramType) return &kind;
  }
  return nullptr;
}

}  // namespace t16::sim
