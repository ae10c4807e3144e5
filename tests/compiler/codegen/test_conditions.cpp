/*
 * Checks the commands and diagnostics produced for element assignments and for comparisons in
 * conditions, on two levels. The Conditions tests call the codegen functions directly with
 * hand-built elements and a CompilerState; the ConditionSources tests compile source text, so the
 * grammar has to arrive at the same commands. An expected command is written as a decimal opcode,
 * a colon and four hex bytes. A comparison becomes three commands in a fixed order: push the
 * constant, push the element or query, then the operator, 83 for == and 84 for !=. Refused input
 * is checked by its message and by whatever commands remain.
 */
#include "compiler/codegen/conditions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/compiler/codegen/check_fixture.h"
#include "compiler/codegen/command_writer.h"
#include "image/image_layout.h"

namespace t16 {
namespace {

using codegen::DeviceQuery;
using checktest::Constant;
using checktest::Cp;
using checktest::Element;
using checktest::Parameter;

using Case = checktest::CheckCase;

// Adds nothing to the base fixture and gives these tests their suite name. The state, Reset,
// RunCases, Commands and Diagnostics used below are inherited.
class Conditions : public checktest::CheckTest {};

// The global flag, the local flag and the flag parameter share the number 3 on purpose of the
// checks: their operand bytes are then identical and the opcode alone tells them apart. Reading
// them gives 41, 40 and 42 with the same 03, so a mixed-up storage class shows as a wrong opcode.
// Keep the three numbers equal when changing them.
const DeclaredElement gFlag3 = Element(kFlag, 3, "a");
const DeclaredElement lFlag3 = Element(kFlag, 3, "b", 1);
const DeclaredElement pFlag3 = Parameter(kFlag, 3, "pf");
const DeclaredElement sFlag1 = Element(kSavedFlag, 1, "sf", 1);
// The two timers differ in number as well as in scope, so both the opcode and the first byte
// change between them: clearing gives 68:02 for this one and 67:04 for the local one.
const DeclaredElement gTimer2 = Element(kTimer, 2, "t");
const DeclaredElement lTimer4 = Element(kTimer, 4, "lt", 1);
const DeclaredElement loop5 = Parameter(kLoop, 5, "shl");
const DeclaredElement key2 = Parameter(kKey, 2, "k");
const DeclaredElement out4 = Parameter(kOutput, 4, "o");
const DeclaredElement time6 = Parameter(kTime, 6, "tm");
// Used in refused cases, where the diagnostic must quote the Cyrillic name as declared. Its number
// 0 therefore appears in no expected command.
const DeclaredElement russianTimer = Element(kTimer, 0, "таймер");

// The kind of the element chooses the command and the kind of the constant decides whether the
// pair is allowed. A refused pair must write no command at all, and the message quotes the whole
// statement rebuilt from the element name and the constant name.
TEST_F(Conditions, Assignments) {
  // Builds the action for one case and returns it for RunCases to call later. Capturing e by
  // reference is valid because the elements passed in are namespace-scope constants that outlive
  // the test; a temporary element would leave the stored action with a dangling reference. The
  // constant's name is a string literal, so copying its pointer is enough.
  auto assign = [](const DeclaredElement& e, const char* constant) {
    return [&e, constant](CompilerState& s) { return codegen::ControlPrivate(s, e, Constant(constant)); };
  };
  // The first byte is the element's number, but the place of the value depends on the command.
  // Flag commands carry it in the third byte, so a = FLAG_ON gives 70:03 00 01 ff, while an output
  // carries it in the second, so o = OUTSTATE_ON gives 56:04 01 ff ff. The English and Russian
  // spellings of a constant go through the same path, as the ФЛАГ_0 row shows.
  RunCases({
      {"a = FLAG_ON; (global)", assign(gFlag3, "FLAG_ON"), "70:03 00 01 ff", {}},
      {"b = FLAG_ON; (local)", assign(lFlag3, "FLAG_ON"), "69:03 00 01 ff", {}},
      {"b = ФЛАГ_0;", assign(lFlag3, "ФЛАГ_0"), "69:03 00 00 ff", {}},
      {"sf = FLAG_OFF;", assign(sFlag1, "FLAG_OFF"), "71:01 00 00 ff", {}},
      {"t = TIMER_OFF; (global)", assign(gTimer2, "TIMER_OFF"), "68:02 00 00 00", {}},
      {"lt = TIMER_OFF; (local)", assign(lTimer4, "TIMER_OFF"), "67:04 00 00 00", {}},
      {"o = OUTSTATE_ON;", assign(out4, "OUTSTATE_ON"), "56:04 01 ff ff", {}},
      {"o = OUTSTATE_OFF;", assign(out4, "OUTSTATE_OFF"), "56:04 00 ff ff", {}},
      // A timer starts only through SetTmr or SetTimerParam.
      {"t = TIMER_ON;", assign(gTimer2, "TIMER_ON"), "", {"7(error): не допустимая операция <t = TIMER_ON;>"}},
      {"таймер = ТАЙМЕР_ВКЛ;", assign(russianTimer, "ТАЙМЕР_ВКЛ"), "",
       {"7(error): не допустимая операция <таймер = ТАЙМЕР_ВКЛ;>"}},
      {"o = OUT_NORMA;", assign(out4, "OUT_NORMA"), "", {"7(error): не допустимая операция <o = OUT_NORMA;>"}},
      {"a = TIMER_OFF;", assign(gFlag3, "TIMER_OFF"), "", {"7(error): не допустимая операция <a = TIMER_OFF;>"}},
      {"shl = SHL_NORMA;", assign(loop5, "SHL_NORMA"), "", {"7(error): не допустимая операция <shl = SHL_NORMA;>"}},
      {"tm = TIMER_OFF;", assign(time6, "TIMER_OFF"), "", {"7(error): не допустимая операция <tm = TIMER_OFF;>"}},
      // No command sets a flag parameter; SetLocalFlag would hit local flag 3.
      {"pf = FLAG_ON;", assign(pFlag3, "FLAG_ON"), "", {"7(error): не допустимая операция <pf = FLAG_ON;>"}},
  });
}

// Covers reading an element in a condition. The same element can be read in several ways, chosen
// by the kind argument, and each way has its own group of permitted constants. Type mismatches
// must be found before the first push, which is why those rows expect no commands.
TEST_F(Conditions, ElementComparisons) {
  // The kind argument stands for the wrapper around the element in source text. For the output o
  // it selects the second opcode: 6 for the plain value, 10 for Previous, 7 for Sound and 11 for
  // Selected, each followed by the same 04.
  auto compare = [](const DeclaredElement& e, const char* op, const char* constant, int kind) {
    // As in the assignment helper, e refers to a namespace-scope element and may be captured by
    // reference. The operator, the constant's name and the kind are parameters of the outer lambda
    // that end with its call, so they have to be copied.
    return [&e, op, constant, kind](CompilerState& s) {
      return codegen::CompareControl(s, "", e, op, Constant(constant), kind);
    };
  };
  using codegen::kCompareValue, codegen::kComparePrevious, codegen::kCompareSound, codegen::kCompareSelected;
  // To trace one row: for sf == FLAG_ON the constant gives 52:01, the saved flag number 1 gives
  // 43:01 and the operator gives 83. Unused bytes are ff, except that the flag and timer reads
  // have 00 in their second byte. The constant's opcode follows its group, for example 46 for SHL_
  // names, 47 for KEY_ names and 48 for OUT_NORMA.
  RunCases({
      {"sf == FLAG_ON", compare(sFlag1, "==", "FLAG_ON", kCompareValue), "52:01 ff ff ff 43:01 00 ff ff 83:ff ff ff ff", {}},
      {"pf != FLAG_OFF", compare(pFlag3, "!=", "FLAG_OFF", kCompareValue), "52:00 ff ff ff 42:03 00 ff ff 84:ff ff ff ff", {}},
      {"a == FLAG_ON", compare(gFlag3, "==", "FLAG_ON", kCompareValue), "52:01 ff ff ff 41:03 00 ff ff 83:ff ff ff ff", {}},
      {"b == FLAG_ON", compare(lFlag3, "==", "FLAG_ON", kCompareValue), "52:01 ff ff ff 40:03 00 ff ff 83:ff ff ff ff", {}},
      {"t == TIMER_ON", compare(gTimer2, "==", "TIMER_ON", kCompareValue), "53:01 ff ff ff 45:02 00 ff ff 83:ff ff ff ff", {}},
      {"lt != TIMER_OFF", compare(lTimer4, "!=", "TIMER_OFF", kCompareValue), "53:00 ff ff ff 44:04 00 ff ff 84:ff ff ff ff", {}},
      {"shl == SHL_ZAM", compare(loop5, "==", "SHL_ZAM", kCompareValue), "46:03 ff ff ff 4:05 ff ff ff 83:ff ff ff ff", {}},
      {"Previous(shl) == SHL_NORMA", compare(loop5, "==", "SHL_NORMA", kComparePrevious), "46:01 ff ff ff 8:05 ff ff ff 83:ff ff ff ff", {}},
      {"k == KEY_PRESSED", compare(key2, "==", "KEY_PRESSED", kCompareValue), "47:02 ff ff ff 5:02 ff ff ff 83:ff ff ff ff", {}},
      {"Previous(k) != KEY_PRESSED", compare(key2, "!=", "KEY_PRESSED", kComparePrevious), "47:02 ff ff ff 9:02 ff ff ff 84:ff ff ff ff", {}},
      {"o == OUT_NORMA", compare(out4, "==", "OUT_NORMA", kCompareValue), "48:01 ff ff ff 6:04 ff ff ff 83:ff ff ff ff", {}},
      {"Previous(o) == OUT_STATE_BAD_POWER", compare(out4, "==", "OUT_STATE_BAD_POWER", kComparePrevious), "48:04 ff ff ff 10:04 ff ff ff 83:ff ff ff ff", {}},
      {"Sound(o) == VKSOUND_HORN", compare(out4, "==", "VKSOUND_HORN", kCompareSound), "50:02 ff ff ff 7:04 ff ff ff 83:ff ff ff ff", {}},
      {"Selected(o) == OUT_SELECTED_ON", compare(out4, "==", "OUT_SELECTED_ON", kCompareSelected), "49:01 ff ff ff 11:04 ff ff ff 83:ff ff ff ff", {}},
      {"Selected(o) == OUT_SELECTED_NOTHING", compare(out4, "!=", "OUT_SELECTED_NOTHING", kCompareSelected), "49:04 ff ff ff 11:04 ff ff ff 84:ff ff ff ff", {}},
      {"Sound(shl) == VKSOUND_HORN", compare(loop5, "==", "VKSOUND_HORN", kCompareSound), "",
       {"7(error): не совместимые типы операндов shl и VKSOUND_HORN  в логическом выражении"}},
      {"Previous(pf) == FLAG_ON", compare(pFlag3, "==", "FLAG_ON", kComparePrevious), "",
       {"7(error): не совместимые типы операндов pf и FLAG_ON  в логическом выражении"}},
      {"Sound(o) == OUT_NORMA", compare(out4, "==", "OUT_NORMA", kCompareSound), "",
       {"7(error): не совместимые типы операндов o и OUT_NORMA  в логическом выражении"}},
      {"o == OUT_SELECTED_ON", compare(out4, "==", "OUT_SELECTED_ON", kCompareValue), "",
       {"7(error): не совместимые типы операндов o и OUT_SELECTED_ON  в логическом выражении"}},
      {"t == FLAG_ON", compare(gTimer2, "==", "FLAG_ON", kCompareValue), "",
       {"7(error): не совместимые типы операндов t и FLAG_ON  в логическом выражении"}},
      {"tm == TIMER_ON", compare(time6, "==", "TIMER_ON", kCompareValue), "",
       {"7(error): не совместимые типы операндов tm и TIMER_ON  в логическом выражении"}},
      {"таймер == ФЛАГ_1", compare(russianTimer, "==", "ФЛАГ_1", kCompareValue), "",
       {"7(error): не совместимые типы операндов таймер и ФЛАГ_1  в логическом выражении"}},
      // The operands are already written when the operator turns out unknown.
      {"a < FLAG_ON", compare(gFlag3, "<", "FLAG_ON", kCompareValue), "52:01 ff ff ff 41:03 00 ff ff",
       {"7(error): непонятный оператор < в логическом выражении"}},
  });
}

// Runs the device queries through the common entry point DeviceStateCompare, which takes the query
// as an enum value. The keyword is passed separately and is what the diagnostics quote, so a
// Russian keyword comes back in Russian even though the enum value is the same.
TEST_F(Conditions, DeviceStateQueries) {
  // Queries that take one number still receive a second argument here, and the rows pass 0 for it.
  // It does not reach the command: ZrCurrentState(127) expects 16:7f ff ff ff, with ff and not 00
  // in the second byte.
  auto query = [](DeviceQuery q, const char* keyword, std::uint32_t first, std::uint32_t second, const char* constant) {
    // Everything is captured by copy because the returned action runs after this call has ended
    // and its parameters are gone. The keyword and the constant are string literals, so their
    // copied pointers stay valid.
    return [=](CompilerState& s) {
      return codegen::DeviceStateCompare(s, q, Cp(keyword), first, second, "==", Constant(constant));
    };
  };
  // Three ways of packing the numbers appear here. A pair normally takes one byte each, so 7.16
  // becomes 07 10. A code takes all four bytes, lowest first: 999999 is 0x0F423F and becomes 3f 42
  // 0f 00. The Cepp queries fold their pair into one byte, so 31.3 becomes 4 * 31 + 3 = 127, or
  // 7f. In the refused rows, queries with two numbers name the bad one as №1 or №2, while queries
  // with one number give no index.
  RunCases({
      // Every member at its largest numbers, with its push and state opcodes.
      {"ShlKM2CurrentState(63.1) == SHL_OBRYV", query(DeviceQuery::ShlKm2CurrentState, "ShlKM2CurrentState", 63, 1, "SHL_OBRYV"), "46:02 ff ff ff 12:3f 01 ff ff 83:ff ff ff ff", {}},
      {"ShlKM6CurrentState(63.5)", query(DeviceQuery::ShlKm6CurrentState, "ShlKM6CurrentState", 63, 5, "SHL_NORMA"), "46:01 ff ff ff 13:3f 05 ff ff 83:ff ff ff ff", {}},
      {"VkkeyCurrentState(7.16)", query(DeviceQuery::VkKeyCurrentState, "VkkeyCurrentState", 7, 16, "KEY_PRESSED"), "47:02 ff ff ff 14:07 10 ff ff 83:ff ff ff ff", {}},
      {"CodeCurrentState(999999)", query(DeviceQuery::CodeCurrentState, "CodeCurrentState", 999999, 0, "KEY_PRESSED"), "47:02 ff ff ff 15:3f 42 0f 00 83:ff ff ff ff", {}},
      {"ZrCurrentState(127)", query(DeviceQuery::ZrCurrentState, "ZrCurrentState", 127, 0, "OUT_NORMA"), "48:01 ff ff ff 16:7f ff ff ff 83:ff ff ff ff", {}},
      {"OutKM2CurrentState(63)", query(DeviceQuery::OutKm2CurrentState, "OutKM2CurrentState", 63, 0, "OUT_NORMA"), "48:01 ff ff ff 17:3f ff ff ff 83:ff ff ff ff", {}},
      {"OutKM6CurrentState(63.1)", query(DeviceQuery::OutKm6CurrentState, "OutKM6CurrentState", 63, 1, "OUT_NORMA"), "48:01 ff ff ff 18:3f 01 ff ff 83:ff ff ff ff", {}},
      {"CeppCurrentState(31.3)", query(DeviceQuery::CeppCurrentState, "CeppCurrentState", 31, 3, "OUT_NORMA"), "48:01 ff ff ff 19:7f ff ff ff 83:ff ff ff ff", {}},
      {"VkLedCurrentState(7.31)", query(DeviceQuery::VkLedCurrentState, "VkLedCurrentState", 7, 31, "OUT_NORMA"), "48:01 ff ff ff 20:07 1f ff ff 83:ff ff ff ff", {}},
      {"TermCurrentState(7)", query(DeviceQuery::TermCurrentState, "TermCurrentState", 7, 0, "TERM_NO_CONNECTION"), "51:02 ff ff ff 21:07 ff ff ff 83:ff ff ff ff", {}},
      {"VkSoundState(7)", query(DeviceQuery::VkSoundState, "VkSoundState", 7, 0, "VKSOUND_PISK"), "50:01 ff ff ff 22:07 ff ff ff 83:ff ff ff ff", {}},
      {"ShlKM2PrevState(63.1)", query(DeviceQuery::ShlKm2PrevState, "ShlKM2PrevState", 63, 1, "SHL_ZAM"), "46:03 ff ff ff 23:3f 01 ff ff 83:ff ff ff ff", {}},
      {"ShlKM6PrevState(63.5)", query(DeviceQuery::ShlKm6PrevState, "ShlKM6PrevState", 63, 5, "SHL_ZAM"), "46:03 ff ff ff 24:3f 05 ff ff 83:ff ff ff ff", {}},
      {"VkKeyPrevState(7.16)", query(DeviceQuery::VkKeyPrevState, "VkKeyPrevState", 7, 16, "KEY_NORMA"), "47:01 ff ff ff 25:07 10 ff ff 83:ff ff ff ff", {}},
      {"CodePrevState(999999)", query(DeviceQuery::CodePrevState, "CodePrevState", 999999, 0, "KEY_NORMA"), "47:01 ff ff ff 26:3f 42 0f 00 83:ff ff ff ff", {}},
      {"ZrPrevState(127)", query(DeviceQuery::ZrPrevState, "ZrPrevState", 127, 0, "OUT_NORMA"), "48:01 ff ff ff 27:7f ff ff ff 83:ff ff ff ff", {}},
      {"OutKM2PrevState(63)", query(DeviceQuery::OutKm2PrevState, "OutKM2PrevState", 63, 0, "OUT_NORMA"), "48:01 ff ff ff 28:3f ff ff ff 83:ff ff ff ff", {}},
      {"OutKM6PrevState(63.1)", query(DeviceQuery::OutKm6PrevState, "OutKM6PrevState", 63, 1, "OUT_NORMA"), "48:01 ff ff ff 29:3f 01 ff ff 83:ff ff ff ff", {}},
      {"CeppPrevState(31.3)", query(DeviceQuery::CeppPrevState, "CeppPrevState", 31, 3, "OUT_NORMA"), "48:01 ff ff ff 30:7f ff ff ff 83:ff ff ff ff", {}},
      {"VkLedPrevState(7.31)", query(DeviceQuery::VkLedPrevState, "VkLedPrevState", 7, 31, "OUT_NORMA"), "48:01 ff ff ff 31:07 1f ff ff 83:ff ff ff ff", {}},
      {"TermPrevState(7)", query(DeviceQuery::TermPrevState, "TermPrevState", 7, 0, "TERM_NORMA"), "51:01 ff ff ff 32:07 ff ff ff 83:ff ff ff ff", {}},
      {"ZrSelectedState(127)", query(DeviceQuery::ZrSelectedState, "ZrSelectedState", 127, 0, "OUT_SELECTED_OFF"), "49:00 ff ff ff 33:7f ff ff ff 83:ff ff ff ff", {}},
      {"OutKM2SelectedState(63)", query(DeviceQuery::OutKm2SelectedState, "OutKM2SelectedState", 63, 0, "OUT_SELECTED_ON"), "49:01 ff ff ff 34:3f ff ff ff 83:ff ff ff ff", {}},
      {"OutKM6SelectedState(63.1)", query(DeviceQuery::OutKm6SelectedState, "OutKM6SelectedState", 63, 1, "OUT_SELECTED_GENER"), "49:02 ff ff ff 35:3f 01 ff ff 83:ff ff ff ff", {}},
      {"CeppSelectedState(31.3)", query(DeviceQuery::CeppSelectedState, "CeppSelectedState", 31, 3, "OUT_SELECTED_ON"), "49:01 ff ff ff 36:7f ff ff ff 83:ff ff ff ff", {}},
      {"VkLedSelectedState(7.31)", query(DeviceQuery::VkLedSelectedState, "VkLedSelectedState", 7, 31, "OUT_SELECTED_GENER_SLOW"), "49:03 ff ff ff 37:07 1f ff ff 83:ff ff ff ff", {}},
      {"CeppCurrentState(2.1): 4 * group + line", query(DeviceQuery::CeppCurrentState, "CeppCurrentState", 2, 1, "OUT_NORMA"), "48:01 ff ff ff 19:09 ff ff ff 83:ff ff ff ff", {}},

      // One past each limit, first number before second, then the constant.
      {"ShlKM2CurrentState(64.0)", query(DeviceQuery::ShlKm2CurrentState, "ShlKM2CurrentState", 64, 0, "SHL_OBRYV"), "",
       {"7(error): в команде ShlKM2CurrentState параметр №1 превышает максимально допустимое значение"}},
      {"ShlKM2CurrentState(63.2)", query(DeviceQuery::ShlKm2CurrentState, "ShlKM2CurrentState", 63, 2, "SHL_OBRYV"), "",
       {"7(error): в команде ShlKM2CurrentState параметр №2 превышает максимально допустимое значение"}},
      {"ShlKM2CurrentState(64.2) == KEY_PRESSED", query(DeviceQuery::ShlKm2CurrentState, "ShlKM2CurrentState", 64, 2, "KEY_PRESSED"), "",
       {"7(error): в команде ShlKM2CurrentState параметр №1 превышает максимально допустимое значение"}},
      {"ShlKM2CurrentState(63.1) == KEY_PRESSED", query(DeviceQuery::ShlKm2CurrentState, "ShlKM2CurrentState", 63, 1, "KEY_PRESSED"), "",
       {"7(error): не совместимые тип операнда KEY_PRESSED и команды ShlKM2CurrentState"}},
      {"ShlKM6PrevState(0.6)", query(DeviceQuery::ShlKm6PrevState, "ShlKM6PrevState", 0, 6, "SHL_ZAM"), "",
       {"7(error): в команде ShlKM6PrevState параметр №2 превышает максимально допустимое значение"}},
      {"VkkeyCurrentState(8.0)", query(DeviceQuery::VkKeyCurrentState, "VkkeyCurrentState", 8, 0, "KEY_NORMA"), "",
       {"7(error): в команде VkkeyCurrentState параметр №1 превышает максимально допустимое значение"}},
      {"VkKeyPrevState(0.17)", query(DeviceQuery::VkKeyPrevState, "VkKeyPrevState", 0, 17, "KEY_NORMA"), "",
       {"7(error): в команде VkKeyPrevState параметр №2 превышает максимально допустимое значение"}},
      {"VkLedSelectedState(0.32)", query(DeviceQuery::VkLedSelectedState, "VkLedSelectedState", 0, 32, "OUT_SELECTED_ON"), "",
       {"7(error): в команде VkLedSelectedState параметр №2 превышает максимально допустимое значение"}},
      {"CeppPrevState(32.0)", query(DeviceQuery::CeppPrevState, "CeppPrevState", 32, 0, "OUT_NORMA"), "",
       {"7(error): в команде CeppPrevState параметр №1 превышает максимально допустимое значение"}},
      {"CeppSelectedState(0.4)", query(DeviceQuery::CeppSelectedState, "CeppSelectedState", 0, 4, "OUT_SELECTED_ON"), "",
       {"7(error): в команде CeppSelectedState параметр №2 превышает максимально допустимое значение"}},
      {"CodeCurrentState(1000000)", query(DeviceQuery::CodeCurrentState, "CodeCurrentState", 1000000, 0, "KEY_PRESSED"), "",
       {"7(error): в команде CodeCurrentState параметр превышает максимально допустимое значение"}},
      {"ZrSelectedState(128)", query(DeviceQuery::ZrSelectedState, "ZrSelectedState", 128, 0, "OUT_SELECTED_ON"), "",
       {"7(error): в команде ZrSelectedState параметр превышает максимально допустимое значение"}},
      {"OutKM2PrevState(64)", query(DeviceQuery::OutKm2PrevState, "OutKM2PrevState", 64, 0, "OUT_NORMA"), "",
       {"7(error): в команде OutKM2PrevState параметр превышает максимально допустимое значение"}},
      {"TermCurrentState(8)", query(DeviceQuery::TermCurrentState, "TermCurrentState", 8, 0, "TERM_NORMA"), "",
       {"7(error): в команде TermCurrentState параметр превышает максимально допустимое значение"}},
      {"VkSoundState(8)", query(DeviceQuery::VkSoundState, "VkSoundState", 8, 0, "VKSOUND_OFF"), "",
       {"7(error): в команде VkSoundState параметр превышает максимально допустимое значение"}},
      // Selected states are group 20, not the output states of group 33.
      {"ZrSelectedState(1) == OUT_NORMA", query(DeviceQuery::ZrSelectedState, "ZrSelectedState", 1, 0, "OUT_NORMA"), "",
       {"7(error): не совместимые тип операнда OUT_NORMA и команды ZrSelectedState"}},
      {"ТекСостКода(5) == ШС_НОРМА", query(DeviceQuery::CodeCurrentState, "ТекСостКода", 5, 0, "ШС_НОРМА"), "",
       {"7(error): не совместимые тип операнда ШС_НОРМА и команды ТекСостКода"}},
  });
}

// The warning depends on the compilation target, not on the query being wrong. The three steps
// compare the panel target, the simulator target with a valid query, and the simulator target with
// an invalid one.
TEST_F(Conditions, DeviceQueriesWarnOnlyWhenCompilingForTheSimulator) {
  // This reference is used again after both Reset calls below, so the vocabulary entry has to live
  // outside whatever Reset rebuilds.
  const VocabularyEntry& obryv = Constant("SHL_OBRYV");
  codegen::ShlKm2CurrentStateCompare(state, Cp("ТекСостШлейфаКМ2"), 1, 0, "==", obryv);
  EXPECT_EQ(Diagnostics(), std::vector<std::string>{});
  // For the panel the query leaves simulatableFlag at true, so a true flag does not mean that the
  // program has no device queries. The flag is lowered together with the warning.
  EXPECT_TRUE(state.simulatableFlag);

  // Reset with true selects the simulator target and also clears the commands and diagnostics of
  // the first step; otherwise the exact comparisons below would see both runs.
  Reset(true);
  codegen::ShlKm2CurrentStateCompare(state, Cp("ТекСостШлейфаКМ2"), 1, 0, "==", obryv);
  // The warning does not suppress code generation: the full three-command comparison is still
  // written, with the query's numbers 1 and 0 in the bytes 01 00.
  EXPECT_EQ(Commands(), "46:02 ff ff ff 12:01 00 ff ff 83:ff ff ff ff");
  EXPECT_EQ(Diagnostics(), std::vector<std::string>{"7(warning): симуляция команды ТекСостШлейфаКМ2 не возможна"});
  EXPECT_FALSE(state.simulatableFlag);
  // A warning must not raise errorFlag, since the compilation is still meant to succeed with the
  // commands above.
  EXPECT_FALSE(state.errorFlag);

  // The warning comes before the statement's own checks.
  Reset(true);
  // This call has two mistakes: 200 is above the limit of 127, and an SHL_ constant does not suit
  // this query. The range check comes first and ends the statement, so one error follows the
  // warning and the type mismatch is not reported.
  codegen::ZrPrevStateCompare(state, "ZrPrevState", 200, "!=", obryv);
  EXPECT_EQ(Commands(), "");
  EXPECT_EQ(Diagnostics(), (std::vector<std::string>{
                               "7(warning): симуляция команды ZrPrevState не возможна",
                               "7(error): в команде ZrPrevState параметр превышает максимально допустимое значение",
                           }));
}

// Covers the queries about a parameter's type and about ray flags, which share the constant,
// query, operator order with the device queries but have their own argument checks.
TEST_F(Conditions, ParameterAndRayFlagQueries) {
  using codegen::GetCurrentRayFlagStateCompare, codegen::GetDirectRayFlagState;
  // The parameter is checked before the constant. KeyType(o) == RAY_OUT_TYPE_SB is wrong on both
  // counts, since o is an output and the constant belongs to OutType, and it reports the parameter
  // alone.
  auto keyType = [](const DeclaredElement& p, const char* constant) {
    return [&p, constant](CompilerState& s) { return codegen::KeyTypeCompare(s, "KeyType", p, "==", Constant(constant)); };
  };
  // Fixed to != where the KeyType helper is fixed to ==, so the accepted rows of the two helpers
  // together expect both operator commands.
  auto outType = [](const DeclaredElement& p, const char* constant) {
    return [&p, constant](CompilerState& s) { return codegen::OutTypeCompare(s, "OutType", p, "!=", Constant(constant)); };
  };
  // Two constants are involved with different roles: the flag names what is read and ends up in
  // the query command, while the value is what it is compared with and is pushed first.
  // FLAG_RAY_USED against FLAG_ON gives 52:01 for the value and then 79:07 for the flag.
  auto current = [](const char* flag, const char* value) {
    return [=](CompilerState& s) {
      return GetCurrentRayFlagStateCompare(s, "GetCurrentRayFlagState", Constant(flag), "==", Constant(value));
    };
  };
  // The ray number goes into the last byte of the query command and the flag into the first, so
  // ray 127 with FLAG_BAD gives 81:01 00 ff 7f. The row with ray 128, FLAG_ON and SHL_NORMA breaks
  // all three rules at once and reports the ray; the row after it has a valid ray and reports the
  // flag. This fixes the order of checks as ray, flag, value.
  auto direct = [](std::uint32_t ray, const char* flag, const char* value) {
    return [=](CompilerState& s) {
      return GetDirectRayFlagState(s, "GetDirectRayFlagState", ray, Constant(flag), "!=", Constant(value));
    };
  };
  // KEY_TYPE_NOT_USED is pushed as 54:ff ff ff ff, so here ff in the first byte is a real value
  // and looks the same as the filler in the other bytes.
  const std::vector<Case> cases = {
      {"KeyType(k) == KEY_TYPE_VK", keyType(key2, "KEY_TYPE_VK"), "54:03 ff ff ff 38:02 ff ff ff 83:ff ff ff ff", {}},
      {"KeyType(k) == KEY_TYPE_NOT_USED", keyType(key2, "KEY_TYPE_NOT_USED"), "54:ff ff ff ff 38:02 ff ff ff 83:ff ff ff ff", {}},
      {"OutType(o) != RAY_OUT_TYPE_SB", outType(out4, "RAY_OUT_TYPE_SB"), "55:04 ff ff ff 39:04 ff ff ff 84:ff ff ff ff", {}},
      {"KeyType(o) == RAY_OUT_TYPE_SB", keyType(out4, "RAY_OUT_TYPE_SB"), "",
       {"7(error): неверный тип параметра o в команде KeyType"}},
      {"KeyType(k) == RAY_OUT_TYPE_SB", keyType(key2, "RAY_OUT_TYPE_SB"), "",
       {"7(error): не совместимые тип операнда RAY_OUT_TYPE_SB и команды KeyType"}},
      {"OutType(k) == KEY_TYPE_VK", outType(key2, "KEY_TYPE_VK"), "", {"7(error): неверный тип параметра k в команде OutType"}},
      {"OutType(o) == KEY_TYPE_VK", outType(out4, "KEY_TYPE_VK"), "",
       {"7(error): не совместимые тип операнда KEY_TYPE_VK и команды OutType"}},
      // All eight ray flags can be read, FLAG_RAY_USED too.
      {"GetCurrentRayFlagState(FLAG_RAY_USED) == FLAG_ON", current("FLAG_RAY_USED", "FLAG_ON"), "52:01 ff ff ff 79:07 00 ff ff 83:ff ff ff ff", {}},
      {"GetCurrentRayFlagState(FLёAG_STATE_2) == FLAG_OFF", current("FLёAG_STATE_2", "FLAG_OFF"), "52:00 ff ff ff 79:05 00 ff ff 83:ff ff ff ff", {}},
      {"GetCurrentRayFlagState(FLAG_ON) == FLAG_ON", current("FLAG_ON", "FLAG_ON"), "",
       {"7(error): неверное имя флага в параметре команды GetCurrentRayFlagState"}},
      {"GetCurrentRayFlagState(FLAG_ALARM) == SHL_NORMA", current("FLAG_ALARM", "SHL_NORMA"), "",
       {"7(error): не совместимые тип операнда SHL_NORMA и команды GetCurrentRayFlagState"}},
      {"GetDirectRayFlagState(127, FLAG_BAD) != FLAG_OFF", direct(127, "FLAG_BAD", "FLAG_OFF"), "52:00 ff ff ff 81:01 00 ff 7f 84:ff ff ff ff", {}},
      {"GetDirectRayFlagState(0, FLAG_RAY_USED) != FLAG_ON", direct(0, "FLAG_RAY_USED", "FLAG_ON"), "52:01 ff ff ff 81:07 00 ff 00 84:ff ff ff ff", {}},
      {"GetDirectRayFlagState(128, FLAG_ON) != SHL_NORMA", direct(128, "FLAG_ON", "SHL_NORMA"), "",
       {"7(error): в команде GetDirectRayFlagState параметр №1 превышает максимально допустимое значение"}},
      {"GetDirectRayFlagState(0, FLAG_ON) != SHL_NORMA", direct(0, "FLAG_ON", "SHL_NORMA"), "",
       {"7(error): неверное имя флага в параметре №2 команды GetDirectRayFlagState"}},
      {"GetDirectRayFlagState(0, FLAG_BAD) != KEY_NORMA", direct(0, "FLAG_BAD", "KEY_NORMA"), "",
       {"7(error): не совместимые тип операнда KEY_NORMA и команды GetDirectRayFlagState"}},
  };
  // None of them addresses a device: no warning for the simulator.
  RunCases(cases, true);
  // The device query test shows this flag dropping to false together with the warning, so it must
  // still be true after these cases have run for the simulator.
  EXPECT_TRUE(state.simulatableFlag);
}

// An unknown operator is answered with false and nothing else: no command and no diagnostic.
// Reporting it is left to the caller, which knows the statement; CompareControl does so for the
// operator < in the comparison test above.
TEST_F(Conditions, EncodeCompareOperator) {
  EXPECT_TRUE(codegen::EncodeCompareOperator(state, "=="));
  EXPECT_TRUE(codegen::EncodeCompareOperator(state, "!="));
  EXPECT_FALSE(codegen::EncodeCompareOperator(state, "="));
  EXPECT_FALSE(codegen::EncodeCompareOperator(state, ""));
  // The two accepted operators leave one command each, in call order. The refused calls in between
  // and after must not have advanced the command position.
  EXPECT_EQ(Commands(), "83:ff ff ff ff 84:ff ff ff ff");
  EXPECT_EQ(Diagnostics(), std::vector<std::string>{});
}

// A comparison that meets the end of the command area stops at the first
// refused command: one size error, nothing written past the area.
TEST_F(Conditions, FullCommandAreaStopsTheComparison) {
  // Leaves room for exactly one more command. The constant's push fits in that last record and the
  // flag's push is the one refused, so the failure falls in the middle of a comparison.
  state.currentCommandNumber = layout::LAST_COMMAND_INDEX;
  // A full copy taken before the call, so that the bytes beyond the command area can be compared
  // with what they held and not with an assumed fill value.
  const ConfigImage before = state.image;
  EXPECT_FALSE(codegen::CompareControl(state, "", gFlag3, "==", Constant("FLAG_ON"), codegen::kCompareValue));
  // The push that fitted stays in the image; a failed comparison does not roll back what it has
  // written. The return value, the message and stopFlag are what tell the caller that the sequence
  // is incomplete.
  EXPECT_EQ(Commands(layout::LAST_COMMAND_INDEX), "52:01 ff ff ff");
  // The exact match also proves that the operator was not attempted after the refused push, as a
  // second refusal could add another copy of this message.
  EXPECT_EQ(Diagnostics(), std::vector<std::string>{"7(error): размер системной конфигурации превысил 57344 байт"});
  // Running out of space stops the whole compilation through the lexer, unlike a type or range
  // error, after which the following statements are still compiled.
  EXPECT_TRUE(state.lexer.stopFlag);
  // This is the offset where the last record starts, so the loop adds one record size to begin at
  // the first byte past the command area and runs to the end of the image. ASSERT ends the test at
  // the first changed byte instead of printing one failure per byte.
  const std::size_t end = layout::CommandRecordOffset(layout::LAST_COMMAND_INDEX);
  for (std::size_t i = end + layout::COMMAND_RECORD_SIZE; i < layout::CONFIG_IMAGE_SIZE; ++i)
    ASSERT_EQ(state.image.bytes[i], before.bytes[i]) << "byte " << i;
}


// The same checks reached through the grammar, from source text.
class ConditionSources : public checktest::SnippetTest {};

// Snippets are placed inside a surrounding program that declares the elements, so their numbers
// differ from the constants at the top: here o is 2, k is 1, and shl and t are 0. The same
// statement therefore expects other operand bytes, for example 56:02 instead of 56:04 for the
// output.
TEST_F(ConditionSources, AssignmentsAndComparisons) {
  RunSnippets({
      {"a = FLAG_ON;", 0, "70:03 00 01 ff", {}},
      {"b = FLAG_ON;", 0, "69:03 00 01 ff", {}},
      {"sf = ФЛАГ_1;", 0, "71:00 00 01 ff", {}},
      {"lt = TIMER_OFF;", 0, "67:01 00 00 00", {}},
      {"t = ТАЙМЕР_ВЫКЛ;", 0, "68:00 00 00 00", {}},
      {"o = OUTSTATE_ON;", 0, "56:02 01 ff ff", {}},
      {"t = TIMER_ON;", 3, "", {"14(error): не допустимая операция <t = TIMER_ON;>"}},
      {"o = OUT_NORMA;", 3, "", {"14(error): не допустимая операция <o = OUT_NORMA;>"}},
      {"pf = FLAG_ON;", 3, "", {"14(error): не допустимая операция <pf = FLAG_ON;>"}},
      // An error does not stop the statements after it.
      {"t = TIMER_ON;\na = FLAG_OFF;\nshl = SHL_NORMA;", 3, "70:03 00 00 ff",
       {"14(error): не допустимая операция <t = TIMER_ON;>", "16(error): не допустимая операция <shl = SHL_NORMA;>"}},
      // Either side of the operator encodes the same.
      {"if (a == FLAG_ON) { }", 0, "52:01 ff ff ff 41:03 00 ff ff 83:ff ff ff ff 3:00 00 ff ff", {}},
      {"if (FLAG_ON == a) { }", 0, "52:01 ff ff ff 41:03 00 ff ff 83:ff ff ff ff 3:00 00 ff ff", {}},
      {"if (pf != FLAG_OFF) { }", 0, "52:00 ff ff ff 42:03 00 ff ff 84:ff ff ff ff 3:00 00 ff ff", {}},
      {"if (lt == TIMER_ON) { }", 0, "53:01 ff ff ff 44:01 00 ff ff 83:ff ff ff ff 3:00 00 ff ff", {}},
      {"if (Previous(shl) == SHL_NORMA) { }", 0, "46:01 ff ff ff 8:00 ff ff ff 83:ff ff ff ff 3:00 00 ff ff", {}},
      {"if (ШС_НОРМА != Предыдущее(shl)) { }", 0, "46:01 ff ff ff 8:00 ff ff ff 84:ff ff ff ff 3:00 00 ff ff", {}},
      {"if (Sound(o) == VKSOUND_HORN) { }", 0, "50:02 ff ff ff 7:02 ff ff ff 83:ff ff ff ff 3:00 00 ff ff", {}},
      {"if (OUT_SELECTED_ON == Selected(o)) { }", 0, "49:01 ff ff ff 11:02 ff ff ff 83:ff ff ff ff 3:00 00 ff ff", {}},
      {"if (Sound(shl) == VKSOUND_HORN) { }", 3, "3:00 00 ff ff",
       {"14(error): не совместимые типы операндов shl и VKSOUND_HORN  в логическом выражении"}},
      {"if (KeyType(k) == KEY_TYPE_CODE) { }", 0, "54:04 ff ff ff 38:01 ff ff ff 83:ff ff ff ff 3:00 00 ff ff", {}},
      {"if (OutType(k) == RAY_OUT_TYPE_ZR) { }", 3, "3:00 00 ff ff", {"14(error): неверный тип параметра k в команде OutType"}},
      {"if (GetCurrentRayFlagState(FLAG_RAY_USED) == FLAG_ON) { }", 0,
       "52:01 ff ff ff 79:07 00 ff ff 83:ff ff ff ff 3:00 00 ff ff", {}},
      {"if (FLAG_OFF != ПолучФлагСостЛучаЯвно(5, FLAG_BAD)) { }", 0,
       "52:00 ff ff ff 81:01 00 ff 05 84:ff ff ff ff 3:00 00 ff ff", {}},
      {"if (ShlKM2CurrentState(63.1) == SHL_OBRYV) { }", 0, "46:02 ff ff ff 12:3f 01 ff ff 83:ff ff ff ff 3:00 00 ff ff", {}},
      {"if (SHL_OBRYV == ShlKM2CurrentState(63.1)) { }", 0, "46:02 ff ff ff 12:3f 01 ff ff 83:ff ff ff ff 3:00 00 ff ff", {}},
      {"if (ShlKM2CurrentState(64.0) == SHL_OBRYV) { }", 3, "3:00 00 ff ff",
       {"14(error): в команде ShlKM2CurrentState параметр №1 превышает максимально допустимое значение"}},
      {"if (ShlKM2CurrentState(63.1) == KEY_PRESSED) { }", 3, "3:00 00 ff ff",
       {"14(error): не совместимые тип операнда KEY_PRESSED и команды ShlKM2CurrentState"}},
      {"if (ТекСостЦепиПуска(31.3) == OUT_NORMA) { }", 0, "48:01 ff ff ff 19:7f ff ff ff 83:ff ff ff ff 3:00 00 ff ff", {}},
      {"if (CodeCurrentState(999999) == KEY_PRESSED) { }", 0, "47:02 ff ff ff 15:3f 42 0f 00 83:ff ff ff ff 3:00 00 ff ff", {}},
      {"if (CodeCurrentState(1000000) == KEY_PRESSED) { }", 3, "3:00 00 ff ff",
       {"14(error): в команде CodeCurrentState параметр превышает максимально допустимое значение"}},
  });
}

// A device-state query cannot be simulated: compiled for the simulator the
// program warns and gives status 2; compiled for the panel it is clean.
TEST_F(ConditionSources, DeviceQueryStatusForTheSimulator) {
  const char* query = "if (VkkeyCurrentState(7.16) == KEY_PRESSED) { }";
  // Shared by both runs below, which ties them together: choosing the simulator may change the
  // status and the messages but not the generated commands.
  const char* commands = "47:02 ff ff ff 14:07 10 ff ff 83:ff ff ff ff 3:00 00 ff ff";
  RunSnippets({{query, 0, commands, {}}});
  RunSnippets({{query, 2, commands, {"14(warning): симуляция команды VkkeyCurrentState не возможна"}}}, true);
  // A warning and an error: the compilation fails.
  RunSnippets({{"if (ZrCurrentState(128) == OUT_NORMA) { }", 3, "3:00 00 ff ff",
                {"14(warning): симуляция команды ZrCurrentState не возможна",
                 "14(error): в команде ZrCurrentState параметр превышает максимально допустимое значение"}}},
              true);
}

// Every query keyword, English and Russian, on both sides of the operator,
// reaches its own check.
TEST_F(ConditionSources, EveryQueryInBothOrders) {
  // One row describes a query independently of spelling and operand order. The operator is left
  // out of the operands because the loop below adds it, together with the closing command of the
  // if.
  struct Query {
    const char* english;
    const char* russian;
    const char* arguments;
    const char* constant;
    const char* operands;  // what the constant and the query push
  };
  // No two rows share a query opcode, so a keyword wired to the wrong check cannot pass by
  // accident. Numeric arguments are at their upper limits, apart from ray 9 in the last row;
  // KeyType and OutType take the elements k and o of the surrounding program, whose numbers 1 and
  // 2 appear in the expected bytes.
  const Query queries[] = {
      {"ShlKM2CurrentState", "ТекСостШлейфаКМ2", "63.1", "SHL_OBRYV", "46:02 ff ff ff 12:3f 01 ff ff"},
      {"ShlKM6CurrentState", "ТекСостШлейфаКМ6", "63.5", "SHL_NORMA", "46:01 ff ff ff 13:3f 05 ff ff"},
      {"VkkeyCurrentState", "ТекСостКнопкиВК", "7.16", "KEY_PRESSED", "47:02 ff ff ff 14:07 10 ff ff"},
      {"CodeCurrentState", "ТекСостКода", "999999", "KEY_PRESSED", "47:02 ff ff ff 15:3f 42 0f 00"},
      {"ZrCurrentState", "ТекСостЗР", "127", "OUT_NORMA", "48:01 ff ff ff 16:7f ff ff ff"},
      {"OutKM2CurrentState", "ТекСостВыходаКМ2", "63", "OUT_NORMA", "48:01 ff ff ff 17:3f ff ff ff"},
      {"OutKM6CurrentState", "ТекСостВыходаКМ6", "63.1", "OUT_NORMA", "48:01 ff ff ff 18:3f 01 ff ff"},
      {"CeppCurrentState", "ТекСостЦепиПуска", "31.3", "OUT_NORMA", "48:01 ff ff ff 19:7f ff ff ff"},
      {"VkLedCurrentState", "ТекСостСветодиодаВК", "7.31", "OUT_NORMA", "48:01 ff ff ff 20:07 1f ff ff"},
      {"TermCurrentState", "ТекСостТерминала", "7", "TERM_NORMA", "51:01 ff ff ff 21:07 ff ff ff"},
      {"VkSoundState", "СостояниеЗвукаВК", "7", "VKSOUND_HORN", "50:02 ff ff ff 22:07 ff ff ff"},
      {"ShlKM2PrevState", "ПредСостШлейфаКМ2", "63.1", "SHL_ZAM", "46:03 ff ff ff 23:3f 01 ff ff"},
      {"ShlKM6PrevState", "ПредСостШлейфаКМ6", "63.5", "SHL_ZAM", "46:03 ff ff ff 24:3f 05 ff ff"},
      {"VkKeyPrevState", "ПредСостКнопкиВК", "7.16", "KEY_NORMA", "47:01 ff ff ff 25:07 10 ff ff"},
      {"CodePrevState", "ПредСостКода", "999999", "KEY_NORMA", "47:01 ff ff ff 26:3f 42 0f 00"},
      {"ZrPrevState", "ПредСостЗР", "127", "OUT_NORMA", "48:01 ff ff ff 27:7f ff ff ff"},
      {"OutKM2PrevState", "ПредСостВыходаКМ2", "63", "OUT_NORMA", "48:01 ff ff ff 28:3f ff ff ff"},
      {"OutKM6PrevState", "ПредСостВыходаКМ6", "63.1", "OUT_NORMA", "48:01 ff ff ff 29:3f 01 ff ff"},
      {"CeppPrevState", "ПредСостЦепиПуска", "31.3", "OUT_NORMA", "48:01 ff ff ff 30:7f ff ff ff"},
      {"VkLedPrevState", "ПредСостСветодиодаВК", "7.31", "OUT_NORMA", "48:01 ff ff ff 31:07 1f ff ff"},
      {"TermPrevState", "ПредСостТерминала", "7", "TERM_NORMA", "51:01 ff ff ff 32:07 ff ff ff"},
      {"ZrSelectedState", "ВыбрСостЗР", "127", "OUT_SELECTED_OFF", "49:00 ff ff ff 33:7f ff ff ff"},
      {"OutKM2SelectedState", "ВыбрСостВыходаКМ2", "63", "OUT_SELECTED_ON", "49:01 ff ff ff 34:3f ff ff ff"},
      {"OutKM6SelectedState", "ВыбрСостВыходаКМ6", "63.1", "OUT_SELECTED_GENER", "49:02 ff ff ff 35:3f 01 ff ff"},
      {"CeppSelectedState", "ВыбрСостЦепиПуска", "31.3", "OUT_SELECTED_ON", "49:01 ff ff ff 36:7f ff ff ff"},
      {"VkLedSelectedState", "ВыбрСостСветодиодаВК", "7.31", "OUT_SELECTED_ON", "49:01 ff ff ff 37:07 1f ff ff"},
      {"KeyType", "ТипКнопки", "k", "KEY_TYPE_VK", "54:03 ff ff ff 38:01 ff ff ff"},
      {"OutType", "ТипВыхода", "o", "RAY_OUT_TYPE_KM6", "55:03 ff ff ff 39:02 ff ff ff"},
      {"GetCurrentRayFlagState", "ПолучФлагСостЛучаТек", "FLAG_STATE_1", "FLAG_ON", "52:01 ff ff ff 79:04 00 ff ff"},
      {"GetDirectRayFlagState", "ПолучФлагСостЛучаЯвно", "9, FLAG_VNIMANIE", "FLAG_OFF", "52:00 ff ff ff 81:02 00 ff 09"},
  };
  // With 30 rows, two spellings and two operand orders this compiles 120 small programs. The order
  // and the operator change together: the query stands on the left with == and on the right with
  // !=, and the pushes must be the same in both.
  for (const Query& q : queries) {
    for (const char* keyword : {q.english, q.russian}) {
      const std::string call = std::string(keyword) + "(" + q.arguments + ")";
      // The c_str() pointers belong to temporary strings that live until the end of this whole
      // statement, so they are valid while RunSnippets runs. Moving the list into a variable first
      // would leave dangling any pointer it keeps.
      RunSnippets({
          {("if (" + call + " == " + q.constant + ") { }").c_str(), 0,
           (std::string(q.operands) + " 83:ff ff ff ff 3:00 00 ff ff").c_str(), {}},
          {("if (" + std::string(q.constant) + " != " + call + ") { }").c_str(), 0,
           (std::string(q.operands) + " 84:ff ff ff ff 3:00 00 ff ff").c_str(), {}},
      });
    }
  }
}

// The panel evaluates a condition on a stack of 200 values. Each comparison
// needs two, above the results still waiting for an operator: the results
// wait only where a parenthesised operand stands on the right. A condition
// of n comparisons, each on a line of its own starting at line 14, nested to
// the right or written flat.
std::string Condition(int comparisons, bool nested) {
  // For three nested comparisons the text is "if (a == FLAG_ON OR (", then "a == FLAG_ON OR (",
  // then "a == FLAG_ON))) { }", each on its own line. The line breaks matter to the test below,
  // because they let the reported line number identify the comparison that overflowed.
  std::string text = "if (";
  for (int i = 0; i < comparisons; ++i) {
    if (i > 0) text += nested ? " OR (\n" : " OR\n";
    text += "a == FLAG_ON";
  }
  // Closes the parentheses opened in the loop, one fewer than there are comparisons. The count has
  // to be at least 1: with 0 the subtraction gives -1, which becomes a huge size and makes the
  // string constructor throw.
  if (nested) text += std::string(comparisons - 1, ')');
  return text + ") { }";
}

TEST_F(ConditionSources, AConditionNeedingMoreThanTheEvaluationStackIsRefused) {
  // This local type hides the Case alias declared at the top for the codegen tests. It keeps no
  // expected commands, since the status and the messages are enough to judge the stack limit.
  struct Case {
    int comparisons;
    bool nested;
    int status;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {199, true, 0, {}},  // 198 waiting results and two operands: the whole stack
      {200, true, 3, {"213(error): условие требует более 200 ячеек стека вычислений"}},
      {260, true, 3, {"213(error): условие требует более 200 ячеек стека вычислений"}},  // reported once
      {260, false, 0, {}},
  };
  for (const Case& c : cases) {
    const checktest::SnippetResult r = CompileSnippet(Condition(c.comparisons, c.nested));
    // The size and shape are added to the failure text because the loop shares these lines between
    // the cases, and the line number alone would not tell which one failed.
    EXPECT_EQ(r.status, c.status) << c.comparisons << (c.nested ? " nested" : " flat");
    EXPECT_EQ(r.messages, c.messages) << c.comparisons << (c.nested ? " nested" : " flat");
  }
  // The stack is empty again after each condition.
  const checktest::SnippetResult two = CompileSnippet(Condition(199, true) + "\n" + Condition(199, true));
  // Both conditions use the full 200 cells, which makes this sensitive to a single leftover: if
  // the first condition's result were still counted, the second would need 201 and be refused.
  EXPECT_EQ(two.status, 0);
  EXPECT_EQ(two.messages, std::vector<std::string>{});
}

}  // namespace
}  // namespace t16
