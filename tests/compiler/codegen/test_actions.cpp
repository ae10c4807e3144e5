/*
 * Checks the argument checks of the actions and the commands they write, first by calling the
 * actions directly and then by compiling source text that names them. Direct cases go through
 * RunCases, which resets the fixture's one compiler state, makes the call and compares commands,
 * diagnostics, return value and error flag. Source cases go through RunSnippets, which compiles a
 * small program afresh for each case and compares status, commands and diagnostics, so they cover
 * the grammar as well. Device actions run for both targets, because compiling for the simulator
 * must add a warning and change nothing else.
 */
#include "compiler/codegen/actions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/compiler/codegen/check_fixture.h"
#include "compiler/frontend/diagnostics.h"
#include "image/format_text.h"

// Inside codegen: most actions share their names with opcodes of t16.
namespace t16::codegen {
namespace {

using checktest::Constant;
using checktest::Cp;
using checktest::Element;
using checktest::Parameter;

using Case = checktest::CheckCase;

// Adds nothing to the base fixture; the derived name gives the direct tests a suite of their own.
// Reset in the base makes 7 the current line, which is why every diagnostic expected from a direct
// call starts with 7.
class Actions : public checktest::CheckTest {};

// The digit in each of these names is the element's number, which ends up in the data of the
// command: number 2 becomes "02 00" in the timer commands, low byte first. With the function
// argument left out it is 0, a global, so SetTmr must write opcode 68 and SetTimerParam opcode 66.
const DeclaredElement gTimer2 = Element(kTimer, 2, "t");
// Owned by function 1, so not a global. That alone moves SetTmr from opcode 68 to 67 and
// SetTimerParam from 66 to 65; the layout of the data stays the same.
const DeclaredElement lTimer4 = Element(kTimer, 4, "lt", 1);
// Used only as a wrong argument: the timer actions must refuse it by its type, since its number
// would be just as good for a timer.
const DeclaredElement flag1 = Element(kFlag, 1, "f");
// The loop and the key below are each the valid argument of one event-saving action and the
// invalid one of the other, so swapping the two type checks would fail four cases.
const DeclaredElement loop5 = Parameter(kLoop, 5, "shl");
// Has the same number as gTimer2. In SetTimerParam(t, k) the refusal therefore has to come from
// the type of the second argument, not from its number.
const DeclaredElement key2 = Parameter(kKey, 2, "k");
// The accepted argument of SetParamVkSound. Its number takes a single byte there, "04", and the
// sound follows at once, unlike the two-byte numbers in the timer commands.
const DeclaredElement out4 = Parameter(kOutput, 4, "o");
// Supplies the second half of the SetTimerParam data as "06 00": the command holds the number of
// the parameter, not a time.
const DeclaredElement time6 = Parameter(kTime, 6, "tm");

// Called inside the case lambdas, so the lookup happens while a test runs. A spelling that is not
// in the vocabulary is recorded as a failure of that test and gives a placeholder row instead of a
// null pointer, so the action can still be called. Spellings are UTF-8 here, also the Russian
// ones.
const VocabularyEntry& K(const char* spelling) { return Constant(spelling); }

// The statements that address devices by their numbers, which the simulator
// cannot run.
std::vector<Case> DeviceActions() {
  // Limits are tested in pairs, the last accepted value and the first refused one: 127 is written
  // as 7f, 128 writes nothing. Bytes a command has no use for are expected as ff.
  // SetDirectCeppState packs its first two arguments into one byte as first * 4 + second, so 31.3
  // gives 31 * 4 + 3 = 127, or 7f. A terminal is 0 to 7 or 255 for all of them, hence the refusal
  // of 254. Where two arguments are wrong, one message is expected, which fixes the order of the
  // checks. Message texts are compared exactly, including the quotes SetDirectCeppState puts round
  // a constant.
  return {
      {"SetDirectZrState(127, OUT_SET_GENER)", [](CompilerState& s) { return SetDirectZrState(s, "SetDirectZrState", 127, K("OUT_SET_GENER")); },
       "58:7f 02 ff ff", {}},
      {"SetDirectZrState(128, OUT_SET_GENER)", [](CompilerState& s) { return SetDirectZrState(s, "SetDirectZrState", 128, K("OUT_SET_GENER")); },
       "", {"7(error): в команде SetDirectZrState параметр №1 превышает максимально допустимое значение 127"}},
      {"SetDirectZrState(0, OUTSTATE_ON)", [](CompilerState& s) { return SetDirectZrState(s, "SetDirectZrState", 0, K("OUTSTATE_ON")); },
       "", {"7(error): неверный тип параметра OUTSTATE_ON в команде SetDirectZrState"}},
      // The English spelling is the group-20 constant; only the Russian one reaches group 17.
      {"SetDirectOutKM2State(5, OUT_SELECTED_ON)", [](CompilerState& s) { return SetDirectOutKm2State(s, "SetDirectOutKM2State", 5, K("OUT_SELECTED_ON")); },
       "", {"7(error): неверный тип параметра OUT_SELECTED_ON в команде SetDirectOutKM2State"}},
      {"SetDirectOutKM2State(5, ВКЛЮЧИТЬ_ВЫХОД)", [](CompilerState& s) { return SetDirectOutKm2State(s, "SetDirectOutKM2State", 5, K("ВКЛЮЧИТЬ_ВЫХОД")); },
       "59:05 01 ff ff", {}},
      {"SetDirectOutKM2State(64, OUT_SET_OFF)", [](CompilerState& s) { return SetDirectOutKm2State(s, "SetDirectOutKM2State", 64, K("OUT_SET_OFF")); },
       "", {"7(error): в команде SetDirectOutKM2State параметр №1 превышает максимально допустимое значение 63"}},
      {"SetDirectOutKM6State(63.1, МИГАТЬ)", [](CompilerState& s) { return SetDirectOutKm6State(s, "SetDirectOutKM6State", 63, 1, K("МИГАТЬ")); },
       "60:3f 01 02 ff", {}},
      {"SetDirectOutKM6State(64.0, МИГАТЬ)", [](CompilerState& s) { return SetDirectOutKm6State(s, "SetDirectOutKM6State", 64, 0, K("МИГАТЬ")); },
       "", {"7(error): в команде SetDirectOutKM6State параметр №1 превышает максимально допустимое значение 63"}},
      {"SetDirectOutKM6State(0.2, МИГАТЬ)", [](CompilerState& s) { return SetDirectOutKm6State(s, "SetDirectOutKM6State", 0, 2, K("МИГАТЬ")); },
       "", {"7(error): в команде SetDirectOutKM6State параметр №2 превышает максимально допустимое значение 1"}},
      {"УстановитьВыходКМ6(0.2, SHL_NORMA)", [](CompilerState& s) { return SetDirectOutKm6State(s, Cp("УстановитьВыходКМ6"), 0, 2, K("SHL_NORMA")); },
       "", {"7(error): в команде УстановитьВыходКМ6 параметр №2 превышает максимально допустимое значение 1"}},
      {"SetDirectOutKM6State(0.0, SHL_NORMA)", [](CompilerState& s) { return SetDirectOutKm6State(s, "SetDirectOutKM6State", 0, 0, K("SHL_NORMA")); },
       "", {"7(error): неверный тип параметра SHL_NORMA в команде SetDirectOutKM6State"}},
      {"SetDirectCeppState(31.3, OUTSTATE_ON, 255, 0)", [](CompilerState& s) { return SetDirectCeppState(s, "SetDirectCeppState", 31, 3, K("OUTSTATE_ON"), 255, 0); },
       "61:7f 01 ff 00", {}},
      {"SetDirectCeppState(32.0, …)", [](CompilerState& s) { return SetDirectCeppState(s, "SetDirectCeppState", 32, 0, K("OUTSTATE_ON"), 0, 0); },
       "", {"7(error): в команде SetDirectCeppState параметр №1 превышает максимально допустимое значение"}},
      {"SetDirectCeppState(0.4, …)", [](CompilerState& s) { return SetDirectCeppState(s, "SetDirectCeppState", 0, 4, K("OUTSTATE_ON"), 0, 0); },
       "", {"7(error): в команде SetDirectCeppState параметр №2 превышает максимально допустимое значение"}},
      {"SetDirectCeppState(0.0, OUT_SET_OFF, …)", [](CompilerState& s) { return SetDirectCeppState(s, "SetDirectCeppState", 0, 0, K("OUT_SET_OFF"), 0, 0); },
       "", {"7(error): неверный тип параметра 'OUT_SET_OFF' в команде SetDirectCeppState"}},
      {"SetDirectCeppState(0.0, OUTSTATE_ON, 256, 0)", [](CompilerState& s) { return SetDirectCeppState(s, "SetDirectCeppState", 0, 0, K("OUTSTATE_ON"), 256, 0); },
       "", {"7(error): в команде SetDirectCeppState параметр №4 превышает максимально допустимое значение 255"}},
      {"SetDirectCeppState(0.0, OUTSTATE_ON, 0, 256)", [](CompilerState& s) { return SetDirectCeppState(s, "SetDirectCeppState", 0, 0, K("OUTSTATE_ON"), 0, 256); },
       "", {"7(error): в команде SetDirectCeppState параметр №5 превышает максимально допустимое значение 255"}},
      {"SetDirectVkLedState(7.31, OUT_SET_GENER_SLOW)", [](CompilerState& s) { return SetDirectVkLedState(s, "SetDirectVkLedState", 7, 31, K("OUT_SET_GENER_SLOW")); },
       "62:07 1f 03 ff", {}},
      {"SetDirectVkLedState(8.0, …)", [](CompilerState& s) { return SetDirectVkLedState(s, "SetDirectVkLedState", 8, 0, K("OUT_SET_OFF")); },
       "", {"7(error): в команде SetDirectVkLedState параметр №1 превышает максимально допустимое значение 7"}},
      {"SetDirectVkLedState(0.32, …)", [](CompilerState& s) { return SetDirectVkLedState(s, "SetDirectVkLedState", 0, 32, K("OUT_SET_OFF")); },
       "", {"7(error): в команде SetDirectVkLedState параметр №2 превышает максимально допустимое значение 31"}},
      {"SetDirectVkSoundState(7, VKSOUND_HORN)", [](CompilerState& s) { return SetDirectVkSoundState(s, "SetDirectVkSoundState", 7, K("VKSOUND_HORN")); },
       "63:07 02 ff ff", {}},
      {"SetDirectVkSoundState(8, VKSOUND_HORN)", [](CompilerState& s) { return SetDirectVkSoundState(s, "SetDirectVkSoundState", 8, K("VKSOUND_HORN")); },
       "", {"7(error): неверное значение параметра №1 в команде SetDirectVkSoundState"}},
      {"SetDirectVkSoundState(0, OUT_SET_OFF)", [](CompilerState& s) { return SetDirectVkSoundState(s, "SetDirectVkSoundState", 0, K("OUT_SET_OFF")); },
       "", {"7(error): неверный тип параметра OUT_SET_OFF в команде SetDirectVkSoundState"}},
      {"SetTermLedState(ALL_TERMINALS, TERMLEDTYPE_ALARM, TERMLEDSTATE_FLASH)", [](CompilerState& s) { return SetTermLedState(s, "SetTermLedState", 255, K("TERMLEDTYPE_ALARM"), K("TERMLEDSTATE_FLASH")); },
       "64:ff 03 02 ff", {}},
      {"SetTermLedState(7, TERMLEDTYPE_NORMA, TERMLEDSTATE_ON)", [](CompilerState& s) { return SetTermLedState(s, "SetTermLedState", 7, K("TERMLEDTYPE_NORMA"), K("TERMLEDSTATE_ON")); },
       "64:07 00 01 ff", {}},
      {"SetTermLedState(8, …)", [](CompilerState& s) { return SetTermLedState(s, "SetTermLedState", 8, K("TERMLEDTYPE_ALARM"), K("TERMLEDSTATE_FLASH")); },
       "", {"7(error): неверное значение параметра №1 в команде SetTermLedState"}},
      {"SetTermLedState(254, …)", [](CompilerState& s) { return SetTermLedState(s, "SetTermLedState", 254, K("TERMLEDTYPE_ALARM"), K("TERMLEDSTATE_FLASH")); },
       "", {"7(error): неверное значение параметра №1 в команде SetTermLedState"}},
      {"SetTermLedState(0, TERMLEDSTATE_ON, TERMLEDSTATE_ON)", [](CompilerState& s) { return SetTermLedState(s, "SetTermLedState", 0, K("TERMLEDSTATE_ON"), K("TERMLEDSTATE_ON")); },
       "", {"7(error): неверный тип параметра TERMLEDSTATE_ON в команде SetTermLedState"}},
      {"SetTermLedState(0, TERMLEDTYPE_BAD, TERMLEDTYPE_BAD)", [](CompilerState& s) { return SetTermLedState(s, "SetTermLedState", 0, K("TERMLEDTYPE_BAD"), K("TERMLEDTYPE_BAD")); },
       "", {"7(error): неверный тип параметра TERMLEDTYPE_BAD в команде SetTermLedState"}},
      {"SaveEventShlKm2ChangeDirect(63.1)", [](CompilerState& s) { return SaveEventShlKm2ChangeDirect(s, "SaveEventShlKm2ChangeDirect", 63, 1); },
       "74:3f 01 ff ff", {}},
      {"SaveEventShlKm2ChangeDirect(64.0)", [](CompilerState& s) { return SaveEventShlKm2ChangeDirect(s, "SaveEventShlKm2ChangeDirect", 64, 0); },
       "", {"7(error): в команде SaveEventShlKm2ChangeDirect параметр №1 превышает максимально допустимое значение 63"}},
      {"SaveEventShlKm2ChangeDirect(0.2)", [](CompilerState& s) { return SaveEventShlKm2ChangeDirect(s, "SaveEventShlKm2ChangeDirect", 0, 2); },
       "", {"7(error): в команде SaveEventShlKm2ChangeDirect параметр №2 превышает максимально допустимое значение 1"}},
      {"SaveEventShlKm6ChangeDirect(63.5)", [](CompilerState& s) { return SaveEventShlKm6ChangeDirect(s, "SaveEventShlKm6ChangeDirect", 63, 5); },
       "75:3f 05 ff ff", {}},
      {"SaveEventShlKm6ChangeDirect(0.6)", [](CompilerState& s) { return SaveEventShlKm6ChangeDirect(s, "SaveEventShlKm6ChangeDirect", 0, 6); },
       "", {"7(error): в команде SaveEventShlKm6ChangeDirect параметр №2 превышает максимально допустимое значение 5"}},
  };
}

// Runs with the default target, the panel. The accepted statements expect an empty message list,
// so a simulator warning that leaked into panel compilation would fail here.
TEST_F(Actions, DeviceActions) { RunCases(DeviceActions()); }

// Compiling for the simulator, each of them warns first, also when its own
// checks then fail.
TEST_F(Actions, DeviceActionsWarnWhenCompilingForTheSimulator) {
  // The case is taken by value because its expected messages are changed below. The table itself
  // is a temporary that the loop keeps alive until it ends.
  for (Case c : DeviceActions()) {
    // Takes the command name from the label: "SetDirectZrState(127, OUT_SET_GENER)" gives
    // "SetDirectZrState". Labels in the device table are therefore more than descriptions; each
    // must begin with the keyword its lambda passes, followed directly by a parenthesis. A Russian
    // keyword is passed to the action in Windows-1251 but expected in the message as UTF-8, as it
    // stands in the label.
    const std::string keyword = std::string(c.statement).substr(0, std::string(c.statement).find('('));
    // The warning has to go in front. RunCases takes a case as failed when its last message is an
    // error, so a refused statement keeps its error at the end, while an accepted one now ends in
    // a warning and must still return true, write its command and leave the error flag clear.
    c.messages.insert(c.messages.begin(), "7(warning): симуляция команды " + keyword + " не возможна");
    // Runs one case at a time, since RunCases resets the state before every case and the flag
    // tested next would otherwise be seen only for the last one.
    RunCases({c}, true);
    // Must be cleared for refused statements too: the warning and this flag come before the
    // argument checks, so they do not depend on whether a command was written.
    EXPECT_FALSE(state.simulatableFlag) << c.statement;
  }
}

// Covers the actions on parameters, timers and flags, plus SetPcnState, none of which may warn
// when compiled for the simulator. The cases also pin which check speaks first: SetTmr(f, 65536)
// has a wrong type and a wrong range, and only the range is reported.
TEST_F(Actions, ParameterAndVariableActions) {
  // Timer values are 16 bits, low byte first, so 65535 fills "ff ff" and 65536 is refused.
  // SetDirectRayFlagState takes the ray first but stores it last: ray 127 with FLAG_AUTOMATIC_ON
  // and FLAG_ON gives "03 00 01 7f". A constant that is no ray flag and a ray flag that may not be
  // changed, such as FLAG_RAY_USED, get different messages. SetTmr words its type error
  // differently from the other actions, and the texts must match to the letter.
  const std::vector<Case> cases = {
      {"SetParamVkSound(o, VKSOUND_PISK)", [](CompilerState& s) { return SetParamVkSoundState(s, "SetParamVkSound", out4, K("VKSOUND_PISK")); },
       "57:04 01 ff ff", {}},
      {"SetParamVkSound(k, VKSOUND_PISK)", [](CompilerState& s) { return SetParamVkSoundState(s, "SetParamVkSound", key2, K("VKSOUND_PISK")); },
       "", {"7(error): неверный тип параметра k в команде SetParamVkSound"}},
      {"SetParamVkSound(o, OUT_SET_OFF)", [](CompilerState& s) { return SetParamVkSoundState(s, "SetParamVkSound", out4, K("OUT_SET_OFF")); },
       "", {"7(error): неверный тип параметра OUT_SET_OFF в команде SetParamVkSound"}},
      {"SetTimerParam(t, tm)", [](CompilerState& s) { return SetTimerParam(s, "SetTimerParam", gTimer2, time6); },
       "66:02 00 06 00", {}},
      {"SetTimerParam(lt, tm)", [](CompilerState& s) { return SetTimerParam(s, "SetTimerParam", lTimer4, time6); },
       "65:04 00 06 00", {}},
      {"SetTimerParam(f, tm)", [](CompilerState& s) { return SetTimerParam(s, "SetTimerParam", flag1, time6); },
       "", {"7(error): неверный тип параметра f в команде SetTimerParam"}},
      {"SetTimerParam(t, k)", [](CompilerState& s) { return SetTimerParam(s, "SetTimerParam", gTimer2, key2); },
       "", {"7(error): неверный тип параметра k в команде SetTimerParam"}},
      {"SaveEventShlChangeParam(shl)", [](CompilerState& s) { return SaveEventShlChangeParam(s, "SaveEventShlChangeParam", loop5); },
       "72:05 ff ff ff", {}},
      {"SaveEventShlChangeParam(k)", [](CompilerState& s) { return SaveEventShlChangeParam(s, "SaveEventShlChangeParam", key2); },
       "", {"7(error): неверный тип параметра k в команде SaveEventShlChangeParam"}},
      {"SaveEventKeyChangeParam(k)", [](CompilerState& s) { return SaveEventKeyChangeParam(s, "SaveEventKeyChangeParam", key2); },
       "73:02 ff ff ff", {}},
      {"SaveEventKeyChangeParam(shl)", [](CompilerState& s) { return SaveEventKeyChangeParam(s, "SaveEventKeyChangeParam", loop5); },
       "", {"7(error): неверный тип параметра shl в команде SaveEventKeyChangeParam"}},
      {"SetTmr(t, 65535)", [](CompilerState& s) { return TimerSettingControl(s, "SetTmr", gTimer2, 65535); },
       "68:02 00 ff ff", {}},
      {"SetTmr(lt, 0)", [](CompilerState& s) { return TimerSettingControl(s, "SetTmr", lTimer4, 0); },
       "67:04 00 00 00", {}},
      {"SetTmr(t, 65536)", [](CompilerState& s) { return TimerSettingControl(s, "SetTmr", gTimer2, 65536); },
       "", {"7(error): в команде SetTmr параметр №2 превышает максимально допустимое значение 65535"}},
      {"SetTmr(f, 65536): the range comes first", [](CompilerState& s) { return TimerSettingControl(s, "SetTmr", flag1, 65536); },
       "", {"7(error): в команде SetTmr параметр №2 превышает максимально допустимое значение 65535"}},
      {"ЗапускТаймера(f, 10)", [](CompilerState& s) { return TimerSettingControl(s, Cp("ЗапускТаймера"), flag1, 10); },
       "", {"7(error): неправильный тип параметра f в команде ЗапускТаймера"}},
      {"SetCurrentRayFlagState(FLAG_ALARM, FLAG_ON)", [](CompilerState& s) { return SetCurrentRayFlagState(s, "SetCurrentRayFlagState", K("FLAG_ALARM"), K("FLAG_ON")); },
       "78:00 00 01 ff", {}},
      {"SetCurrentRayFlagState(FLAG_STATE_3, FLAG_OFF)", [](CompilerState& s) { return SetCurrentRayFlagState(s, "SetCurrentRayFlagState", K("FLAG_STATE_3"), K("FLAG_OFF")); },
       "78:06 00 00 ff", {}},
      {"SetCurrentRayFlagState(FLAG_RAY_USED, FLAG_ON)", [](CompilerState& s) { return SetCurrentRayFlagState(s, "SetCurrentRayFlagState", K("FLAG_RAY_USED"), K("FLAG_ON")); },
       "", {"7(error): флаг состояния луча FLAG_RAY_USED в параметре №1 команды SetCurrentRayFlagState для изменения не доступен"}},
      {"SetCurrentRayFlagState(FLAG_ON, FLAG_ON)", [](CompilerState& s) { return SetCurrentRayFlagState(s, "SetCurrentRayFlagState", K("FLAG_ON"), K("FLAG_ON")); },
       "", {"7(error): неверное имя флага в параметре №1 команды SetCurrentRayFlagState"}},
      {"SetCurrentRayFlagState(FLAG_BAD, PCN_ON)", [](CompilerState& s) { return SetCurrentRayFlagState(s, "SetCurrentRayFlagState", K("FLAG_BAD"), K("PCN_ON")); },
       "", {"7(error): неверный тип параметра PCN_ON в команде SetCurrentRayFlagState"}},
      {"SetDirectRayFlagState(127, FLAG_AUTOMATIC_ON, FLAG_ON)", [](CompilerState& s) { return SetDirectRayFlagState(s, "SetDirectRayFlagState", 127, K("FLAG_AUTOMATIC_ON"), K("FLAG_ON")); },
       "80:03 00 01 7f", {}},
      {"SetDirectRayFlagState(128, FLAG_BAD, FLAG_ON)", [](CompilerState& s) { return SetDirectRayFlagState(s, "SetDirectRayFlagState", 128, K("FLAG_BAD"), K("FLAG_ON")); },
       "", {"7(error): в команде SetDirectRayFlagState параметр №1 превышает максимально допустимое значение 127"}},
      {"SetDirectRayFlagState(0, SHL_NORMA, FLAG_ON)", [](CompilerState& s) { return SetDirectRayFlagState(s, "SetDirectRayFlagState", 0, K("SHL_NORMA"), K("FLAG_ON")); },
       "", {"7(error): неверное имя флага в параметре №2 команды SetDirectRayFlagState"}},
      {"УстанФлагСостЛучаЯвно(0, ФЛАГ_ЛУЧ_ИСПОЛЬЗУЕТСЯ, ФЛАГ_1)", [](CompilerState& s) { return SetDirectRayFlagState(s, Cp("УстанФлагСостЛучаЯвно"), 0, K("ФЛАГ_ЛУЧ_ИСПОЛЬЗУЕТСЯ"), K("ФЛАГ_1")); },
       "", {"7(error): флаг состояния луча ФЛАГ_ЛУЧ_ИСПОЛЬЗУЕТСЯ в параметре №2 команды УстанФлагСостЛучаЯвно для изменения не доступен"}},
      {"SetDirectRayFlagState(0, FLAG_BAD, TIMER_ON)", [](CompilerState& s) { return SetDirectRayFlagState(s, "SetDirectRayFlagState", 0, K("FLAG_BAD"), K("TIMER_ON")); },
       "", {"7(error): неверный тип параметра TIMER_ON в команде SetDirectRayFlagState"}},
      {"SetPcnState(PCN_TYPE_BAD, PCN_ON)", [](CompilerState& s) { return SetPcnFlagState(s, "SetPcnState", K("PCN_TYPE_BAD"), K("PCN_ON")); },
       "82:01 01 ff ff", {}},
      {"SetPcnState(PCN_ON, PCN_ON)", [](CompilerState& s) { return SetPcnFlagState(s, "SetPcnState", K("PCN_ON"), K("PCN_ON")); },
       "", {"7(error): неверный тип параметра PCN_ON в команде SetPcnState"}},
      {"SetPcnState(PCN_TYPE_ALARM, PCN_TYPE_ALARM)", [](CompilerState& s) { return SetPcnFlagState(s, "SetPcnState", K("PCN_TYPE_ALARM"), K("PCN_TYPE_ALARM")); },
       "", {"7(error): неверный тип параметра PCN_TYPE_ALARM в команде SetPcnState"}},
  };
  // These run in the simulator: no warning, the compilation stays simulatable.
  RunCases(cases, true);
  // The exact message lists already exclude a warning in each case; this also requires that the
  // flag itself is still set after the last one.
  EXPECT_TRUE(state.simulatableFlag);
}


// The actions reached through the grammar, from source text.
class ActionSources : public checktest::SnippetTest {};

// Here the numbers come from the declarations around the snippet, not from the elements above: t
// is global timer 0, lt is local timer 1 and tm is parameter 4. So SetTimerParam(lt, tm) gives
// "65:01 00 04 00". Changing the order of declarations in the fixture's program would change these
// bytes.
TEST_F(ActionSources, Statements) {
  RunSnippets({
      {"SetDirectOutKM6State(63.1, МИГАТЬ);", 0, "60:3f 01 02 ff", {}},
      {"УстановитьВыходКМ6(64.0, МИГАТЬ);", 3, "",
       {"14(error): в команде УстановитьВыходКМ6 параметр №1 превышает максимально допустимое значение 63"}},
      {"SetDirectOutKM2State(5, OUT_SELECTED_ON);", 3, "",
       {"14(error): неверный тип параметра OUT_SELECTED_ON в команде SetDirectOutKM2State"}},
      {"SetDirectOutKM2State(5, ВКЛЮЧИТЬ_ВЫХОД);", 0, "59:05 01 ff ff", {}},
      {"SetDirectCeppState(31.3, OUTSTATE_ON, 255, 0);", 0, "61:7f 01 ff 00", {}},
      {"SetDirectCeppState(31.3, OUTSTATE_ON, 256, 0);", 3, "",
       {"14(error): в команде SetDirectCeppState параметр №4 превышает максимально допустимое значение 255"}},
      {"SetTermLedState(ALL_TERMINALS, TERMLEDTYPE_ALARM, TERMLEDSTATE_FLASH);", 0, "64:ff 03 02 ff", {}},
      {"SetTermLedState(255, TERMLEDTYPE_ALARM, TERMLEDSTATE_FLASH);", 0, "64:ff 03 02 ff", {}},
      {"SetTermLedState(8, TERMLEDTYPE_ALARM, TERMLEDSTATE_FLASH);", 3, "",
       {"14(error): неверное значение параметра №1 в команде SetTermLedState"}},
      {"SetTmr(t, 65535);", 0, "68:00 00 ff ff", {}},
      {"ЗапускТаймера(lt, 0);", 0, "67:01 00 00 00", {}},
      {"SetTmr(t, 65536);", 3, "", {"14(error): в команде SetTmr параметр №2 превышает максимально допустимое значение 65535"}},
      {"SetTmr(a, 10);", 3, "", {"14(error): неправильный тип параметра a в команде SetTmr"}},
      {"SetTimerParam(lt, tm);", 0, "65:01 00 04 00", {}},
      {"SetTimerParam(t, shl);", 3, "", {"14(error): неверный тип параметра shl в команде SetTimerParam"}},
      {"SetParamVkSound(o, VKSOUND_PISK);", 0, "57:02 01 ff ff", {}},
      {"SaveEventShlChangeParam(shl);\nSaveEventKeyChangeParam(k);", 0, "72:00 ff ff ff 73:01 ff ff ff", {}},
      {"SaveEventKeyChangeParam(o);", 3, "", {"14(error): неверный тип параметра o в команде SaveEventKeyChangeParam"}},
      {"SaveEventShlKm6ChangeDirect(63.5);", 0, "75:3f 05 ff ff", {}},
      {"SetCurrentRayFlagState(FLAG_ALARM, FLAG_ON);", 0, "78:00 00 01 ff", {}},
      {"SetCurrentRayFlagState(FLAG_RAY_USED, FLAG_ON);", 3, "",
       {"14(error): флаг состояния луча FLAG_RAY_USED в параметре №1 команды SetCurrentRayFlagState для изменения не доступен"}},
      {"SetDirectRayFlagState(127, FLAG_STATE_3, FLAG_ON);", 0, "80:06 00 01 7f", {}},
      {"SetPcnState(PCN_TYPE_ALARM, PCN_ON);", 0, "82:00 01 ff ff", {}},
      {"SetPcnState(PCN_ON, PCN_ON);", 3, "", {"14(error): неверный тип параметра PCN_ON в команде SetPcnState"}},
      // One failing statement among good ones writes nothing of its own.
      {"SetDirectZrState(1, OUT_SET_OFF);\nSetDirectZrState(128, OUT_SET_OFF);\nSetDirectZrState(2, OUT_SET_GENER);", 3,
       "58:01 00 ff ff 58:02 02 ff ff",
       {"15(error): в команде SetDirectZrState параметр №1 превышает максимально допустимое значение 127"}},
  });
}

// One device-level action anywhere in the program: status 2 and its warning
// for the simulator, status 0 for the panel.
TEST_F(ActionSources, DeviceActionStatusForTheSimulator) {
  const char* source = "SetPcnState(PCN_TYPE_BAD, PCN_OFF);\nif (a == FLAG_ON) SetDirectVkLedState(7.31, OUT_SET_OFF);";
  // The first command is SetPcnState and the last is SetDirectVkLedState, where 7.31 becomes "07
  // 1f" and OUT_SET_OFF the 00 after it. The four commands between them belong to the if.
  const char* commands = "82:01 00 ff ff 52:01 ff ff ff 41:03 00 ff ff 83:ff ff ff ff 3:01 00 ff ff 62:07 1f 00 ff";
  // For the panel the same text compiles without any message.
  RunSnippets({{source, 0, commands, {}}});
  // The expected commands are the same string as for the panel: the simulator target changes the
  // status and the messages, not the code that is written.
  RunSnippets({{source, 2, commands, {"15(warning): симуляция команды SetDirectVkLedState не возможна"}}}, true);
}

// Every action keyword, English and Russian, reaches its own check; the
// messages name the command as it was written.
TEST_F(ActionSources, EveryActionInBothSpellings) {
  struct Action {
    const char* english;
    const char* russian;
    // Pasted between the parentheses after either keyword, so it has to be valid source with both.
    // Some rows mix Russian and English constants to show that the language of the keyword does
    // not bind that of its arguments.
    const char* arguments;
    // One listing for both spellings: they must compile to identical bytes.
    const char* command;
    const char* badArguments;  // fail the first check
    // Holds the text after the line number and severity, with exactly one placeholder, because the
    // message repeats the keyword in the spelling the source used.
    const char* error;         // with %s for the keyword
  };
  // Numbers in the rows follow from the fixture's declarations and the packing rules: 2.1 in
  // SetDirectCeppState gives 2 * 4 + 1 = 9, and 300 in SetTmr is 012c in hex, stored as "2c 01".
  // Each set of bad arguments breaks one rule and keeps the others, as 64.5 does for
  // SaveEventShlKm6ChangeDirect: 64 is over 63, while 5 is still allowed. A new action needs a row
  // here to have both of its spellings tested.
  const Action actions[] = {
      {"SetParamVkSound", "УстанЗвукПарамВК", "o, VKSOUND_HORN", "57:02 02 ff ff", "k, VKSOUND_HORN", "неверный тип параметра k в команде %s"},
      {"SetDirectZrState", "УстанСостЯвноЗаданЗР", "127, OUT_SET_GENER_SLOW", "58:7f 03 ff ff", "128, OUT_SET_OFF", "в команде %s параметр №1 превышает максимально допустимое значение 127"},
      {"SetDirectOutKM2State", "УстановитьВыходКМ2", "63, OUT_SET_GENER", "59:3f 02 ff ff", "64, OUT_SET_OFF", "в команде %s параметр №1 превышает максимально допустимое значение 63"},
      {"SetDirectOutKM6State", "УстановитьВыходКМ6", "1.0, OUT_SET_OFF", "60:01 00 00 ff", "1.2, OUT_SET_OFF", "в команде %s параметр №2 превышает максимально допустимое значение 1"},
      {"SetDirectCeppState", "УстановитьЦепьПуска", "2.1, OUTSTATE_OFF, 7, 255", "61:09 00 07 ff", "2.1, OUTSTATE_OFF, 7, 256", "в команде %s параметр №5 превышает максимально допустимое значение 255"},
      {"SetDirectVkLedState", "УстановитьСветодиодВК", "3.4, МИГАТЬ", "62:03 04 02 ff", "8.4, МИГАТЬ", "в команде %s параметр №1 превышает максимально допустимое значение 7"},
      {"SetDirectVkSoundState", "УстанЗвукЯвноЗаданВК", "2, ЗВУК_ПИСК", "63:02 01 ff ff", "8, ЗВУК_ПИСК", "неверное значение параметра №1 в команде %s"},
      {"SetTermLedState", "УстановитьСветодиодТерминала", "ВСЕ_ТЕРМИНАЛЫ, TERMLEDTYPE_BAD, TERMLEDSTATE_OFF", "64:ff 01 00 ff", "3, TERMLEDSTATE_OFF, TERMLEDSTATE_OFF", "неверный тип параметра TERMLEDSTATE_OFF в команде %s"},
      {"SetTimerParam", "ЗапускПарамТаймера", "t, tm", "66:00 00 04 00", "a, tm", "неверный тип параметра a в команде %s"},
      {"SaveEventShlChangeParam", "СохрСобытиеИзменСостШлейфа", "shl", "72:00 ff ff ff", "pf", "неверный тип параметра pf в команде %s"},
      {"SaveEventKeyChangeParam", "СохрСобытиеИзменСостКнопки", "k", "73:01 ff ff ff", "tm", "неверный тип параметра tm в команде %s"},
      {"SaveEventShlKm2ChangeDirect", "СохрСобытиеИзменСостКМ2", "12.1", "74:0c 01 ff ff", "12.2", "в команде %s параметр №2 превышает максимально допустимое значение 1"},
      {"SaveEventShlKm6ChangeDirect", "СохрСобытиеИзменСостКМ6", "12.5", "75:0c 05 ff ff", "64.5", "в команде %s параметр №1 превышает максимально допустимое значение 63"},
      {"SetCurrentRayFlagState", "УстанФлагСостЛучаТек", "FLAG_VNIMANIE, ФЛАГ_1", "78:02 00 01 ff", "FLAG_ON, FLAG_ON", "неверное имя флага в параметре №1 команды %s"},
      {"SetDirectRayFlagState", "УстанФлагСостЛучаЯвно", "0, FLAG_AUTOMATIC_ON, FLAG_OFF", "80:03 00 00 00", "128, FLAG_ALARM, FLAG_ON", "в команде %s параметр №1 превышает максимально допустимое значение 127"},
      {"SetPcnState", "УстанСостВыходаПЦН", "ПЦН_НЕИСПРАВНОСТЬ, ПЦН_ВКЛ", "82:01 01 ff ff", "PCN_TYPE_BAD, OUTSTATE_ON", "неверный тип параметра OUTSTATE_ON в команде %s"},
      {"SetTmr", "ЗапускТаймера", "lt, 300", "67:01 00 2c 01", "lt, 70000", "в команде %s параметр №2 превышает максимально допустимое значение 65535"},
  };
  for (const Action& a : actions) {
    // Both spellings run against the same row, which makes four compilations per action: good and
    // bad arguments for each keyword.
    for (const char* keyword : {a.english, a.russian}) {
      // The prefix is fixed at 14 because the snippet is a single statement on the first snippet
      // line. The keyword goes in as UTF-8, the encoding in which messages are compared; only the
      // program text is converted to Windows-1251.
      const std::string error = "14(error): " + FormatText(a.error, keyword);
      // The case stores a bare pointer, and c_str() here points into a temporary string.
      // Temporaries live until the end of the full expression, which includes the whole
      // RunSnippets call, so the pointers hold while it runs. Moving these cases into a named
      // vector first would leave them dangling.
      RunSnippets({
          {(std::string(keyword) + "(" + a.arguments + ");").c_str(), 0, a.command, {}},
          {(std::string(keyword) + "(" + a.badArguments + ");").c_str(), 3, "", {error}},
      });
    }
  }
}

}  // namespace
}  // namespace t16::codegen
