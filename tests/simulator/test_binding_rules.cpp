// The binding dialogs' range checks, the fields each device kind uses, and
// how parameters are described and drawn in the lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulator/binding_rules.h"
#include "simulator/event_log.h"
#include "simulator/parameter_display.h"

namespace t16::sim {

using namespace panel;
namespace {

// Checks the rules behind the binding dialogs and lists, mostly as tables of plain values passed
// to free functions. ClampBinding corrects typed fields in place and returns its messages,
// FieldsUsedBy tells which fields a device kind needs, and the display functions turn a
// SimParameter into a text and icons. Two small builders, Fields and Parameter, keep the rows
// short. The event log is tested apart from these, with its limit, its counters and its text form.
// No state passes between the tests.
struct ClampCase {
  const char* name;
  std::uint8_t paramType;
  BindingFields typed;
  BindingFields corrected;
  std::vector<std::string> messages;
};

// Builds what a user typed. The numbers are 32 bits wide, so a value just past a limit, such as
// 65536 seconds, arrives whole and is not wrapped to 0 before the check sees it.
BindingFields Fields(std::uint8_t kind, std::uint32_t device, std::uint32_t number, std::uint32_t code = 0,
                     std::uint32_t seconds = 0) {
  return {kind, device, number, code, seconds};
}

// Most rows sit one step past a limit and expect the limit back: KM-2 device 64 becomes 63. The
// VK-40 row breaks two limits at once (9 becomes 7, 17 becomes 16) and expects both messages,
// device first, so checking must not stop at the first mistake. Fields that a kind does not use
// keep even absurd values, such as 900 for an unbound loop or 77 beside a ZR device.
TEST(BindingRules, EveryCheckRunsAndPutsItsLimitIntoTheField) {
  const ClampCase cases[] = {
      {"km2 device 64", kParamLoop, Fields(kLoopKm2, 64, 1), Fields(kLoopKm2, 63, 1),
       {"Номер КМ-2 должен быть в диапазоне от 0 до 63"}},
      {"km6 loop 6", kParamLoop, Fields(kLoopKm6, 63, 6), Fields(kLoopKm6, 63, 5),
       {"Для КМ-6 номер шлейфа должен быть в диапазоне от 0 до 5"}},
      {"unbound loop is not checked", kParamLoop, Fields(kNotBound, 900, 900), Fields(kNotBound, 900, 900), {}},
      {"vk40 key device 9 and key 17", kParamKey, Fields(kKeyVk, 9, 17), Fields(kKeyVk, 7, 16),
       {"Номер ВК-40 должен быть в диапазоне от 0 до 7", "Для ВК-40 номер кнопки должен быть в диапазоне от 0 до 16"}},
      {"code 1000000, device ignored", kParamKey, Fields(kKeyCode, 99, 99, 1000000), Fields(kKeyCode, 99, 99, 999999),
       {"Значение кода должно быть в диапазоне от 0 до 999999"}},
      {"km2 key 2", kParamKey, Fields(kKeyShlKm2, 0, 2), Fields(kKeyShlKm2, 0, 1),
       {"Для КМ-2 номер шлейфа (кнопки) должен быть в диапазоне от 0 до 1"}},
      {"sb4 output 4", kParamOutput, Fields(kOutSb, 31, 4), Fields(kOutSb, 31, 3),
       {"Для СБ-4 номер выхода должен быть в диапазоне от 0 до 3"}},
      {"vk40 output 32", kParamOutput, Fields(kOutVk, 7, 32), Fields(kOutVk, 7, 31),
       {"Для ВК-40 номер выхода должен быть в диапазоне от 0 до 31"}},
      {"km6 output 2", kParamOutput, Fields(kOutKm6, 0, 2), Fields(kOutKm6, 0, 1),
       {"Для КМ-6 номер выхода должен быть в диапазоне от 0 до 1"}},
      {"zr1 checks only its device", kParamOutput, Fields(kOutZr, 128, 77), Fields(kOutZr, 127, 77),
       {"Номер ЗР должен быть в диапазоне от 0 до 127"}},
      {"time 65536", kParamTime, Fields(0, 0, 0, 0, 65536), Fields(0, 0, 0, 0, 65535),
       {"Время должно быть в диапазоне от 0 до 65535"}},
      {"time 0 is accepted", kParamTime, Fields(0, 0, 0, 0, 0), Fields(0, 0, 0, 0, 0), {}},
  };
  for (const ClampCase& c : cases) {
    SCOPED_TRACE(c.name);
    // ClampBinding changes its argument, so it works on a copy and the row stays as written.
    BindingFields fields = c.typed;
    // Has to run before the comparisons below, which look at the fields it corrected. The messages
    // are compared in order.
    EXPECT_EQ(ClampBinding(c.paramType, fields), c.messages);
    EXPECT_EQ(fields.deviceNumber, c.corrected.deviceNumber);
    EXPECT_EQ(fields.number, c.corrected.number);
    EXPECT_EQ(fields.code, c.corrected.code);
    EXPECT_EQ(fields.seconds, c.corrected.seconds);
  }
}

// The parameter type and the kind are looked up together, as a kind only has meaning within its
// type. A code entry uses neither device nor number, while ZR and KM-2 outputs need a device but
// no output number.
TEST(BindingRules, TheKindDecidesWhichFieldsAreEnabled) {
  struct Case {
    std::uint8_t paramType, kind;
    bool device, number, code;
  };
  const Case cases[] = {
      {kParamLoop, kNotBound, false, false, false}, {kParamLoop, kLoopKm6, true, true, false},
      {kParamKey, kKeyVk, true, true, false},       {kParamKey, kKeyCode, false, false, true},
      {kParamOutput, kOutZr, true, false, false},   {kParamOutput, kOutKm2, true, false, false},
      {kParamOutput, kOutSb, true, true, false},    {kParamOutput, kNotBound, false, false, false},
  };
  for (const Case& c : cases) {
    // The casts make the trace show numbers; a std::uint8_t would be streamed as a character.
    SCOPED_TRACE(testing::Message() << int(c.paramType) << "/" << int(c.kind));
    const EnabledFields enabled = FieldsUsedBy(c.paramType, c.kind);
    EXPECT_EQ(enabled.deviceNumber, c.device);
    EXPECT_EQ(enabled.number, c.number);
    EXPECT_EQ(enabled.code, c.code);
  }
  // The position is the entry's place in the list of kinds. Position 0 is the unbound entry,
  // checked in both directions.
  EXPECT_EQ(KindOfPosition(0), kNotBound);
  EXPECT_EQ(PositionOfKind(kNotBound), 0);
  EXPECT_EQ(PositionOfKind(kOutVk), 5);
}

// Builds a parameter marked as used. The selected field is not an argument, so a test that depends
// on it sets it afterwards.
SimParameter Parameter(std::uint8_t type, std::uint8_t kind, std::uint8_t device, std::uint32_t value,
                       std::uint8_t state = 0) {
  SimParameter p;
  p.used = 1;
  p.type = type;
  p.deviceKind = kind;
  p.deviceNumber = device;
  p.value = value;
  p.state = state;
  return p;
}

// Texts are compared to the last blank, including the one that ends "КМ2 №4 ". Only the low part
// of the value is shown for loops and times: 0x101 gives loop 1 and 0x10000 + 30 gives 30 seconds,
// while a key code is shown whole, as 123456. An unknown output kind reads as not used. A flag
// with state 7 reads as reset, yet its icon is the one for not used.
TEST(ParameterDisplay, DescriptionsKeepTheirTwoBlanks) {
  struct Case {
    SimParameter parameter;
    const char* text;
    StateIcon binding;
  };
  const Case cases[] = {
      {Parameter(kParamLoop, kNotBound, 0, 0), "не используется", StateIcon::kNotUsed},
      {Parameter(kParamLoop, kLoopKm2, 3, 0x101), "КМ2 №3  шлейф №1", StateIcon::kKm2},
      {Parameter(kParamKey, kKeyShlKm6, 12, 5), "КМ6 №12  шлейф №5", StateIcon::kKm6},
      {Parameter(kParamKey, kKeyVk, 7, 16), "ВК40 №7  кнопка №16", StateIcon::kVk40},
      {Parameter(kParamKey, kKeyCode, 0, 123456), "код= 123456", StateIcon::kCode},
      {Parameter(kParamOutput, kOutZr, 127, 0), "ЗР1 №127", StateIcon::kZr1},
      {Parameter(kParamOutput, kOutKm2, 4, 0), "КМ2 №4 ", StateIcon::kKm2},
      {Parameter(kParamOutput, kOutKm6, 1, 1), "КМ6 №1  выход №1", StateIcon::kKm6},
      {Parameter(kParamOutput, kOutSb, 31, 3), "СБ4 №31  выход №3", StateIcon::kSb4},
      {Parameter(kParamOutput, kOutVk, 2, 30), "ВК40 №2  светодиод №30", StateIcon::kVk40},
      {Parameter(kParamOutput, 9, 0, 0), "не используется", StateIcon::kNotUsed},
      {Parameter(kParamFlag, 0, 0, 0, FLAG_ON), "флаг \"Установлен\"", StateIcon::kFlagSet},
      {Parameter(kParamFlag, 0, 0, 0, FLAG_OFF), "флаг \"Сброшен\"", StateIcon::kFlagReset},
      {Parameter(kParamFlag, 0, 0, 0, 7), "флаг \"Сброшен\"", StateIcon::kNotUsed},
      {Parameter(kParamTime, 0, 0, 0x10000 + 30), "время= 30 секунд", StateIcon::kTime},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DescribeParameter(c.parameter), c.text);
    EXPECT_EQ(BindingIcon(c.parameter), c.binding);
  }
}

// The same number means different things for different types, so the type is looked at first.
// Codes outside a type's table, such as 9 for a loop or 4 for a key, give kNone. A time has its
// one icon whatever the state.
TEST(ParameterDisplay, StateIconsFollowTheTypeAndTheCode) {
  struct Case {
    std::uint8_t type, state;
    StateIcon icon;
  };
  const Case cases[] = {
      {kParamLoop, SHL_NOT_USED, StateIcon::kNotUsed},     {kParamLoop, SHL_NORMA, StateIcon::kNorm},
      {kParamLoop, SHL_ZAM, StateIcon::kShortCircuit},     {kParamLoop, SHL_TEST_DATCH, StateIcon::kTesting},
      {kParamLoop, 9, StateIcon::kNone},                   {kParamKey, KEY_NORMA, StateIcon::kKeyNorm},
      {kParamKey, KEY_NEISPRAV, StateIcon::kKeyFaulty},    {kParamKey, 4, StateIcon::kNone},
      {kParamOutput, OUT_NO_CONNECTION, StateIcon::kNoAnswer}, {kParamOutput, OUT_STATE_BAD_NET, StateIcon::kShortCircuit},
      {kParamOutput, OUT_STATE_BAD_POWER, StateIcon::kLowPower}, {kParamFlag, 3, StateIcon::kFlagSet},
      {kParamTime, 0, StateIcon::kTime},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.type) << "/" << int(c.state));
    // Kind 1 and device 0 are the same in every row, so only the type and the state can change the
    // icon.
    EXPECT_EQ(ParameterStateIcon(Parameter(c.type, 1, 0, 0, c.state)), c.icon);
  }
  SimParameter output = Parameter(kParamOutput, kOutZr, 0, 0);
  // The output icon follows what was selected for the output and not its reported state, which
  // stays 0 here. Slow pulsing counts as on.
  output.selected = OUT_SELECTED_GENER_SLOW;
  EXPECT_EQ(OutputIcon(output), StateIcon::kOutputOn);
  output.selected = OUT_SELECTED_OFF;
  EXPECT_EQ(OutputIcon(output), StateIcon::kOutputOff);
}

TEST(EventLog, KeepsTheLatestLinesUpToItsLimitAndCountsTheDropped) {
  EventLog log(3);
  for (std::uint64_t cycle = 1; cycle <= 5; ++cycle) log.Add(cycle, "line " + std::to_string(cycle));
  EXPECT_EQ(log.size(), 3u);
  EXPECT_EQ(log.added(), 5u);
  EXPECT_EQ(log.dropped(), 2u);
  EXPECT_EQ(FormatEventLog(log), "3\tline 3\n4\tline 4\n5\tline 5\n");
  // Clearing also resets the dropped count, and the log takes new lines again afterwards.
  log.Clear();
  EXPECT_EQ(log.size(), 0u);
  EXPECT_EQ(log.dropped(), 0u);
  log.Add(6, "again");
  EXPECT_EQ(FormatEventLog(log), "6\tagain\n");
  // A log built without an argument has this limit.
  EXPECT_EQ(EventLog().limit(), 100'000u);
}

// The formatter also takes a plain list of entries, with no log behind it. Cycle and text are
// parted by a tab, each entry ends with a newline, and quotes in the text stay unescaped.
TEST(EventLog, OneLineEachWithItsCycle) {
  EXPECT_EQ(FormatEventLog({{2, "Событие: Шлейф \"zone\" изменил свое состояние"}, {15, "Сообщение: \"FAULT\""}}),
            "2\tСобытие: Шлейф \"zone\" изменил свое состояние\n15\tСообщение: \"FAULT\"\n");
}

}  // namespace
}  // namespace t16::sim
